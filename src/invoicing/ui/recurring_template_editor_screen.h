/*
 * Declares a form widget that holds one RecurringTemplateEditorState by value and shows it through
 * pointers to its input fields. Callers can read that state and start a save, while building,
 * filling and loading stay private. Load, save and the end-date choice are coroutines, so the
 * event loop can go on while one of them waits.
 */
#pragma once

#include "database/tables/party_tables.h"
#include "invoicing/recurring_template_editor_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/recurring/new" and "/recurring/:id/edit": a template's name, party, notes, schedule, end
// and lines. Save stores it and goes back; what cannot be stored is said and nothing is lost.
class RecurringTemplateEditorScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecurringTemplateEditorScreen)

public:
    // The container is kept as a reference and not owned, so it must outlive the screen. The id is
    // optional because the route for a new template has none to give.
    RecurringTemplateEditorScreen(ProviderContainer &container,
                                  std::optional<std::int64_t> templateId,
                                  QWidget *parent = nullptr);
    ~RecurringTemplateEditorScreen() override;

    // The reference points into the screen itself, so it must not be kept after the screen is
    // gone.
    const RecurringTemplateEditorState &state() const { return m_state; }
    QCoro::Task<> save();

private:
    void buildForm();
    void fillForm();
    void syncVisibility();
    void rebuildLines();
    void syncParties();
    void back();
    QCoro::Task<> load();
    QCoro::Task<> pickEndDate();

    ProviderContainer &m_container;
    RecurringTemplateEditorState m_state;
    // Null until a watch is assigned. The type is just forward-declared here, so code that uses
    // the pointer needs its full definition.
    ProviderWatch<std::vector<Party>> *m_parties = nullptr;

    QLabel *m_title = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadError = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_party = nullptr;
    QWidget *m_partyLoading = nullptr;
    QLabel *m_partyError = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QComboBox *m_frequency = nullptr;
    QLineEdit *m_interval = nullptr;
    QLabel *m_intervalLabel = nullptr;
    QWidget *m_dayBox = nullptr;
    QLineEdit *m_day = nullptr;
    QComboBox *m_endMode = nullptr;
    QWidget *m_dateBox = nullptr;
    QLabel *m_endDate = nullptr;
    QWidget *m_countBox = nullptr;
    QLineEdit *m_count = nullptr;
    QVBoxLayout *m_lines = nullptr;
};

} // namespace tarsin

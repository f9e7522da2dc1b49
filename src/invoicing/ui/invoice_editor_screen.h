#pragma once

#include "invoicing/editor_catalogue.h"
#include "invoicing/invoice_editor_mode.h"
#include "invoicing/invoice_editor_save.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarsin {

class BarcodeScanField;
class EditorChargesSection;
class EditorLineTable;
class EditorTotalsPanel;
class InvoiceEditorState;
class ProviderContainer;
class SearchableSelectField;

// Below this width of the editor (an 800 px window, whose sidebar hides) the totals go under
// the lines, so that the lines keep every figure whole.
inline constexpr int kEditorTotalsStripBelow = 900;

// Where the editor goes when it is done: back to where it was opened from, or in its place
// to the saved record's page.
struct EditorNavigation
{
    std::function<void()> close;
    std::function<void(const QString &route)> replace;
};

// The one full-window editor of all nine kinds of document, worked from the keyboard: F2 party,
// F4 walk-in, Insert a line, Enter through the cells, Ctrl+S / Ctrl+Enter / Ctrl+P to save,
// Esc to close. Everything typed lives in InvoiceEditorState.
class InvoiceEditorScreen final : public QWidget, private EditorSaveFeedback
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceEditorScreen)

public:
    enum class SaveAction { Close, New, Print };
    // Changing a saved record asks this first; the passcode guard unless a test gives its own.
    using SavedRecordGuard = std::function<QCoro::Task<bool>()>;

    InvoiceEditorScreen(ProviderContainer &container, InvoiceEditorMode mode,
                        std::optional<std::int64_t> purchaseId,
                        std::optional<std::int64_t> documentId, EditorNavigation navigation,
                        QWidget *parent = nullptr);
    ~InvoiceEditorScreen() override;

    InvoiceEditorState &state() { return *m_state; }
    void setSavedRecordGuard(SavedRecordGuard guard) { m_guard = std::move(guard); }

    QCoro::Task<void> save(SaveAction action);
    QCoro::Task<void> closeEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage(const QString &message) override;
    void showFyClosed(const QString &message) override;
    QCoro::Task<bool> askCreditLimit(const QString &text) override;
    QCoro::Task<bool> askPurchasePriceUpdate(const QString &text) override;
    QCoro::Task<bool> confirmSavedRecordChange() override;

    QWidget *buildHeader();
    QWidget *buildPartySection();
    QWidget *buildActionBar();
    void bindProviders();
    void bindShortcuts();
    void sync();
    void arrange(int width);
    bool isReadOnly() const;
    // Null while the parties are still being read.
    void syncParties(const EditorParties &parties);
    void focusTarget(int target, int row);
    QCoro::Task<void> load();
    QCoro::Task<void> pickDate(int which);
    QCoro::Task<void> quickAddParty(QString typed);
    void focusAfterParty();
    QCoro::Task<void> quickAddItem(int row, QString typed);
    QCoro::Task<bool> ask(QString title, QString text, QString no, QString yes,
                          bool yesIsDefault = true);
    EditorSaveServices services();

    ProviderContainer &m_container;
    InvoiceEditorState *m_state;
    EditorNavigation m_navigation;
    SavedRecordGuard m_guard;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_against = nullptr;
    QLineEdit *m_supplierBill = nullptr;
    QLineEdit *m_vehicle = nullptr;
    QLineEdit *m_transport = nullptr;
    QLineEdit *m_advance = nullptr;
    QPushButton *m_extraDate = nullptr;
    QPushButton *m_documentDate = nullptr;
    QWidget *m_partySection = nullptr;
    QPushButton *m_addCharge = nullptr;
    SearchableSelectField *m_party = nullptr;
    QPushButton *m_cash = nullptr;
    QPushButton *m_credit = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_partySummary = nullptr;
    QLabel *m_supplyBadge = nullptr;
    BarcodeScanField *m_scan = nullptr;
    EditorLineTable *m_lines = nullptr;
    EditorChargesSection *m_charges = nullptr;
    EditorTotalsPanel *m_totals = nullptr;
    QHBoxLayout *m_bodyRow = nullptr;     // the lines' column and, beside it, the totals
    QVBoxLayout *m_linesColumn = nullptr; // the lines, and under them the totals' strip
    QWidget *m_totalsDivider = nullptr;
    QWidget *m_headerBar = nullptr;
    QHBoxLayout *m_toolbar = nullptr;
    QWidget *m_actionBar = nullptr;
    QWidget *m_stripDivider = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_savePrint = nullptr;
    QPushButton *m_saveNew = nullptr;
    QPushButton *m_saveClose = nullptr;
    QLabel *m_savingIndicator = nullptr;
};

} // namespace tarsin

#pragma once

#include "shared/providers/live_value.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarsin {

// The body that the custom-fields and groups dialogs share: a name box with its error line,
// optional choices beside it and a filled "Add" button, then the list of what is defined
// (loading, error, empty text, or one row per entry with "Rename" and "Delete" buttons).
// The owner runs the actions; this only lays out and reports what the user asked for.
class NameListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameListPanel)

public:
    // Object names and texts of the parts, so each dialog keeps its own.
    struct Setup
    {
        QString nameLabel; // "New group"
        QString emptyText; // shown when nothing is defined yet
        QString nameBox;   // object names ...
        QString nameError;
        QString addButton;
        QString emptyLabel;
        QString rowPrefix; // a row is rowPrefix + id
        QString renameButton;
        QString deleteButton;
    };
    struct Row
    {
        std::int64_t id = 0;
        QString title;
        QString subtitle; // none when empty
    };

    explicit NameListPanel(Setup setup, QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return m_name; }
    // The trimmed text of the name box.
    QString typedName() const;
    // Starts adding the typed name: marks the panel busy and gives the name, or gives nothing
    // (saying a name is needed when the box is empty) while the box is empty or an add runs.
    std::optional<QString> startAdd();
    void clearName();
    void setError(const QString &text);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // Puts a widget (a choice of type, ...) between the name box and the button. Once there is
    // one, the row stacks the choices and the button under the name box when it is narrow.
    void addChoice(QWidget *choice);
    // In place of the add row, e.g. once a limit is reached.
    void setAddRowVisible(bool visible);

    void showLoading();
    void showFailure(const QString &errorText);
    void showRows(const std::vector<Row> &rows);

    // Shows a live list through `toRow`, by the value's state.
    template <class T, class F> void showLive(const LiveValue<std::vector<T>> &live, F toRow)
    {
        if (live.hasError()) {
            showFailure(live.errorText());
        } else if (!live.value()) {
            showLoading();
        } else {
            std::vector<Row> rows;
            rows.reserve(live.value()->size());
            for (const T &entry : *live.value())
                rows.push_back(toRow(entry));
            showRows(rows);
        }
    }

    // The entry of a list with that id, if the list is loaded and has it.
    template <class T>
    static std::optional<T> entryById(const std::optional<std::vector<T>> &entries,
                                      std::int64_t id)
    {
        if (entries) {
            for (const T &entry : *entries) {
                if (entry.id == id)
                    return entry;
            }
        }
        return std::nullopt;
    }

signals:
    void addRequested();
    void renameRequested(std::int64_t id);
    void deleteRequested(std::int64_t id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void clearList();

    Setup m_setup;
    QWidget *m_addRow;
    QGridLayout *m_addGrid;
    QWidget *m_nameColumn;
    QLineEdit *m_name;
    QLabel *m_error;
    QPushButton *m_add;
    std::vector<QWidget *> m_choices;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    bool m_busy = false;
    bool m_wide = true;
};

} // namespace tarsin

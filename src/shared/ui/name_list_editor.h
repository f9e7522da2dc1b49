#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tarsin {

// True for the refusals a flow shows as they are; anything else is shown after its
// "Could not ...: " prefix.
using ShownAsIs = std::function<bool(const std::exception &error)>;

template <class... Errors> ShownAsIs shownAsIs()
{
    return [](const std::exception &error) {
        return ((dynamic_cast<const Errors *>(&error) != nullptr) || ...);
    };
}

// The body of every manager of names the user keeps (item categories, storage locations,
// custom fields, party groups, expense categories): a name box with its error line, optional
// choices beside it and an "Add" button, then the list (loading, error, empty text, or one
// row per entry with "Rename" and "Delete"). Adding runs here; rename and delete are the
// owner's, asked for by signal.
class NameListEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameListEditor)

public:
    // Texts and object names of the names, so each manager keeps its own.
    struct Setup
    {
        QString nameLabel;  // "New group"
        QString emptyText;  // shown when nothing is defined yet
        QString addRowName; // object names ...
        QString nameBox;
        QString nameError;
        QString addButton;
        QString emptyLabel;
        QString rowName; // each row's; followed by the entry's id when rowNameTakesId
        bool rowNameTakesId = true;
        QString titleName; // a row's title label, none when empty
        QString renameButton;
        QString deleteButton;
        bool labelAbove = false;      // the label over the box, else its placeholder
        bool capitalisesWords = true; // words capitalised while typing
        bool asksForName = true;      // an empty add says "Enter a name.", else does nothing
        bool addAsIcon = false;       // a "+" in place of the word "Add"
    };
    // What an add does; the refusals isFieldError accepts show under the box (which keeps its
    // text), those shownAsIs accepts in a snack as they are, any other failure after
    // failurePrefix.
    struct Adding
    {
        std::function<QFuture<void>(const QString &trimmedName)> add;
        QString failurePrefix; // "Could not add category: "
        ShownAsIs isFieldError;
        ShownAsIs shownAsIs;
    };
    struct Row
    {
        std::int64_t id = 0;
        QString title;
        QString subtitle; // none when empty
    };
    // A shown row, for an owner that adds its own badges or buttons to it: insert at 1 to
    // follow the title, at line->count() - 2 to precede the two buttons.
    struct RowWidgets
    {
        QWidget *row;
        QHBoxLayout *line;
        QToolButton *rename;
        QToolButton *remove;
    };
    using Decorate = std::function<void(const Row &row, const RowWidgets &names)>;

    NameListEditor(Setup setup, Adding adding, QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return m_name; }
    bool isBusy() const { return m_busy; }

    // "Add" and Enter in the box: one add at a time.
    QCoro::Task<> add();

    // Puts a widget (a choice of type, ...) between the name box and the button. Once there is
    // one, the row stacks the choices and the button under the name box when it is narrow.
    void addChoice(QWidget *choice);
    // In place of the add row, e.g. once a limit is reached.
    void setAddRowVisible(bool visible);
    void setDecorate(Decorate decorate) { m_decorate = std::move(decorate); }

    void showLoading();
    void showFailure(const QString &errorText);
    void showRows(const std::vector<Row> &rows);

    // Shows a live list (a LiveValue or a watch of one) through `toRow`, by its state.
    template <class Live, class F> void showLive(const Live &live, F toRow)
    {
        if (live.hasError()) {
            showFailure(live.errorText());
        } else if (!live.value()) {
            showLoading();
        } else {
            std::vector<Row> rows;
            for (const auto &entry : *live.value())
                rows.push_back(toRow(entry));
            showRows(rows);
        }
    }

    // The entry of a list with that id, if the list is loaded and has it.
    template <class List>
    static auto entryById(const List &entries, std::int64_t id)
        -> std::optional<std::decay_t<decltype(*std::begin(*entries))>>
    {
        if (entries) {
            for (const auto &entry : *entries) {
                if (entry.id == id)
                    return entry;
            }
        }
        return std::nullopt;
    }

    // A row's rename and delete reach `rename` and `remove` with its entry from `entries()`
    // (the loaded list, as an optional or a pointer); a row whose entry is gone does nothing.
    template <class Entries, class Rename, class Remove>
    void onRowActions(QObject *context, Entries entries, Rename rename, Remove remove)
    {
        connect(this, &NameListEditor::renameRequested, context,
                [entries, rename](std::int64_t id) {
                    if (const auto entry = entryById(entries(), id))
                        rename(*entry);
                });
        connect(this, &NameListEditor::deleteRequested, context,
                [entries, remove](std::int64_t id) {
                    if (const auto entry = entryById(entries(), id))
                        remove(*entry);
                });
    }

signals:
    void renameRequested(std::int64_t id);
    void deleteRequested(std::int64_t id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void setError(const QString &text);
    void setBusy(bool busy);

    Setup m_setup;
    Adding m_adding;
    Decorate m_decorate;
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

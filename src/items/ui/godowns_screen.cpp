/*
 * Lists the storage locations in a NameListEditor, where the user can add, rename and delete them
 * and choose the default. Each action sends a change to the repository and leaves the list alone.
 * When m_godowns reports a change, rebuildList passes the new locations to the editor, and
 * decorate marks the default row or gives the others a button. The functions at the end show the
 * screen in a dialog.
 */
#include "items/ui/godowns_screen.h"

#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/status_badge.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/list_changes.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

// The add action captures the container parameter by reference. That refers to the container
// itself and not to the parameter, so it stays usable after the constructor returns, as long as
// the container lives.
GodownsScreen::GodownsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_godowns(new ProviderWatch<std::vector<Godown>>(container, liveGodownsProvider, this))
    , m_editor(new NameListEditor(
          itemListSetup(QStringLiteral("New location"), QStringLiteral("newLocationField"),
                        QStringLiteral(
                            "No locations yet. Add one above to start tracking stock by location."),
                        QStringLiteral("noLocationsYet")),
          {[&container](const QString &name) {
               // Converting to QFuture<void> drops the call's result; the editor needs only to
               // know when it ends or fails.
               return QFuture<void>(container.read(godownRepositoryProvider).addGodown(name));
           },
           QStringLiteral("Could not add location: "),
           shownAsIs<DuplicateLocationNameException>(),
           {}},
          this))
{
    setObjectName(QStringLiteral("godownsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *intro = makeLabel(QStringLiteral("Add locations to track stock per godown / branch "
                                             "and transfer between them. With fewer than two, "
                                             "nothing changes elsewhere."),
                              TextSlot::BodyMedium, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(m_editor, 1);
    connect(m_godowns, &ProviderWatchBase::changed, this, &GodownsScreen::rebuildList);
    // The getter is asked for the list on each use, so an action works on the current locations
    // and not on those present at construction.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_godowns->value(); },
        [this](const auto &entry) { rename(entry); }, [this](const auto &entry) { remove(entry); });
    // Has to be set before the rebuildList below for the first rows to get their badge or button.
    // The location is looked up by the row's id, and a row whose location has left the list is not
    // decorated.
    m_editor->setDecorate(
        [this](const NameListEditor::Row &row, const NameListEditor::RowWidgets &names) {
            if (const auto godown = NameListEditor::entryById(m_godowns->value(), row.id))
                decorate(*godown, names);
        });
    // Fills the list straight away, since locations that are already loaded would cause no change
    // signal.
    rebuildList();
}

// Not a coroutine itself: it hands back the editor's task, so awaiting it waits for the editor's
// own add.
QCoro::Task<> GodownsScreen::add()
{
    return m_editor->add();
}

// The location is taken by value, so that it stays valid while the prompt is open, even if the
// list is replaced meanwhile.
QCoro::Task<> GodownsScreen::rename(Godown godown)
{
    featureUi::TextPrompt prompt{QStringLiteral("Rename location"), QStringLiteral("Location name"),
                                 godown.name, QStringLiteral("Save"), false};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = godown.id](const QString &name) {
        return QFuture<void>(m_container.read(godownRepositoryProvider).renameGodown(id, name));
    };
    // Renaming names the empty-name refusal besides the duplicate one; the add action above lists
    // only the duplicate.
    ShownAsIs refusals = shownAsIs<DuplicateLocationNameException, EmptyLocationNameException>();
    co_await renameWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemNamePromptNames());
}

// Sends only the id of the new default. The flag of the previous one is not cleared here, and the
// badge moves once the changed list arrives.
QCoro::Task<> GodownsScreen::makeDefault(Godown godown)
{
    ListChange change{[this, id = godown.id] {
                          return QFuture<void>(
                              m_container.read(godownRepositoryProvider).makeDefault(id));
                      },
                      QStringLiteral("Could not set default: "),
                      {}};
    co_await runListChange(this, std::move(change));
}

QCoro::Task<> GodownsScreen::remove(Godown godown)
{
    featureUi::ConfirmPrompt prompt = itemDeleteQuestion(locationDeletePrompt(godown.name));
    std::function<QFuture<void>()> change = [this, id = godown.id] {
        return QFuture<void>(m_container.read(godownRepositoryProvider).deleteGodown(id));
    };
    // The default location also holds the stock that names no location, and the repository has its
    // own exception for an attempt to delete it; that message is shown in its own words.
    ShownAsIs refusals = shownAsIs<DefaultLocationDeleteException>();
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemDeletePromptNames());
}

void GodownsScreen::rebuildList()
{
    // Only id and name go into the row. The default flag is not part of it, so decorate has to
    // fetch the location again.
    m_editor->showLive(*m_godowns, [](const Godown &godown) {
        return NameListEditor::Row{godown.id, godown.name, QString()};
    });
}

void GodownsScreen::decorate(const Godown &godown, const NameListEditor::RowWidgets &row)
{
    // A row gets either the badge or the button, so the default location offers no way to make it
    // default again.
    if (godown.isDefault) {
        auto *badge = new StatusBadge(QStringLiteral("Default"),
                                      appThemeOf(palette()).scheme.primary, row.row);
        badge->setObjectName(QStringLiteral("defaultLocationBadge"));
        row.line->insertWidget(1, badge);
    } else {
        QPushButton *makeDefaultButton =
            makeButton(QStringLiteral("Make default"), ButtonVariant::Plain, row.row,
                       QStringLiteral("makeDefault"));
        // Counted from the end, which keeps the button before the line's last two items: in a line
        // of four it goes in at index 2. The badge counts from the front and stands right after
        // the first item.
        row.line->insertWidget(row.line->count() - 2, makeDefaultButton);
        // The handler owns a copy of the location, as the reference passed to decorate need not
        // last until the click. The returned task is not awaited and runs on by itself.
        connect(makeDefaultButton, &QPushButton::clicked, this,
                [this, godown] { makeDefault(godown); });
    }
}

AppDialog *makeGodownsDialog(ProviderContainer &container, QWidget *window)
{
    // The screen is created with the dialog as its parent and is deleted together with it.
    return makeManagerDialog(
        QStringLiteral("Storage locations"), window,
        [&container](AppDialog *dialog) { return new GodownsScreen(container, dialog); });
}

QCoro::Task<> showGodownsDialog(QWidget *parent, ProviderContainer &container)
{
    // Holds the container by reference, so the container must outlive the dialog.
    DialogBuilder build = [&container](QWidget *window) {
        return makeGodownsDialog(container, window);
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin

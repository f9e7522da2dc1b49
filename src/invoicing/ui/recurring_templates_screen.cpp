/*
 * Fills a generic list screen with the recurring templates: two columns, a row click and up to
 * three actions a row. The constructor gathers everything in one setup value and hands it to the
 * list at the end, after which the widget acts through the callbacks stored there. Navigation goes
 * through push, while pausing and deleting are coroutines that write through the repository. Both
 * then invalidate the due-queue provider and report a failure in a snack bar.
 */
#include "invoicing/ui/recurring_templates_screen.h"

#include "invoicing/invoicing_providers.h"
#include "invoicing/list_providers.h"
#include "invoicing/recurring_template_editor_state.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include <array>

namespace tarsin {

using namespace featureUi;

RecurringTemplatesScreen::RecurringTemplatesScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_list(new ListScreen(this))
{
    setObjectName(QStringLiteral("recurringTemplatesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    ListScreenSetup<InvoiceTemplate> setup;
    setup.title = QStringLiteral("Recurring Templates");
    setup.buttons = {
        {QStringLiteral("Generate due"), QStringLiteral("repeat"), false,
         QStringLiteral("generateDue"), [this] { push(QStringLiteral("/recurring/queue")); }},
        {QStringLiteral("New Template"), QStringLiteral("plus"), true,
         QStringLiteral("newTemplate"), [this] { push(QStringLiteral("/recurring/new")); }}};
    TableColumnSpec<InvoiceTemplate> name;
    name.label = QStringLiteral("Name");
    name.cell = [](const InvoiceTemplate &t) { return t.name; };
    // Sorts on the lower-cased name, so that "apple" and "Banana" order by letter and not by case,
    // while the cell shows the name as typed.
    name.sortKey = [](const InvoiceTemplate &t) { return SortKey(t.name.toLower()); };
    TableColumnSpec<InvoiceTemplate> schedule;
    schedule.label = QStringLiteral("Schedule");
    schedule.flex = 2;
    schedule.compactWidth = 260;
    schedule.cell = [](const InvoiceTemplate &t) { return templateScheduleText(t); };
    // The colour is read from the palette once, here, and captured by value for the cells to
    // share.
    schedule.colour = [muted = appThemeOf(palette()).scheme.onSurfaceVariant](
                          const InvoiceTemplate &) -> std::optional<QColor> { return muted; };
    setup.table.columns = {name, schedule};
    setup.table.onRowOpen = [this](const InvoiceTemplate &t) {
        push(QStringLiteral("/recurring/") + QString::number(t.id) + QStringLiteral("/edit"));
    };
    const QColor ink = appThemeOf(palette()).scheme.onSurface;
    // The four icons are built once and captured, so that making the actions of a row creates no
    // new ones. The indexes below depend on this order: 0 edit, 1 pause, 2 play, 3 delete.
    setup.table.rowActions =
        [this, icons = std::array<QIcon, 4>{
                   appIcon(QStringLiteral("edit"), ink), appIcon(QStringLiteral("pause"), ink),
                   appIcon(QStringLiteral("play"), ink),
                   appIcon(QStringLiteral("delete"), ink)}](const InvoiceTemplate &t) {
            QList<RowAction> actions;
            // Copies the id into the callback, because the row reference may be gone by the time
            // the action is clicked.
            actions.append({icons[0], QStringLiteral("Edit"), [this, id = t.id] {
                                push(QStringLiteral("/recurring/") + QString::number(id) +
                                     QStringLiteral("/edit"));
                            }});
            // The button offers the opposite of the present state: a paused template gets the play
            // icon, "Resume" and setPaused(t, false), a running one the pause icon, "Pause" and
            // true.
            actions.append({t.isPaused ? icons[2] : icons[1],
                            t.isPaused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
                            [this, t] { setPaused(t, !t.isPaused); }});
            actions.append({icons[3], QStringLiteral("Delete"), [this, t] { remove(t); }, true});
            return actions;
        };
    // Matches the three actions appended above; raise it together with them.
    setup.table.maxActions = 3;
    setup.empty.title = QStringLiteral("No recurring templates yet.");
    setup.empty.icon = QStringLiteral("repeat");
    setup.empty.buttonText = QStringLiteral("New Template");
    setup.empty.onButton = [this] { push(QStringLiteral("/recurring/new")); };
    setup.onNew = [this] { push(QStringLiteral("/recurring/new")); };
    // The setup is moved from here, so every field has to be filled before this call.
    m_list->configure(container, liveTemplateRowsProvider, std::move(setup));
}

void RecurringTemplatesScreen::push(const QString &location)
{
    m_container.read(routerProvider).push(location);
}

// Takes the template by value so that the coroutine keeps its own copy while it waits, whatever
// happens to the row or the callback that started it.
QCoro::Task<> RecurringTemplatesScreen::setPaused(InvoiceTemplate templ, bool paused)
{
    QPointer<RecurringTemplatesScreen> self(this);
    // outcomeOf keeps a failure in the result instead of throwing here; done.get() below throws
    // it. This lets the check of self and the invalidation run first in both cases.
    const auto done = co_await outcomeOf(
        m_container.read(recurringRepositoryProvider).setTemplatePaused(templ.id, paused));
    // The screen may have been closed during the wait, and then no member may be touched,
    // m_container included.
    if (!self)
        co_return;
    // Runs before the outcome is looked at, so the due queue is read afresh even after a failed
    // write.
    m_container.invalidate(recurringDueProvider);
    try {
        done.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Error: "));
    }
}

// Follows the same order as setPaused: wait, check that the screen still exists, invalidate, then
// report a failure. The template is a copy here too, for the same reason.
QCoro::Task<> RecurringTemplatesScreen::remove(InvoiceTemplate templ)
{
    QPointer<RecurringTemplatesScreen> self(this);
    const auto done = co_await outcomeOf(
        m_container.read(recurringRepositoryProvider).softDeleteTemplate(templ.id));
    if (!self)
        co_return;
    m_container.invalidate(recurringDueProvider);
    try {
        done.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Error: "));
    }
}

} // namespace tarsin

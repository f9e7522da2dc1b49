#include "app/ui/main_window.h"

#include "app/ui/command_palette_dialog.h"
#include "app/ui/page_factory.h"
#include "app/ui/shell_layout.h"
#include "app/window_size_store.h"
#include "invoicing/ui/recurring_due_banner.h"
#include "router/route_table.h"
#include "router/router_provider.h"
#include "safety/ui/restore_pending_banner.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/list_screen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsin {

MainWindow::MainWindow(ProviderContainer &container, QWidget *parent)
    : QMainWindow(parent)
    , m_container(container)
    , m_router(container.read(routerProvider))
    , m_stack(new QStackedWidget(this))
    , m_shell(nullptr)
    , m_shellHost(nullptr)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tarsin"));
    // Fits a 1366 × 768 screen, the smallest common laptop, with a taskbar and a title bar.
    resize(1200, 680);
    m_stack->setObjectName(QStringLiteral("rootStack"));
    // Above every page, the shell's and the full-window ones alike, while a staged restore
    // waits for the restart.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RestorePendingBanner(central));
    m_stack->setParent(central);
    column->addWidget(m_stack, 1);
    setCentralWidget(central);
    m_paletteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    m_paletteKey->setContext(Qt::WindowShortcut);
    connect(m_paletteKey, &QShortcut::activated, this,
            [this] { openCommandPalette(this, m_container); });
    connect(&m_router, &AppRouter::changed, this, &MainWindow::sync);
    sync();
}

MainWindow::~MainWindow() = default;

QWidget *MainWindow::currentPage() const
{
    return m_shown.isEmpty() ? nullptr : m_shown.constLast().page;
}

QString MainWindow::currentLocation() const
{
    return m_shown.isEmpty() ? QString() : m_shown.constLast().location;
}

void MainWindow::dropFrom(int index)
{
    while (m_shown.size() > index) {
        const Shown gone = m_shown.takeLast();
        if (gone.shell && m_shell) {
            m_shell->removePage(gone.page);
            // A list follows its live rows while hidden, so it is as it would be made anew.
            if (gone.page->findChild<ListScreen *>()) {
                m_kept.insert(gone.location, gone.page);
                continue;
            }
        } else {
            m_stack->removeWidget(gone.page);
        }
        gone.page->deleteLater();
    }
}

void MainWindow::sync()
{
    const QList<RouteMatch> &stack = m_router.stack();
    // Keep the pages that are still on the router's stack, in place.
    int same = 0;
    while (same < m_shown.size() && same < stack.size() &&
           m_shown[same].location == stack[same].location)
        ++same;
    dropFrom(same);
    for (int i = same; i < stack.size(); ++i) {
        const RouteMatch &match = stack[i];
        Shown shown;
        shown.location = match.location;
        shown.shell = match.isShell();
        if (shown.shell && !m_shell) {
            // Due recurring invoices are announced over the main layout once it first shows.
            // Every widget is made under the parent it keeps: moving a polished tree to
            // another parent styles all of it again.
            auto *banner = new RecurringDueBanner(m_container, nullptr, m_stack);
            m_shell = new ShellLayout(m_container, banner);
            banner->setContent(m_shell);
            m_shellHost = banner;
            m_stack->addWidget(m_shellHost);
        }
        if (shown.shell)
            shown.page = m_kept.take(match.location);
        if (!shown.page)
            shown.page = buildPage(match, m_container, shown.shell ? m_shell->pageHost() : m_stack);
        if (!shown.shell)
            m_stack->addWidget(shown.page);
        m_shown.append(shown);
    }
    if (m_shown.isEmpty())
        return;
    const Shown &top = m_shown.constLast();
    // Inside the main layout its own Ctrl+K serves; two at once would cancel each other. An
    // editor keeps its keys: leaving it half filled for another page loses nothing only when it
    // asks, which its own Esc does.
    const QString last = locationPath(top.location).section(QLatin1Char('/'), -1);
    const bool editor = last == QLatin1String("new") || last == QLatin1String("edit");
    m_paletteKey->setEnabled(!top.shell && !editor && m_router.canPop());
    if (top.shell) {
        m_shell->showPage(top.page, locationPath(top.location));
        m_stack->setCurrentWidget(m_shellHost);
    } else {
        m_stack->setCurrentWidget(top.page);
    }
    // The main layout lives only while a shell page is on the stack.
    const bool shellNeeded =
        std::any_of(m_shown.cbegin(), m_shown.cend(), [](const Shown &s) { return s.shell; });
    if (!shellNeeded && m_shell) {
        m_stack->removeWidget(m_shellHost);
        m_shellHost->deleteLater();
        m_shellHost = nullptr;
        m_shell = nullptr;
        m_kept.clear(); // they go with the main layout
    }
}

void MainWindow::fitToScreen()
{
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    // A maximised window is the window manager's to size.
    if (isMaximized() || isFullScreen())
        return;
    const QRect room = where->availableGeometry();
    // The window manager's frame comes on top of the window's own size.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize fitted = size().boundedTo(room.size() - frame).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
    if (!room.contains(geometry()))
        move(room.topLeft());
}

bool MainWindow::restoreSavedSize()
{
    m_remembersSize = true;
    const std::optional<SavedWindowSize> saved = WindowSizeStore().load();
    if (!saved)
        return false;
    resize(saved->size.expandedTo(minimumSize()));
    return saved->maximised;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || !m_remembersSize)
        return;
    // The size it comes back to from maximised, so unmaximising after the next start works.
    const bool maximised = isMaximized();
    const QSize size = maximised ? normalGeometry().size() : this->size();
    WindowSizeStore().save({size.isValid() ? size : this->size(), maximised});
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc that no field or page took goes back from a pushed full-screen page (a preview, a
    // statement); editors ask first through their own Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !m_shown.isEmpty() && !m_shown.constLast().shell && m_router.canPop()) {
        m_router.pop();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::UpdateRequest && !m_painted && isVisible()) {
        m_painted = true;
        QTimer::singleShot(0, this, &MainWindow::firstFramePainted);
    }
    return handled;
}

} // namespace tarsin

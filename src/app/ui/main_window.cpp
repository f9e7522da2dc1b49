#include "app/ui/main_window.h"

#include "app/ui/page_factory.h"
#include "app/ui/shell_layout.h"
#include "invoicing/ui/recurring_due_banner.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>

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
    setCentralWidget(m_stack);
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
        if (gone.shell && m_shell)
            m_shell->removePage(gone.page);
        else
            m_stack->removeWidget(gone.page);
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
            m_shell = new ShellLayout(m_container);
            // Due recurring invoices are announced over the main layout once it first shows.
            m_shellHost = new RecurringDueBanner(m_container, m_shell, m_stack);
            m_stack->addWidget(m_shellHost);
        }
        shown.page =
            buildPage(match, m_container, shown.shell ? static_cast<QWidget *>(m_shell) : m_stack);
        if (!shown.shell)
            m_stack->addWidget(shown.page);
        m_shown.append(shown);
    }
    if (m_shown.isEmpty())
        return;
    const Shown &top = m_shown.constLast();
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
    }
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

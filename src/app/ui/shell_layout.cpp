/*
 * Builds the frame and keeps the sidebar in step with the window's width. Two flags drive that:
 * m_sidebarHidden follows the width in resizeEvent, m_menuOpen follows the menu button, and
 * applySidebarRoom turns the pair into what is shown. The shortcuts and the search field both end
 * in openCommandPalette, the shortcuts by way of commandPaletteRequested. showPage swaps the page,
 * closes an open menu and tells the sidebar and the top bar the new location.
 */
#include "app/ui/shell_layout.h"

#include "app/ui/app_sidebar.h"
#include "app/ui/app_top_bar.h"
#include "app/ui/command_palette_dialog.h"
#include "app/ui/global_search_field.h"
#include "app/ui/update_check_notifier.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

ShellLayout::ShellLayout(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_sidebar(new AppSidebar(container, this))
    , m_topBar(new AppTopBar(container, this))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("shellLayout"));
    setFocusPolicy(Qt::StrongFocus);
    m_pages->setObjectName(QStringLiteral("shellPages"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    m_sidebarDivider = makeDivider(Qt::Vertical, this);
    row->addWidget(m_sidebarDivider);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_topBar);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    column->addWidget(m_pages, 1);
    row->addLayout(column, 1);
    // Owned by its parent and placed in no layout; it needs no further call, as its constructor
    // starts the watching.
    new UpdateNotifier(container, this);
    m_topBar->setMenuShown(false);
    connect(m_topBar->menuToggle(), &QToolButton::clicked, this, [this] {
        m_menuOpen = !m_menuOpen;
        applySidebarRoom(false);
        if (m_menuOpen)
            m_sidebar->focusCurrentItem();
    });

    // Qt swaps the two modifiers on macOS, where CTRL is the Command key and META the Control key,
    // so registering both covers either key there too.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::META | Qt::Key_K)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The whole window while the frame shows: a click on the sidebar, the top bar or a bare
        // part of a page may leave the keyboard nowhere inside the frame.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ShellLayout::commandPaletteRequested);
    }
    connect(this, &ShellLayout::commandPaletteRequested, this,
            [this, &container] { openCommandPalette(this, container); });
    connect(
        m_topBar->searchField(), &GlobalSearchField::paletteRequested, this,
        [this, &container](const QString &query) { openCommandPalette(this, container, query); });
}

void ShellLayout::showPage(QWidget *page, const QString &location)
{
    // Only a page new to the stack is added; one shown before is just brought to the front.
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // A sidebar opened over a narrow window goes once it has been used.
    if (m_menuOpen) {
        // Cleared first, because applySidebarRoom reads the flag.
        m_menuOpen = false;
        applySidebarRoom(false);
    }
    m_sidebar->setLocation(location);
    m_topBar->setLocation(location);
}

void ShellLayout::removePage(QWidget *page)
{
    // The stack lets go of the page without deleting it and stays its parent, so disposing of it
    // is left to the caller.
    m_pages->removeWidget(page);
}

QWidget *ShellLayout::currentPage() const
{
    return m_pages->currentWidget();
}

QWidget *ShellLayout::pageHost() const
{
    return m_pages;
}

void ShellLayout::resizeEvent(QResizeEvent *event)
{
    m_sidebar->setNarrowWindow(width() < AppSidebar::kNarrowWindowBelow);
    const bool hidden = width() < kSidebarHiddenBelow;
    // Acts only when the width crosses the limit: going from 900 to 899 hides the sidebar, while
    // 899 to 850 changes nothing and leaves an open menu open.
    if (hidden != m_sidebarHidden) {
        m_sidebarHidden = hidden;
        m_menuOpen = false;
        applySidebarRoom(true);
    }
    QWidget::resizeEvent(event);
}

void ShellLayout::applySidebarRoom(bool narrowChanged)
{
    const bool shown = !m_sidebarHidden || m_menuOpen;
    // isVisibleTo ignores whether the frame itself is on screen yet; isVisible would answer false
    // for every child before the first show.
    if (m_sidebar->isVisibleTo(this) != shown || narrowChanged) {
        m_sidebar->setVisible(shown);
        m_sidebarDivider->setVisible(shown);
    }
    m_topBar->menuToggle()->setVisible(m_sidebarHidden);
    m_topBar->setMenuShown(m_menuOpen);
}

void ShellLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame takes focus so that its shortcut works before anything is clicked.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

} // namespace tarsin

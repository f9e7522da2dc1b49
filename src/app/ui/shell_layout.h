#pragma once

#include <QWidget>

class QStackedWidget;

namespace tarsin {

class AppSidebar;
class AppTopBar;
class ProviderContainer;

// The frame around every shell page: sidebar, divider, then the top bar over the page.
// Ctrl+K (Meta+K) anywhere inside, and the top bar's search field, open the command palette.
class ShellLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellLayout)

public:
    explicit ShellLayout(ProviderContainer &container, QWidget *parent = nullptr);

    // Shows the page (owned by the caller's bookkeeping, made under pageHost()) for the
    // location.
    void showPage(QWidget *page, const QString &location);
    void removePage(QWidget *page);
    QWidget *currentPage() const;
    // The parent to make a shell page under, so that showing it does not move it.
    QWidget *pageHost() const;

    AppSidebar *sidebar() const { return m_sidebar; }
    AppTopBar *topBar() const { return m_topBar; }

signals:
    void commandPaletteRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Below kSidebarHiddenBelow the sidebar is hidden behind the top bar's menu button.
    void applySidebarRoom(bool narrowChanged);

    static constexpr int kSidebarHiddenBelow = 900;

    AppSidebar *m_sidebar;
    QWidget *m_sidebarDivider = nullptr;
    bool m_sidebarHidden = false;
    bool m_menuOpen = false;
    AppTopBar *m_topBar;
    QStackedWidget *m_pages;
};

} // namespace tarsin

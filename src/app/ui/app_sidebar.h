#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
class AppRouter;

// The left column of the main layout: brand, the sixteen destinations, Settings, and the
// theme and collapse buttons. Expanded 236 px, collapsed 64 px. In a narrow window it shows
// collapsed whatever the user's choice, so that a list's figures keep their room; its toggle
// (reached with Tab like every item) opens it there until the window widens again.
class AppSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebar)

public:
    static constexpr int kExpandedWidth = 236;
    static constexpr int kCollapsedWidth = 64;
    // Below this width of the window the sidebar gives its room to the page.
    static constexpr int kNarrowWindowBelow = 1100;

    AppSidebar(ProviderContainer &container, QWidget *parent = nullptr);

    void setLocation(const QString &location);
    bool isCollapsed() const { return m_collapsed; }
    // Told by the frame as the window's width changes.
    void setNarrowWindow(bool narrow);
    // The keyboard to the entry of the page shown (opened from the top bar's menu button).
    void focusCurrentItem();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyCollapsed(bool animate);
    void toggle();
    void refreshLook();

    ProviderContainer &m_container;
    AppRouter &m_router;
    QString m_location;
    bool m_collapsed = false;
    // The user's choice, the window's width, and whether the user opened it while narrow.
    bool m_userCollapsed = false;
    bool m_narrow = false;
    bool m_openedWhileNarrow = false;
    QLabel *m_brandText;
    QList<QPushButton *> m_items; // destinations, then Settings
    QToolButton *m_themeToggle;
    QToolButton *m_collapseToggle;
    QVBoxLayout *m_footer;
    QVariantAnimation *m_widthAnimation;
};

} // namespace tarsin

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
// theme and collapse buttons. Expanded 236 px, collapsed 64 px.
class AppSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebar)

public:
    static constexpr int kExpandedWidth = 236;
    static constexpr int kCollapsedWidth = 64;

    AppSidebar(ProviderContainer &container, QWidget *parent = nullptr);

    void setLocation(const QString &location);
    bool isCollapsed() const { return m_collapsed; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyCollapsed(bool collapsed, bool animate);
    void refreshLook();

    ProviderContainer &m_container;
    AppRouter &m_router;
    QString m_location;
    bool m_collapsed = false;
    QLabel *m_brandText;
    QList<QPushButton *> m_items; // destinations, then Settings
    QToolButton *m_themeToggle;
    QToolButton *m_collapseToggle;
    QVBoxLayout *m_footer;
    QVariantAnimation *m_widthAnimation;
};

} // namespace tarsin

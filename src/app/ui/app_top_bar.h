#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tarsin {

class GlobalSearchField;
class ProviderContainer;

// The bar above every shell page: title, the search field, the financial-year chip, the sync
// status chip (in a build that can sync), the backup status slot, About and the business avatar.
class AppTopBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTopBar)

public:
    explicit AppTopBar(ProviderContainer &container, QWidget *parent = nullptr);

    void setLocation(const QString &location);
    GlobalSearchField *searchField() const { return m_search; }
    // Shown where the window is too narrow for the sidebar: it shows or hides the sidebar.
    QToolButton *menuToggle() const { return m_menu; }
    void setMenuShown(bool shown);

    // The avatar's letter: the first character of the trimmed name, upper-cased, or "?".
    static QString avatarLetter(const QString &businessName);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshProfile();
    void refreshIcons();
    void showAbout();

    ProviderContainer &m_container;
    QLabel *m_title;
    QLabel *m_fyChip;
    GlobalSearchField *m_search;
    QToolButton *m_about;
    QToolButton *m_avatar;
    QToolButton *m_menu;
    bool m_menuShown = false;
};

} // namespace tarsin

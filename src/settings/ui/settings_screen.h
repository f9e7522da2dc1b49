#pragma once

#include "settings/settings_screen_state.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
class SideListItem;

// The category list of the wide layout.
class SettingsCategoryNav final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCategoryNav)

public:
    SettingsCategoryNav(std::function<void(const QString &key)> onSelect, QWidget *parent);
    void setSelectedKey(const QString &key);

private:
    QMap<QString, SideListItem *> m_items;
};

// "/settings": the six categories, one page at a time. A wide window lists them beside the
// page; a compact one shows the list, and a picked category's page with a way back to it.
// The screen is compact too when the frame leaves it too little width for the list and a
// page side by side (a medium window with the sidebar open), so a page is never squeezed.
class SettingsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)

public:
    static constexpr int kPageMaxWidth = 720;
    // The narrowest page beside the category list; less, and the screen is compact.
    static constexpr int kWidePageMinWidth = 400;

    SettingsScreen(ProviderContainer &container, const std::optional<QString> &categoryKey,
                   QWidget *parent = nullptr);

    const SettingsScreenState &state() const { return m_state; }
    bool isCompact() const { return m_compact; }
    // The key of the page on screen; nothing while the compact list shows.
    std::optional<QString> shownPageKey() const;
    QWidget *pageFor(const QString &key) const { return m_pages.value(key); }

    void selectCategory(const QString &key);
    // A navigation to "/settings?category=..." while the screen shows.
    void followRoute(const std::optional<QString> &categoryKey);
    // On a compact window with a category open, back returns to the list: true when it did,
    // false when back should leave the screen as usual.
    bool handleBack();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool compactAt(int screenWidth) const;
    void relayout();
    QWidget *ensurePage(const QString &key);

    ProviderContainer &m_container;
    SettingsScreenState m_state;
    bool m_compact = false;

    QStackedWidget *m_modes;
    QWidget *m_wide;
    QVBoxLayout *m_widePageSlot;
    SettingsCategoryNav *m_nav;
    QWidget *m_compactList;
    QWidget *m_compactPage;
    QVBoxLayout *m_compactPageSlot;
    QLabel *m_compactTitle;
    QScrollArea *m_pageScroll;
    QStackedWidget *m_pageStack;
    QMap<QString, QWidget *> m_pages;
};

} // namespace tarsin

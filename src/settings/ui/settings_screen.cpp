/*
 * Shows the settings categories in one of two layouts: side by side with a page when there is
 * room, or a list that gives way to a single page when there is not. Clicks, routes and the back
 * action change m_state, and relayout() then derives everything on screen from that state and the
 * current width. Pages are built on first use and live in one stack, whose scroll area moves
 * between the layouts. A resize calls relayout() only when compactAt() gives a new answer.
 */
#include "settings/ui/settings_screen.h"

#include "settings/settings_categories.h"
#include "settings/ui/settings_category_pages.h"
#include "settings/ui/settings_side_list_item.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Used for the gap itself and in the width sum of compactAt(), so the two agree.
constexpr int kNavGap = 24;

QScrollArea *makeScroll(QWidget *parent, const QString &objectName)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// A compact-list row: icon, title over subtitle, chevron.
QPushButton *makeCategoryRow(const SettingsCategory &category, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("settingsCategoryRow_") + category.key);
    row->setProperty("variant", QStringLiteral("text"));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(64);
    const ColorScheme &scheme = appThemeOf(parent->palette()).scheme;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(16);
    auto *icon = new QLabel(row);
    icon->setPixmap(appIcon(category.icon, scheme.onSurfaceVariant).pixmap(22, 22));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(category.title, TextSlot::TitleSmall, row));
    QLabel *subtitle = makeMutedLabel(category.subtitle, TextSlot::BodySmall, row);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *chevron = new QLabel(row);
    chevron->setPixmap(
        appIcon(QStringLiteral("chevronRight"), scheme.onSurfaceVariant).pixmap(20, 20));
    layout->addWidget(chevron);
    // The labels lie on top of the button and would otherwise be what the mouse hits; this lets
    // hover and clicks reach the row. It has to run after all labels are added.
    for (QLabel *label : row->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

SettingsCategoryNav::SettingsCategoryNav(std::function<void(const QString &)> onSelect,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsCategoryNav"));
    setFixedWidth(240);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = makeScroll(this, QStringLiteral("settingsCategoryNavScroll"));
    outer->addWidget(scroll);
    auto *list = new QWidget(scroll);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(makeLabel(QStringLiteral("Settings"), TextSlot::TitleLarge, list,
                                QStringLiteral("settingsNavHeading")));
    layout->addSpacing(16);
    for (const SettingsCategory &category : settingsCategories()) {
        auto *item = new SideListItem(category.icon, category.title, list,
                                      QStringLiteral("settingsNav_") + category.key);
        // The key is captured by value and the callback is copied into each connection, so neither
        // depends on the loop or on the constructor's argument.
        connect(item, &QAbstractButton::clicked, this,
                [onSelect, key = category.key] { onSelect(key); });
        layout->addWidget(item);
        m_items.insert(category.key, item);
    }
    layout->addStretch();
    scroll->setWidget(list);
}

// Goes over all items, which also clears the former selection. A key that matches none leaves
// nothing selected.
void SettingsCategoryNav::setSelectedKey(const QString &key)
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setSelected(it.key() == key);
}

SettingsScreen::SettingsScreen(ProviderContainer &container,
                               const std::optional<QString> &categoryKey, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(categoryKey)
{
    setObjectName(QStringLiteral("settingsScreen"));
    // Lets the screen itself take the keyboard focus, so that keyPressEvent() also works when no
    // field inside it has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_modes = new QStackedWidget(this);
    outer->addWidget(m_modes);

    // The page area, shared by both layouts: pages keep what is typed across a resize. A page
    // narrower than its content scrolls sideways rather than cutting it off.
    m_pageScroll = makeScroll(this, QStringLiteral("settingsPageScroll"));
    m_pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *holder = new QWidget(m_pageScroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_pageStack = new QStackedWidget(holder);
    m_pageStack->setObjectName(QStringLiteral("settingsPageStack"));
    m_pageStack->setMaximumWidth(kPageMaxWidth);
    centre->addStretch(1);
    // With stretches of 1, 100 and 1 the page takes nearly all the width: of 1020 pixels it gets
    // about 1000. Once it reaches kPageMaxWidth, the rest goes to both sides equally and the page
    // stays centred.
    centre->addWidget(m_pageStack, 100);
    centre->addStretch(1);
    m_pageScroll->setWidget(holder);

    m_wide = new QWidget(m_modes);
    m_wide->setObjectName(QStringLiteral("settingsWide"));
    auto *wideRow = new QHBoxLayout(m_wide);
    // The nav reports a key and does not mark it as selected; relayout() does that from the state,
    // so clicks and routes take the same path.
    m_nav = new SettingsCategoryNav([this](const QString &key) { selectCategory(key); }, m_wide);
    wideRow->addWidget(m_nav);
    wideRow->addSpacing(kNavGap);
    m_widePageSlot = new QVBoxLayout;
    m_widePageSlot->setContentsMargins(0, 0, 0, 0);
    wideRow->addLayout(m_widePageSlot, 1);
    m_modes->addWidget(m_wide);

    m_compactList = new QWidget(m_modes);
    m_compactList->setObjectName(QStringLiteral("settingsCompactList"));
    auto *listLayout = new QVBoxLayout(m_compactList);
    listLayout->addWidget(makeLabel(QStringLiteral("Settings"), TextSlot::TitleLarge, m_compactList,
                                    QStringLiteral("settingsListHeading")));
    listLayout->addSpacing(12);
    QScrollArea *listScroll = makeScroll(m_compactList, QStringLiteral("settingsListScroll"));
    auto *rows = new QWidget(listScroll);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    for (const SettingsCategory &category : settingsCategories()) {
        QPushButton *row = makeCategoryRow(category, rows);
        connect(row, &QPushButton::clicked, this,
                [this, key = category.key] { selectCategory(key); });
        rowsLayout->addWidget(row);
    }
    rowsLayout->addStretch();
    listScroll->setWidget(rows);
    listLayout->addWidget(listScroll, 1);
    m_modes->addWidget(m_compactList);

    m_compactPage = new QWidget(m_modes);
    m_compactPage->setObjectName(QStringLiteral("settingsCompactPage"));
    auto *pageLayout = new QVBoxLayout(m_compactPage);
    pageLayout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(makeBackButton(
        m_compactPage, QStringLiteral("settingsBackButton"), [this] { handleBack(); },
        QStringLiteral("Back to settings")));
    // Stays empty until relayout() fills in the title of the selected category.
    m_compactTitle = makeLabel(QString(), TextSlot::TitleLarge, m_compactPage,
                               QStringLiteral("settingsCompactTitle"));
    header->addWidget(m_compactTitle, 1);
    pageLayout->addLayout(header);
    m_compactPageSlot = new QVBoxLayout;
    m_compactPageSlot->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(m_compactPageSlot, 1);
    m_modes->addWidget(m_compactPage);

    // Needs every widget above, and picks the first layout. The scroll area belongs to neither
    // page slot until this call.
    relayout();
}

// Gives no key while the compact list is showing, since no page is on screen then. The wide layout
// always has a page, even when nothing was selected.
std::optional<QString> SettingsScreen::shownPageKey() const
{
    if (m_compact && !m_state.selectedKey())
        return std::nullopt;
    return m_state.shownKey();
}

void SettingsScreen::selectCategory(const QString &key)
{
    // An unknown key is dropped before it reaches the state, because relayout() looks up the
    // category of the selected key and uses the result unchecked.
    if (!settingsCategoryByKey(key))
        return;
    m_state.select(key);
    relayout();
}

void SettingsScreen::followRoute(const std::optional<QString> &categoryKey)
{
    if (m_state.followRoute(categoryKey))
        relayout();
}

// Steps from a compact page back to the list and returns true. It returns false when there is
// nothing to step back from, in the wide layout or on the list, so the caller can let the event go
// on.
bool SettingsScreen::handleBack()
{
    if (!m_compact || !m_state.selectedKey())
        return false;
    m_state.clear();
    relayout();
    return true;
}

// Builds a page the first time it is asked for and returns the same one afterwards, so what was
// typed survives a change of category. The stack is the parent and owns the pages; m_pages only
// finds them by key.
QWidget *SettingsScreen::ensurePage(const QString &key)
{
    if (QWidget *page = m_pages.value(key))
        return page;
    QWidget *page = buildSettingsCategoryPage(key, m_container, m_pageStack);
    m_pageStack->addWidget(page);
    m_pages.insert(key, page);
    return page;
}

// The size class comes from the whole window, but the fit is tested on the screen's own width,
// which can be smaller. Before the screen is placed in a window, its own width stands in for both.
bool SettingsScreen::compactAt(int screenWidth) const
{
    const QWidget *w = window();
    const int windowWidth = w && w != this ? w->width() : screenWidth;
    if (windowSizeClassForWidth(windowWidth) == WindowSizeClass::Compact)
        return true;
    const QMargins padding = pagePaddingFor(windowSizeClassForWidth(windowWidth));
    // What the wide layout needs besides the page. With a padding of 24 on each side that is 24 +
    // 24 + 240 + 24 = 312, so the screen must be at least 312 + kWidePageMinWidth wide; one pixel
    // less gives the compact layout.
    const int besidePage = padding.left() + padding.right() + m_nav->width() + kNavGap;
    return screenWidth < besidePage + kWidePageMinWidth;
}

// Can be called at any time and as often as needed: it works out the mode, picks the target
// layout, moves the page area there if it has to and shows the right page. Callers change m_state
// first.
void SettingsScreen::relayout()
{
    const QWidget *w = window();
    const int windowWidth = w && w != this ? w->width() : this->width();
    m_compact = compactAt(width());
    const QMargins padding = pagePaddingFor(windowSizeClassForWidth(windowWidth));
    for (QWidget *mode : {m_wide, m_compactList, m_compactPage})
        mode->layout()->setContentsMargins(padding);

    QWidget *target = m_modes->currentWidget();
    // Stays null for the compact list, which has no page; the page area is then left where it was.
    QVBoxLayout *slot = nullptr;
    if (!m_compact) {
        target = m_wide;
        slot = m_widePageSlot;
        m_nav->setSelectedKey(m_state.shownKey());
    } else if (m_state.selectedKey()) {
        target = m_compactPage;
        slot = m_compactPageSlot;
        m_compactTitle->setText(settingsCategoryByKey(m_state.selectedKey())->title);
    } else {
        target = m_compactList;
    }
    if (slot) {
        // Moves the page area only when it sits in the other layout. Its pages move with it and
        // are not rebuilt.
        if (m_pageScroll->parentWidget() != slot->parentWidget()) {
            m_pageScroll->setParent(slot->parentWidget());
            slot->addWidget(m_pageScroll);
        }
        // setParent() hides a widget, so after a move the area must be shown again.
        m_pageScroll->show();
        QWidget *page = ensurePage(m_state.shownKey());
        // Skipped when the page stays the same, so a switch between layouts does not reset the
        // scroll position. The very first page is skipped too, as an empty stack makes it current
        // when it is added.
        if (m_pageStack->currentWidget() != page) {
            // Only the shown page sets the scrolled height, and it shows from its top: a short
            // page after a long one scrolled down would otherwise show only empty space.
            for (QWidget *other : m_pages) {
                const auto policy = other == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
                other->setSizePolicy(policy, policy);
            }
            m_pageStack->setCurrentWidget(page);
            m_pageScroll->verticalScrollBar()->setValue(0);
        }
    }
    // Only the layout on screen sets how narrow the screen may get: the wide one would keep
    // the window from ever being narrowed into the compact one.
    for (QWidget *mode : {m_wide, m_compactList, m_compactPage})
        mode->setSizePolicy(mode == target ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            QSizePolicy::Preferred);
    m_modes->setCurrentWidget(target);
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares with the mode in use, so a drag of the window edge does not lay out the screen
    // again at every step.
    if (compactAt(width()) != m_compact)
        relayout();
}

void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have run before the screen was in its window, with a width that meant
    // little; by now the window can be measured.
    relayout();
}

void SettingsScreen::keyPressEvent(QKeyEvent *event)
{
    // Left counts only with Alt as the sole modifier, so plain arrow keys keep their use.
    const bool back = event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    // The key is taken only if there was a page to leave. Otherwise it goes to the base class,
    // which passes it on, so Escape can still act further up.
    if (back && handleBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarsin

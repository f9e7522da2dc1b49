/*
 * Builds the navigation column and keeps it in step with the location, the theme and the collapsed
 * state. Three flags decide whether it is collapsed: the user's choice, whether the window is
 * narrow, and whether it was opened while narrow. A change to them ends in applyCollapsed, which
 * sets the width, rebuilds the footer and calls refreshLook to redraw the entries. A click on an
 * entry goes to the router; the highlight moves once setLocation delivers the new location. What
 * an entry needs for redrawing is kept in dynamic properties on its button.
 */
#include "app/ui/app_sidebar.h"

#include "app/app_providers.h"
#include "app/nav_destinations.h"
#include "router/router_provider.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarsin {

namespace {

// Drops the leading slash and turns the others into dashes: "/documents/sale_order" gives
// "nav-documents-sale_order".
QString itemName(const QString &path)
{
    QString name = path.mid(1);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("nav-") + name;
}

} // namespace

AppSidebar::AppSidebar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(container.read(routerProvider))
    , m_brandText(nullptr)
    , m_themeToggle(new QToolButton(this))
    , m_collapseToggle(new QToolButton(this))
    , m_footer(new QVBoxLayout)
    , m_widthAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("appSidebar"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kExpandedWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(2);

    auto *brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("sidebarBrandHeader"));
    brand->setFixedHeight(52);
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(8, 0, 0, 0);
    brandRow->addWidget(makeSvgLabel(QStringLiteral(":/assets/brand/tarsin-mark.svg"),
                                     QSize(28, 28), brand, QStringLiteral("sidebarBrandMark")));
    m_brandText = makeLabel(QStringLiteral("Tarsin"), TextSlot::TitleLarge, brand,
                            QStringLiteral("sidebarBrandText"));
    brandRow->addWidget(m_brandText, 1);
    layout->addWidget(brand);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("sidebarList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);

    // Adds the button to m_items as well, so that refreshLook and focusCurrentItem reach Settings
    // along with the scrolled entries.
    const auto makeItem = [this](const NavDestination &d, QWidget *holder) {
        auto *item = new QPushButton(holder);
        item->setObjectName(itemName(d.path));
        item->setProperty("nav", true);
        item->setProperty("path", d.path);
        item->setProperty("label", d.label);
        item->setProperty("iconName", d.icon);
        item->setAccessibleName(d.label); // collapsed, the button shows no text
        item->setIconSize(QSize(20, 20));
        item->setCursor(Qt::PointingHandCursor);
        item->setFont(appFont(TextSlot::LabelLarge));
        connect(item, &QPushButton::clicked, this, [this, path = d.path] { m_router.go(path); });
        m_items.append(item);
        return item;
    };
    for (const NavDestination &d : navDestinations())
        listLayout->addWidget(makeItem(d, list));
    listLayout->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    // Outside the scroll area, so Settings stays in view however short the window is.
    layout->addWidget(makeItem(settingsDestination(), this));

    m_themeToggle->setObjectName(QStringLiteral("sidebarThemeToggle"));
    m_collapseToggle->setObjectName(QStringLiteral("sidebarCollapseToggle"));
    for (QToolButton *b : {m_themeToggle, m_collapseToggle}) {
        b->setIconSize(QSize(20, 20));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    // Still empty at this point; the applyCollapsed call at the end of the constructor puts the
    // two buttons in.
    layout->addLayout(m_footer);

    auto &theme = container.read(themeModeControllerProvider);
    connect(m_themeToggle, &QToolButton::clicked, this, [&theme] { theme.toggleThemeMode(); });
    connect(&theme, &ThemeModeController::themeModeChanged, this, [this] { refreshLook(); });

    auto &collapsed = container.read(sidebarCollapsedProvider);
    connect(m_collapseToggle, &QToolButton::clicked, this, [this] { toggle(); });
    // Handles changes made by toggle and by other users of the provider alike. A missing value
    // counts as expanded.
    connect(&collapsed, &LiveValueBase::changed, this, [this, &collapsed] {
        m_userCollapsed = collapsed.value().value_or(false);
        applyCollapsed(true);
    });

    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedWidth(value.toInt()); });
    m_widthAnimation->setDuration(160);
    m_widthAnimation->setEasingCurve(QEasingCurve(QEasingCurve::OutCubic));
    // The connection above reports only later changes, so the present value is read once by hand
    // and applied without animation.
    m_userCollapsed = collapsed.value().value_or(false);
    applyCollapsed(false);
}

void AppSidebar::setLocation(const QString &location)
{
    m_location = location;
    refreshLook();
}

void AppSidebar::focusCurrentItem()
{
    // Relies on the "selected" property that refreshLook sets. On a page that belongs to no entry,
    // the first entry takes the focus instead.
    for (QPushButton *item : std::as_const(m_items)) {
        if (item->property("selected").toBool()) {
            item->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    if (!m_items.isEmpty())
        m_items.first()->setFocus(Qt::ShortcutFocusReason);
}

void AppSidebar::setNarrowWindow(bool narrow)
{
    // Repeated calls during a resize must stop here: going on would clear m_openedWhileNarrow and
    // close a sidebar the user has just opened.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    m_openedWhileNarrow = false;
    // Following a resize: no animation, which would lay the page out at every step.
    applyCollapsed(false);
}

// In a wide window the toggle is the user's choice, kept for the session. In a narrow one it
// opens or closes the sidebar only until the window widens, so the choice stays as it was.
void AppSidebar::toggle()
{
    auto &choice = m_container.read(sidebarCollapsedProvider);
    if (!m_narrow) {
        // Nothing is applied here; the provider's changed signal updates m_userCollapsed and
        // starts the animation.
        choice.setValue(!m_collapsed);
        return;
    }
    // Read before anything changes: collapsed now means that this click opens the sidebar.
    m_openedWhileNarrow = m_collapsed;
    // While m_userCollapsed is true, applyCollapsed keeps the sidebar collapsed whatever the other
    // flags say, so opening it has to clear the choice as well.
    if (m_collapsed && m_userCollapsed)
        choice.setValue(false); // applies through the provider's signal
    else
        applyCollapsed(true);
}

void AppSidebar::applyCollapsed(bool animate)
{
    // With no collapsed choice, a narrow window gives false || (true && !false), collapsed; after
    // an opening click it gives false || (true && !true), expanded.
    const bool collapsed = m_userCollapsed || (m_narrow && !m_openedWhileNarrow);
    // The width test lets a call through while an animation is still under way, and the empty
    // footer lets the constructor's first call through even if state and width already agree.
    if (collapsed == m_collapsed && width() == (collapsed ? kCollapsedWidth : kExpandedWidth) &&
        m_footer->count() > 0)
        return;
    m_collapsed = collapsed;
    const int target = collapsed ? kCollapsedWidth : kExpandedWidth;
    if (animate && isVisible()) {
        m_widthAnimation->stop();
        // Starts from the current width, so a click in mid-animation turns back smoothly instead
        // of jumping.
        m_widthAnimation->setStartValue(width());
        m_widthAnimation->setEndValue(target);
        m_widthAnimation->start();
    } else {
        // An animation left running would overwrite the fixed width at its next step.
        m_widthAnimation->stop();
        setFixedWidth(target);
    }
    m_brandText->setVisible(!collapsed);

    // Expanded: the two buttons in a row at the right; collapsed: stacked.
    while (QLayoutItem *item = m_footer->takeAt(0)) {
        // takeAt hands the item over to the caller, who must delete it. Deleting a layout item
        // leaves its widget alive, so both buttons survive and are placed again below.
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    if (collapsed) {
        m_footer->addWidget(m_themeToggle, 0, Qt::AlignHCenter);
        m_footer->addWidget(m_collapseToggle, 0, Qt::AlignHCenter);
    } else {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(m_themeToggle);
        row->addWidget(m_collapseToggle);
        m_footer->addLayout(row);
    }
    refreshLook();
}

void AppSidebar::refreshLook()
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    for (QPushButton *item : std::as_const(m_items)) {
        const QString path = item->property("path").toString();
        const bool selected = isDestinationActive(m_location, path);
        // Unset reads as false, which is how the style sheet takes it too.
        const bool restyle = item->property("selected").toBool() != selected ||
                             item->property("collapsed").toBool() != m_collapsed;
        item->setProperty("selected", selected);
        item->setProperty("collapsed", m_collapsed);
        const QColor colour = selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant;
        // Drawing the icon and restyling the button are the costly part of a page change, and
        // most entries look as they did.
        const QString look =
            colour.name(QColor::HexArgb) + (selected ? u'S' : u'-') + (m_collapsed ? u'C' : u'-');
        // The key combines colour, selection and collapse: a selected, expanded entry in opaque
        // black gives "#ff000000S-". A theme change alters the colour part, so entries are redrawn
        // even when the selection stays put.
        if (item->property("drawnLook").toString() == look)
            continue;
        item->setProperty("drawnLook", look);
        item->setIcon(appIcon(item->property("iconName").toString(), colour, selected));
        // Collapsed, the icon stands alone and the label becomes its tooltip.
        const QString label = item->property("label").toString();
        QString shown = label;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // "Cash & Bank" has no mnemonic
        item->setText(m_collapsed ? QString() : shown);
        item->setToolTip(m_collapsed ? label : QString());
        // Style sheet rules that test dynamic properties are not evaluated again by setProperty
        // alone. When only the colour changed, this step is not needed.
        if (restyle)
            repolish(item);
    }
    // In dark mode the button offers light; in the other modes, System included, it offers dark.
    const bool dark = m_container.read(themeModeControllerProvider).themeMode() == ThemeMode::Dark;
    m_themeToggle->setIcon(appIcon(dark ? QStringLiteral("lightMode") : QStringLiteral("darkMode"),
                                   scheme.onSurfaceVariant));
    m_themeToggle->setToolTip(dark ? QStringLiteral("Light mode") : QStringLiteral("Dark mode"));
    m_collapseToggle->setIcon(
        appIcon(m_collapsed ? QStringLiteral("chevronRight") : QStringLiteral("chevronLeft"),
                scheme.onSurfaceVariant));
    m_collapseToggle->setToolTip(m_collapsed ? QStringLiteral("Expand sidebar")
                                             : QStringLiteral("Collapse sidebar"));
}

void AppSidebar::changeEvent(QEvent *event)
{
    // The icons are drawn in colours taken from the palette, so a new palette means drawing them
    // again.
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

} // namespace tarsin

/*
 * Builds the strip above a page and keeps its texts and icons current. The constructor lays the
 * widgets out once from left to right, then ties the avatar to the company profile: each change
 * signal runs refreshProfile(), which reads the value afresh. The title and the year follow
 * setLocation(), and the icons follow the palette and setMenuShown(). The menu button starts
 * hidden and its click is not connected here; menuToggle() hands it out for that.
 */
#include "app/ui/app_top_bar.h"

#include "app/nav_destinations.h"
#include "app/ui/global_search_field.h"
#include "company/company_providers.h"
#include "router/router_provider.h"
#include "safety/ui/backup_status_dot.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"
#include "sync/sync_actions.h"
#include "sync/ui/sync_status_indicator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace tarsin {

AppTopBar::AppTopBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_title(makeLabel(QString(), TextSlot::TitleMedium, this, QStringLiteral("topBarTitle")))
    , m_fyChip(
          makeLabel(QString(), TextSlot::LabelSmall, this, QStringLiteral("financialYearChip")))
    , m_search(new GlobalSearchField(this))
    , m_about(new QToolButton(this))
    , m_avatar(new QToolButton(this))
    , m_menu(new QToolButton(this))
{
    setObjectName(QStringLiteral("appTopBar"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(12);
    m_menu->setObjectName(QStringLiteral("topBarMenuToggle"));
    m_menu->setIconSize(QSize(20, 20));
    m_menu->setCursor(Qt::PointingHandCursor);
    m_menu->setFocusPolicy(Qt::StrongFocus);
    m_menu->hide();
    row->addWidget(m_menu);
    row->addWidget(m_title);

    // The stretch gives the search field the spare width, which pushes what follows to the right
    // edge.
    row->addWidget(m_search, 1);

    m_fyChip->setProperty("chip", true);
    m_fyChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_fyChip->setAlignment(Qt::AlignCenter);
    // Set here as well, so the chip has its text before the first setLocation().
    m_fyChip->setText(QStringLiteral("FY ") + fyLabelForMillis(nowUtcMillis()));
    row->addWidget(m_fyChip);

    // Only a build that can sync watches its state; the chip hides itself while sync is off.
    if (container.read(syncScreenSettingsProvider).isConfigured()) {
        // No member keeps this chip; the bar owns it as its parent.
        auto *sync = new SyncStatusIndicator(container, this);
        // A small chip beside the year's: its whole label, never squeezed by the search field.
        sync->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        sync->setFixedHeight(28);
        row->addWidget(sync);
    }
    row->addWidget(new BackupStatusDot(container, this));

    m_about->setObjectName(QStringLiteral("aboutButton"));
    m_about->setToolTip(QStringLiteral("About Tarsin"));
    m_about->setIconSize(QSize(20, 20));
    connect(m_about, &QToolButton::clicked, this, &AppTopBar::showAbout);
    row->addWidget(m_about);

    m_avatar->setObjectName(QStringLiteral("businessAvatar"));
    m_avatar->setFixedSize(30, 30);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setFont(appFont(TextSlot::LabelMedium));
    // The lambda below captures this reference, which names the container's router and not a local
    // copy, so it holds after the constructor ends. The router must outlive the bar.
    auto &router = container.read(routerProvider);
    connect(m_avatar, &QToolButton::clicked, this,
            [&router] { router.go(QStringLiteral("/settings")); });
    row->addWidget(m_avatar);

    auto &profile = container.read(companyProfileProvider);
    connect(&profile, &LiveValueBase::changed, this, &AppTopBar::refreshProfile);
    // The signal tells of later changes only, so the first name is fetched by hand.
    refreshProfile();
    refreshIcons();
}

QString AppTopBar::avatarLetter(const QString &businessName)
{
    const QString trimmed = businessName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two UTF-16 units; keep it whole.
    const qsizetype length = trimmed.front().isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // " acme traders" gives "A". A high surrogate standing alone at the end has no partner, so the
    // size test keeps the length at 1.
    return trimmed.left(length).toUpper();
}

void AppTopBar::setLocation(const QString &location)
{
    m_title->setText(topBarTitleFor(location));
    // The chip's year is worked out whenever the bar is shown anew.
    m_fyChip->setText(QStringLiteral("FY ") + fyLabelForMillis(nowUtcMillis()));
}

void AppTopBar::refreshProfile()
{
    const auto &profile = m_container.read(companyProfileProvider).value();
    // Two levels can be empty: the live value may hold nothing yet, and what it holds may itself
    // be empty. Both are tested before the name is read; either case leaves an empty name, which
    // shows as "?" with the tooltip "Profile".
    const QString name = profile && *profile ? (*profile)->name.trimmed() : QString();
    m_avatar->setText(avatarLetter(name));
    m_avatar->setToolTip(name.isEmpty() ? QStringLiteral("Profile") : plainToolTip(name));
}

void AppTopBar::refreshIcons()
{
    // The colour is handed over when an icon is made, so a new palette means making the icons
    // again.
    const AppTheme &theme = appThemeOf(palette());
    // The avatar's colours are a rule of the application's sheet.
    m_about->setIcon(appIcon(QStringLiteral("help"), theme.scheme.onSurfaceVariant));
    m_menu->setIcon(
        appIcon(m_menuShown ? QStringLiteral("chevronLeft") : QStringLiteral("chevronRight"),
                theme.scheme.onSurfaceVariant));
}

// `shown` is the state of the sidebar, not of this button, whose own visibility is left alone.
void AppTopBar::setMenuShown(bool shown)
{
    // Stored before refreshIcons() runs, since that picks the chevron's direction from it.
    m_menuShown = shown;
    const QString label = shown ? QStringLiteral("Hide menu") : QStringLiteral("Show menu");
    m_menu->setToolTip(label);
    m_menu->setAccessibleName(label);
    refreshIcons();
}

void AppTopBar::showAbout()
{
    const QString version = QCoreApplication::applicationVersion();
    QMessageBox::about(this, QStringLiteral("About Tarsin"),
                       QStringLiteral("Tarsin\nVersion ") +
                           (version.isEmpty() ? QStringLiteral("\u2014") : version));
}

void AppTopBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

} // namespace tarsin

/*
 * Draws the settings card for closing and reopening financial years. The section keeps two boxes,
 * one for the closures so far and one for the next year to close; a stored function redraws each
 * from its ProviderWatch, once at construction and again on its changed signal. The buttons start
 * coroutines that wait for a dialog, and a true answer calls refresh(), which invalidates both
 * providers. The section may be gone when a dialog ends, so the coroutines check a QPointer to it
 * before refreshing.
 */
#include "yearend/ui/financial_years_section.h"

#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/fy_closure_service.h"
#include "yearend/ui/close_financial_year_dialog.h"
#include "yearend/ui/fy_closing_summary_view.h"
#include "yearend/ui/fy_closure_detail_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

FyClosureTile::FyClosureTile(const FyClosure &closure, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fyClosureTile_") + closure.fyLabel);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    // An exact, case-sensitive match: a row with another status is drawn as reopened, with the
    // open lock and the muted colour.
    const bool isClosed = closure.status == QLatin1StringView("closed");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto *lock = new QLabel(this);
    lock->setObjectName(isClosed ? QStringLiteral("fyTileLockClosed")
                                 : QStringLiteral("fyTileLockOpen"));
    lock->setPixmap(appIcon(isClosed ? QStringLiteral("lock") : QStringLiteral("lockOpen"),
                            isClosed ? scheme.primary : scheme.onSurfaceVariant)
                        .pixmap(20, 20));
    row->addWidget(lock);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(makeLabel(QStringLiteral("FY ") + closure.fyLabel, TextSlot::TitleSmall, this,
                               QStringLiteral("fyTileTitle")));
    // Reads "Closed" or "Reopened", then the date, a dot and the period. When a reopened year has
    // no reopening time, the date is left out and the period follows the word directly.
    QString detail;
    if (isClosed) {
        detail = QStringLiteral("Closed ") + formatIstDate(closure.closedAt);
    } else {
        detail = QStringLiteral("Reopened");
        if (closure.reopenedAt)
            detail += QLatin1Char(' ') + formatIstDate(*closure.reopenedAt);
    }
    detail += QStringLiteral(" \u00b7 ") + fyPeriodText(closure.fyLabel);
    texts->addWidget(
        makeMutedLabel(detail, TextSlot::BodySmall, this, QStringLiteral("fyTileDetail")));
    row->addLayout(texts, 1);
    m_summary = makeButton(QStringLiteral("View summary"), ButtonVariant::Plain, this,
                           QStringLiteral("fyTileSummary"));
    row->addWidget(m_summary);
}

FinancialYearsSection::FinancialYearsSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Financial years"),
                          QStringLiteral("Close a finished year to lock its records against "
                                         "changes."),
                          parent, QStringLiteral("financialYearsSection"))
    , m_container(container)
{
    auto *closuresBox = new QWidget(this);
    m_closures = new QVBoxLayout(closuresBox);
    m_closures->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(closuresBox);
    auto *closeBox = new QWidget(this);
    m_closeArea = new QVBoxLayout(closeBox);
    m_closeArea->setContentsMargins(0, 8, 0, 0);
    body()->addWidget(closeBox);

    auto *closures = new ProviderWatch<std::vector<FyClosure>>(container, fyClosuresProvider, this);
    // The function is kept in a member and runs long after the constructor, so it captures the
    // watch and the box as pointers by value; both must live as long as the section. An error is
    // shown first, then loaded rows, and neither of the two means still loading.
    m_renderClosures = [this, closures, closuresBox] {
        clearLayout(m_closures);
        if (closures->hasError()) {
            m_closures->addWidget(
                makeErrorLabel(QStringLiteral("Could not load closures: ") + closures->errorText(),
                               closuresBox, QStringLiteral("fyClosuresError")));
        } else if (const auto *rows = closures->value()) {
            if (rows->empty()) {
                m_closures->addWidget(makeMutedLabel(
                    QStringLiteral("No financial year has been closed yet."), TextSlot::BodyMedium,
                    closuresBox, QStringLiteral("fyNoClosures")));
            }
            for (const FyClosure &row : *rows) {
                auto *tile = new FyClosureTile(row, closuresBox);
                // Captures a copy of the row, since the rows belong to the watch and may be
                // replaced before the click.
                connect(tile->summaryButton(), &QPushButton::clicked, this,
                        [this, row] { openSummary(row); });
                m_closures->addWidget(tile);
            }
        } else {
            auto *bar = new QProgressBar(closuresBox);
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setMaximumHeight(4);
            m_closures->addWidget(bar);
        }
    };
    auto *next =
        new ProviderWatch<std::optional<QString>>(container, nextClosableFyLabelProvider, this);
    m_renderCloseArea = [this, next, closeBox] {
        clearLayout(m_closeArea);
        if (next->hasError()) {
            m_closeArea->addWidget(makeErrorLabel(next->errorText(), closeBox));
            return;
        }
        // There are two levels of emptiness: a null pointer means the answer has not loaded, while
        // a pointer to an empty optional means it has loaded and no year can be closed now.
        const std::optional<QString> *label = next->value();
        if (!label) {
            m_closeArea->addWidget(new BusyIndicator(20, closeBox), 0, Qt::AlignLeft);
            return;
        }
        if (!*label) {
            QLabel *nothing = makeMutedLabel(
                QStringLiteral("Nothing to close yet \u2014 a financial year can only be closed "
                               "once it has finished (after 31 March) and once every earlier "
                               "year has been closed."),
                TextSlot::BodyMedium, closeBox, QStringLiteral("fyNothingToClose"));
            nothing->setWordWrap(true);
            m_closeArea->addWidget(nothing);
        }
        // The button is added in both loaded cases; without a label it gets the general text and
        // stays disabled. In **label the first star follows the pointer and the second opens the
        // optional, so it may run only after *label was found to be set.
        QPushButton *close =
            makeButton(*label ? QStringLiteral("Close ") + **label + QStringLiteral("\u2026")
                              : QStringLiteral("Close financial year\u2026"),
                       ButtonVariant::Filled, closeBox, QStringLiteral("fyCloseYearButton"));
        close->setIcon(appIcon(QStringLiteral("lock"), appThemeOf(palette()).scheme.onPrimary));
        close->setEnabled(label->has_value());
        connect(close, &QPushButton::clicked, this, [this] { openClose(); });
        m_closeArea->addWidget(close, 0, Qt::AlignRight);
    };
    connect(closures, &ProviderWatchBase::changed, this, [this] { m_renderClosures(); });
    connect(next, &ProviderWatchBase::changed, this, [this] { m_renderCloseArea(); });
    // The first drawing; without it both boxes would stay empty until a watch next reports a
    // change.
    m_renderClosures();
    m_renderCloseArea();
}

// Closing or reopening a year can alter both the list and the next closable year, so the two are
// invalidated together.
void FinancialYearsSection::refresh()
{
    m_container.invalidate(fyClosuresProvider);
    m_container.invalidate(nextClosableFyLabelProvider);
}

QCoro::Task<> FinancialYearsSection::openClose()
{
    QPointer<FinancialYearsSection> self(this);
    // Reads the label again at the click, as it may have changed since the button was drawn.
    const auto &next = m_container.read(nextClosableFyLabelProvider).value();
    if (!next || !*next)
        co_return;
    // Copied out before the first wait, because next leads to data held by the container.
    QString year = **next;
    auto dialog = showCloseFinancialYearDialog(this, m_container, std::move(year));
    const bool closed = co_await dialog;
    if (closed && self)
        refresh();
}

// Takes the closure by value, so it stays valid in the coroutine after the tile that was clicked
// has been cleared.
QCoro::Task<> FinancialYearsSection::openSummary(FyClosure closure)
{
    QPointer<FinancialYearsSection> self(this);
    auto dialog = showFyClosureDetailDialog(this, m_container, std::move(closure));
    const bool reopened = co_await dialog;
    if (reopened && self)
        refresh();
}

} // namespace tarsin

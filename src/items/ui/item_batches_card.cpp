/*
 * Draws an item's batches as a small table and redraws it from scratch whenever the live batch
 * list reports a change. The constructor takes the list from the container, subscribes to it and
 * draws once. From then on each change signal leads to rebuild(), which empties the layout before
 * it looks at the list's state. Nothing is kept between redraws except the item copy, which
 * supplies the unit printed after each quantity.
 */
#include "items/ui/item_batches_card.h"

#include "items/batch_expiry.h"
#include "items/item_providers.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/status_badge.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarsin {

ItemBatchesCard::ItemBatchesCard(ProviderContainer &container, const Item &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_batches(container.read(itemBatchesProvider(item.id)))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("itemBatchesCard"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Subscribing alone would leave the card blank if the list already holds a value, so rebuild()
    // is also called directly.
    connect(&m_batches, &LiveValueBase::changed, this, &ItemBatchesCard::rebuild);
    rebuild();
}

void ItemBatchesCard::rebuild()
{
    // Clearing comes before the state check, so rows from an earlier value do not stay on screen
    // when the list goes back to loading or fails.
    clearLayout(m_layout);
    if (m_batches.state() != LiveValueBase::State::Value || !m_batches.value())
        return;
    const std::vector<ItemBatch> &batches = *m_batches.value();
    if (batches.empty()) {
        m_layout->addWidget(makeMutedLabel(QStringLiteral("No batches yet \u2014 a purchase will "
                                                          "create one."),
                                           TextSlot::BodySmall, this,
                                           QStringLiteral("noBatchesYet")));
        return;
    }
    auto *rows = new QWidget(this);
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    // Spare width is shared 3:3:2 between number, expiry and MRP. Column 3, the quantity, has no
    // stretch set and so keeps to the width its text needs.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    const AppTheme &theme = appThemeOf(palette());
    const AppStatusColors &status = appStatusColorsOf(palette());
    // Read once for the whole redraw, so that two batches with the same expiry date cannot land on
    // different day counts.
    const std::int64_t now = nowUtcMillis();
    QLabel *heading = makeLabel(QStringLiteral("Batches"), TextSlot::TitleSmall, this);
    m_layout->addWidget(heading);
    int row = 0;
    for (const ItemBatch &batch : batches) {
        QLabel *number =
            makeLabel(batch.batchNo, TextSlot::BodyMedium, rows, QStringLiteral("batchNo"));
        QFont bold = number->font();
        bold.setWeight(QFont::DemiBold);
        number->setFont(bold);
        grid->addWidget(number, row, 0);

        if (batch.expDateUtcMillis) {
            const int days = daysToExpiry(*batch.expDateUtcMillis, now);
            // One colour serves both the badge and the date. It starts as the muted text colour
            // and is replaced only for expired or expiring batches.
            QColor colour = theme.scheme.onSurfaceVariant;
            if (expiryStateForDays(days) == ExpiryState::expired)
                colour = theme.scheme.error;
            else if (expiryStateForDays(days) == ExpiryState::expiring)
                colour = status.warning;
            auto *expiry = new QWidget(rows);
            auto *line = new QHBoxLayout(expiry);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(makeExpiryDaysBadge(days, colour, expiry));
            QLabel *date = makeLabel(formatIstDate(*batch.expDateUtcMillis), TextSlot::BodySmall,
                                     expiry, QStringLiteral("batchExpiry"));
            date->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(colour)));
            line->addWidget(date);
            line->addStretch();
            grid->addWidget(expiry, row, 1);
        } else {
            grid->addWidget(makeMutedLabel(QStringLiteral("\u2014"), TextSlot::BodySmall, rows,
                                           QStringLiteral("batchExpiry")),
                            row, 1);
        }
        // The test is for presence, not amount: an MRP of 0 paise is still printed as a price, and
        // only a missing one becomes a dash.
        const QString mrp = batch.mrpPaise ? QStringLiteral("MRP ") + formatMoney(*batch.mrpPaise)
                                           : QStringLiteral("\u2014");
        grid->addWidget(makeMutedLabel(mrp, TextSlot::BodySmall, rows, QStringLiteral("batchMrp")),
                        row, 2);
        QLabel *quantity =
            makeLabel(formatQuantity(batch.qtyMilli) + QLatin1Char(' ') + m_item.unit,
                      TextSlot::BodyMedium, rows, QStringLiteral("batchQty"));
        // Only the font of the numeric style is applied; the label keeps its own colour.
        const NumericTextStyle figures =
            numericTextStyle(quantity->font(), palette(), std::nullopt, 600);
        quantity->setFont(figures.font);
        quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(quantity, row, 3);
        ++row;
    }
    m_layout->addWidget(rows);
    m_layout->addWidget(makeDivider(Qt::Horizontal, this));
}

} // namespace tarsin

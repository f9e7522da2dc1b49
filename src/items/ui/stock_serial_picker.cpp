/*
 * Lists serials as check boxes and keeps the ticked uuids in m_chosen, handing the whole list to
 * the owner's callback at each change. The live list drives rebuild, which recreates the boxes and
 * reconciles the picks with what is still in stock. The callback is called unchecked, so it must
 * not be empty.
 */
#include "items/ui/stock_serial_picker.h"

#include "items/item_providers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tarsin {

namespace {

using SerialsWatch = ProviderWatch<std::vector<ItemSerial>>;

} // namespace

StockSerialPicker::StockSerialPicker(ProviderContainer &container, std::int64_t itemId,
                                     std::function<void(const QStringList &)> picked,
                                     QWidget *parent)
    : QWidget(parent)
    , m_picked(std::move(picked))
    , m_serials(new SerialsWatch(container, inStockSerialsProvider(itemId), this))
    , m_boxes(new QVBoxLayout)
{
    setObjectName(QStringLiteral("adjustSerials"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeMutedLabel(QStringLiteral("Serials removed"), TextSlot::BodySmall, this));
    m_boxes->setContentsMargins(0, 0, 0, 0);
    m_boxes->setSpacing(2);
    layout->addLayout(m_boxes);
    connect(m_serials, &ProviderWatchBase::changed, this, [this] { rebuild(); });
    rebuild();
}

void StockSerialPicker::rebuild()
{
    clearLayout(m_boxes);
    // Without a value the boxes go but m_chosen stays, so the picks return with the next list.
    const std::vector<ItemSerial> *serials = static_cast<SerialsWatch *>(m_serials)->value();
    if (!serials)
        return;
    QStringList kept;
    for (const ItemSerial &serial : *serials) {
        if (m_chosen.contains(serial.uuid))
            kept.append(serial.uuid);
    }
    if (serials->empty()) {
        m_boxes->addWidget(makeMutedLabel(QStringLiteral("No serial in stock."),
                                          TextSlot::BodySmall, this,
                                          QStringLiteral("adjustNoSerials")));
    }
    for (const ItemSerial &serial : *serials) {
        auto *box = new QCheckBox(serial.serialNo, this);
        box->setObjectName(QStringLiteral("adjustSerial-") + serial.serialNo);
        box->setChecked(kept.contains(serial.uuid));
        // Connected after setChecked, so restoring a tick does not count as a pick.
        connect(box, &QCheckBox::toggled, this, [this, uuid = serial.uuid](bool on) {
            m_chosen.removeAll(uuid);
            if (on)
                m_chosen.append(uuid);
            m_picked(m_chosen);
        });
        m_boxes->addWidget(box);
    }
    // The comparison minds order: picks C, A against stock A, B, C become A, C and are reported
    // again. An empty stock list clears all picks this way.
    if (kept != m_chosen) {
        m_chosen = kept;
        m_picked(m_chosen);
    }
}

} // namespace tarsin

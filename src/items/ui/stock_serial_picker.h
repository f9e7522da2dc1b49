#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
class ProviderWatchBase;

// The in-stock serials of one item as check boxes, for a stock reduction to name the units it
// removes. Picks that leave stock are dropped; `picked` hears every change.
class StockSerialPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockSerialPicker)

public:
    StockSerialPicker(ProviderContainer &container, std::int64_t itemId,
                      std::function<void(const QStringList &)> picked, QWidget *parent = nullptr);

private:
    void rebuild();

    std::function<void(const QStringList &)> m_picked;
    ProviderWatchBase *m_serials;
    QVBoxLayout *m_boxes;
    QStringList m_chosen;
};

} // namespace tarsin

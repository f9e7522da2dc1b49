#pragma once

#include "database/tables/item_tables.h"
#include "items/location_stock.h"
#include "shared/ui/provider_watch.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tarsin {

// Nothing of the storage locations shows until a second live location exists.

// The stock adjustment's "Location" dropdown: "Default location" (no location), then the live
// locations.
class LocationPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationPicker)

public:
    using Callback = std::function<void(const std::optional<QString> &godownUuid)>;

    LocationPicker(ProviderContainer &container, std::optional<QString> chosen, Callback onChange,
                   QWidget *parent = nullptr);

private:
    void rebuild();

    ProviderWatch<std::vector<Godown>> *m_godowns;
    std::optional<QString> m_chosen;
    Callback m_onChange;
    QVBoxLayout *m_layout;
};

// "By location": the item's stock at each live location, the default one and any deleted ones.
class LocationStockPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationStockPanel)

public:
    LocationStockPanel(ProviderContainer &container, const Item &item, QWidget *parent = nullptr);

private:
    void rebuild();

    Item m_item;
    ProviderWatch<std::vector<Godown>> *m_godowns;
    ProviderWatch<LocationStock> *m_stock;
    QVBoxLayout *m_layout;
};

// "On hand here: …" for the chosen source location of a transfer.
class OnHandHint final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnHandHint)

public:
    OnHandHint(ProviderContainer &container, const Item &item, std::optional<QString> godownUuid,
               QWidget *parent = nullptr);

    void setLocation(const std::optional<QString> &godownUuid);
    QString text() const;

private:
    void rebuild();

    Item m_item;
    ProviderWatch<LocationStock> *m_stock;
    std::optional<QString> m_godownUuid;
    QLabel *m_label;
};

} // namespace tarsin

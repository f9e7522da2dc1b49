/*
 * Shows where stock is kept: a location dropdown, a per-location list for one item, and a one-line
 * hint for a single place. Each widget watches live data and has a rebuild step that runs once at
 * construction and again on a change. That step hides what it cannot fill, so missing data leaves
 * nothing on screen. The choice made in the dropdown reaches its owner through a callback.
 */
#include "items/ui/location_widgets.h"

#include "items/item_providers.h"
#include "items/location_stock.h"
#include "items/ui/items_ui_pieces.h"
#include "shared/money_format.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/form_field.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarsin {

LocationPicker::LocationPicker(ProviderContainer &container, std::optional<QString> chosen,
                               Callback onChange, QWidget *parent)
    : QWidget(parent)
    , m_godowns(new ProviderWatch<std::vector<Godown>>(container, liveGodownsProvider, this))
    , m_chosen(std::move(chosen))
    , m_onChange(std::move(onChange))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("locationPicker"));
    m_layout->setContentsMargins(0, 12, 0, 0);
    connect(m_godowns, &ProviderWatchBase::changed, this, &LocationPicker::rebuild);
    rebuild();
}

// Throws the old dropdown away and makes a new one from the current locations, so the choice must
// live in m_chosen and not in the widget.
void LocationPicker::rebuild()
{
    clearLayout(m_layout);
    const std::vector<Godown> *godowns = m_godowns->value();
    // A null list, when no value is available, is treated like fewer than two locations.
    setVisible(godowns && godowns->size() >= 2);
    if (!godowns || godowns->size() < 2)
        return;
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("locationCombo"));
    combo->setAccessibleName(QStringLiteral("Location"));
    // No entry for an unnamed place: stock naming no location is at the one marked default.
    int index = 0;
    for (const Godown &godown : *godowns) {
        // count() is read before the entry is added, so it is that entry's index: a match on the
        // third location gives 2. Without a match the first entry stays selected.
        if (m_chosen ? godown.uuid == *m_chosen : godown.isDefault)
            index = combo->count();
        combo->addItem(godown.name, godown.uuid);
    }
    // Selecting here does not call the callback. Until the user picks an entry, m_chosen stays as
    // it was passed in, even if empty while the default location is shown.
    combo->setCurrentIndex(index);
    connect(combo, &QComboBox::activated, this, [this, combo](int i) {
        // Stored before the callback runs, so that a later rebuild selects the same place.
        m_chosen = combo->itemData(i).toString();
        if (m_onChange)
            m_onChange(m_chosen);
    });
    m_layout->addWidget(makeFormField(QStringLiteral("Location"), combo, this));
}

// Keeps its own copy of the item. The stock watch is tied to the id and opening stock given here,
// so a changed opening stock needs a new panel.
LocationStockPanel::LocationStockPanel(ProviderContainer &container, const Item &item,
                                       QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_godowns(new ProviderWatch<std::vector<Godown>>(container, liveGodownsProvider, this))
    , m_stock(new ProviderWatch<LocationStock>(
          container, perLocationStockProvider({item.uuid, item.openingStockMilli}), this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("locationStockPanel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_godowns, &ProviderWatchBase::changed, this, &LocationStockPanel::rebuild);
    connect(m_stock, &ProviderWatchBase::changed, this, &LocationStockPanel::rebuild);
    rebuild();
}

void LocationStockPanel::rebuild()
{
    clearLayout(m_layout);
    const std::vector<Godown> *godowns = m_godowns->value();
    const LocationStock *stock = m_stock->value();
    // The two watches may deliver at different times; the panel stays hidden until both have a
    // value.
    const bool shown = godowns && stock && godowns->size() >= 2;
    setVisible(shown);
    if (!shown)
        return;
    m_layout->addWidget(makeLabel(QStringLiteral("By location"), TextSlot::TitleSmall, this));
    auto *rows = new QWidget(this);
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    int line = 0;
    for (const LocationStockRow &row : locationStockRows(*godowns, *stock)) {
        QLabel *name =
            makeLabel(row.name, TextSlot::BodyMedium, rows, QStringLiteral("locationName"));
        // With no minimum width and an ignored size hint, a long name cannot widen the panel or
        // push the quantity out.
        name->setMinimumWidth(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(name, line, 0);
        QLabel *quantity =
            makeLabel(formatQuantity(row.quantityMilli) + QLatin1Char(' ') + m_item.unit,
                      TextSlot::BodyMedium, rows, QStringLiteral("locationQty"));
        quantity->setFont(numericTextStyle(quantity->font(), palette()).font);
        quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(quantity, line, 1);
        ++line;
    }
    m_layout->addWidget(rows);
    // Part of the rebuilt contents, so the divider goes away together with the rows.
    m_layout->addWidget(makeDivider(Qt::Horizontal, this));
}

OnHandHint::OnHandHint(ProviderContainer &container, const Item &item,
                       std::optional<QString> godownUuid, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_stock(new ProviderWatch<LocationStock>(
          container, perLocationStockProvider({item.uuid, item.openingStockMilli}), this))
    , m_godownUuid(std::move(godownUuid))
    , m_label(makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("onHandHint")))
{
    setObjectName(QStringLiteral("onHandHintRow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_label);
    connect(m_stock, &ProviderWatchBase::changed, this, &OnHandHint::rebuild);
    rebuild();
}

// An empty location hides the hint; another one shows its quantity at once from the stock already
// watched.
void OnHandHint::setLocation(const std::optional<QString> &godownUuid)
{
    m_godownUuid = godownUuid;
    rebuild();
}

QString OnHandHint::text() const
{
    // isHidden() reports only the label's own hidden flag, so the text can be read even before the
    // window is shown. isVisible() would also depend on the parents.
    return m_label->isHidden() ? QString() : m_label->text();
}

void OnHandHint::rebuild()
{
    const LocationStock *stock = m_stock->value();
    // Both a location and loaded stock are needed. When hidden, the label keeps its old text,
    // which is why text() checks the flag first.
    const bool shown = m_godownUuid && stock;
    m_label->setVisible(shown);
    if (!shown)
        return;
    m_label->setText(QStringLiteral("On hand here: ") +
                     formatQuantity(stockAt(*stock, m_godownUuid)) + QLatin1Char(' ') +
                     m_item.unit);
}

} // namespace tarsin

#include "invoicing/ui/editor_line_row_view.h"

#include "invoicing/editor_line_row.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/line_batch_picker.h"
#include "invoicing/ui/line_serial_picker.h"
#include "shared/money_format.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/searchable_select_field.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

QLineEdit *numberField(QWidget *parent, const QString &name, int width)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setFixedWidth(width);
    return field;
}

QLabel *figure(QWidget *parent, const QString &name, int width)
{
    auto *label = new QLabel(QStringLiteral("—"), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    return label;
}

void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// Text that cannot be used is marked where it was typed.
void markWrong(QLineEdit *field, bool wrong)
{
    if (field->property("error").toBool() == wrong)
        return;
    field->setProperty("error", wrong);
    repolish(field);
}

QString itemSubtitle(const Item &item)
{
    QStringList pieces;
    if (item.hsnCode && !item.hsnCode->isEmpty())
        pieces << QStringLiteral("HSN ") + *item.hsnCode;
    pieces << item.unit << bpsPercentText(item.taxRateBps);
    if (item.salePricePaise > 0)
        pieces << formatMoney(item.salePricePaise);
    return pieces.join(QStringLiteral("  ·  "));
}

} // namespace

EditorLineRowView::EditorLineRowView(InvoiceEditorState &state, ProviderContainer &container,
                                     int row, QuickAdd quickAdd, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_container(container)
    , m_row(row)
    , m_quickAdd(std::move(quickAdd))
{
    const QString prefix = QStringLiteral("line-") + QString::number(row);
    setObjectName(prefix);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 4);
    column->setSpacing(4);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(0);
    column->addLayout(cells);

    auto *number = makeMutedLabel(QString::number(row + 1), TextSlot::BodyMedium, this);
    number->setFixedWidth(30);
    cells->addWidget(number);

    m_item = new SearchableSelectField(this);
    m_item->setObjectName(prefix + QStringLiteral("-item"));
    m_item->lineEdit()->setObjectName(prefix + QStringLiteral("-item-text"));
    m_item->setHintText(QStringLiteral("Type to search or create an item…"));
    m_item->setMinimumWidth(220);
    cells->addWidget(m_item, 1);
    connect(m_item->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineItemText(m_row, text); });

    m_quantity = numberField(this, prefix + QStringLiteral("-qty"), 66);
    cells->addWidget(m_quantity);
    connect(m_quantity, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineQuantityText(m_row, text); });
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { focusField(Field::Rate); });

    m_unit = new QComboBox(this);
    m_unit->setObjectName(prefix + QStringLiteral("-unit"));
    m_unit->setFixedWidth(72);
    m_unitText = new QLabel(this);
    m_unitText->setObjectName(prefix + QStringLiteral("-unit-text"));
    m_unitText->setFixedWidth(72);
    cells->addWidget(m_unit);
    cells->addWidget(m_unitText);
    connect(m_unit, &QComboBox::activated, this,
            [this](int index) { m_state.switchLineUnit(m_row, m_unit->itemText(index)); });

    m_rate = numberField(this, prefix + QStringLiteral("-rate"), 90);
    cells->addWidget(m_rate);
    connect(m_rate, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineRateText(m_row, text); });
    connect(m_rate, &QLineEdit::returnPressed, this, [this] { focusField(Field::Discount); });

    m_wholesale = new QLabel(QStringLiteral("WS"), this);
    m_wholesale->setObjectName(prefix + QStringLiteral("-ws"));
    m_wholesale->setToolTip(QStringLiteral("Wholesale rate applied"));
    m_wholesale->setFixedWidth(28);
    m_wholesale->setAlignment(Qt::AlignCenter);
    m_wholesale->setStyleSheet(QStringLiteral("font-size: 9px; border-radius: 6px; "
                                              "background: palette(alternate-base);"));
    auto *wholesaleSlot = new QWidget(this);
    wholesaleSlot->setFixedWidth(28);
    auto *slotLayout = new QHBoxLayout(wholesaleSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_wholesale);
    cells->addWidget(wholesaleSlot);

    m_discount = numberField(this, prefix + QStringLiteral("-disc"), 56);
    cells->addWidget(m_discount);
    connect(m_discount, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineDiscountText(m_row, text); });
    connect(m_discount, &QLineEdit::returnPressed, this,
            [this] { m_state.focusNextLineOrAdd(m_row); });

    m_gst = new QComboBox(this);
    m_gst->setObjectName(prefix + QStringLiteral("-gst"));
    m_gst->setFixedWidth(92);
    cells->addWidget(m_gst);
    connect(m_gst, &QComboBox::activated, this, [this](int index) {
        m_state.setLineGstRate(m_row, m_gst->itemData(index).toLongLong());
    });

    m_taxable = figure(this, prefix + QStringLiteral("-taxable"), 98);
    m_amount = figure(this, prefix + QStringLiteral("-amount"), 108);
    QFont bold = m_amount->font();
    bold.setWeight(QFont::DemiBold);
    m_amount->setFont(bold);
    cells->addWidget(m_taxable);
    cells->addWidget(m_amount);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(prefix + QStringLiteral("-remove"));
    m_remove->setText(QStringLiteral("✕"));
    m_remove->setToolTip(QStringLiteral("Remove line"));
    m_remove->setFocusPolicy(Qt::NoFocus);
    m_remove->setFixedWidth(40);
    cells->addWidget(m_remove);
    connect(m_remove, &QToolButton::clicked, this, [this] { m_state.removeLineRow(m_row); });

    m_pickers = new QVBoxLayout;
    m_pickers->setContentsMargins(34, 0, 0, 0);
    column->addLayout(m_pickers);

    configureItems();
    sync();
}

void EditorLineRowView::configureItems()
{
    SelectFieldConfig<Item> config;
    config.items = m_state.activeItems();
    config.itemLabel = [](const Item &item) { return item.name; };
    config.itemSubtitle = itemSubtitle;
    config.itemSearchText = [](const Item &item) -> QString {
        return item.name + QLatin1Char(' ') + item.hsnCode.value_or(QString());
    };
    config.onSelected = [this](const Item &item) { m_state.selectItemForLine(m_row, item); };
    config.onCreate = [this](const QString &typed) {
        if (m_quickAdd)
            m_quickAdd(m_row, typed);
    };
    config.createLabel = [](const QString &typed) -> QString {
        return QStringLiteral("Create item “") + typed.trimmed() + QStringLiteral("”");
    };
    m_item->configure(std::move(config));
}

void EditorLineRowView::sync()
{
    if (m_row >= int(m_state.lineRows().size()))
        return;
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    setTextKeepingCursor(m_item->lineEdit(), line.itemText);
    setTextKeepingCursor(m_quantity, line.quantityText);
    setTextKeepingCursor(m_rate, line.rateText);
    setTextKeepingCursor(m_discount, line.discountText);
    markWrong(m_quantity, lineQuantityIsWrong(line));
    markWrong(m_rate, lineRateIsWrong(line));
    markWrong(m_discount, lineDiscountIsWrong(line));
    syncUnits(line);
    syncGst(line);
    m_wholesale->setVisible(m_state.isWholesaleBadgeShown(m_row));
    const auto &results = m_state.totals().rows;
    const std::optional<GstLineResult> result =
        std::size_t(m_row) < results.size() ? results[std::size_t(m_row)] : std::nullopt;
    m_taxable->setText(result ? formatMoney(result->taxablePaise) : QStringLiteral("—"));
    m_amount->setText(result ? formatMoney(result->lineTotalPaise) : QStringLiteral("—"));
    syncPickers(line);
}

void EditorLineRowView::syncUnits(const EditorLineRow &line)
{
    const QStringList units = m_state.lineUnitChoices(m_row);
    const bool choice = units.size() >= 2;
    m_unit->setVisible(choice);
    m_unitText->setVisible(!choice);
    m_unitText->setText(line.unit);
    QStringList shown;
    for (int i = 0; i < m_unit->count(); ++i)
        shown << m_unit->itemText(i);
    if (shown != units) {
        m_unit->clear();
        m_unit->addItems(units);
    }
    m_unit->setCurrentIndex(int(units.indexOf(line.unit)));
}

void syncGstRateCombo(QComboBox *combo, std::int64_t bps)
{
    const auto choices = gstRateChoicesWith(bps);
    bool same = combo->count() == int(choices.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemData(i).toLongLong() == choices[std::size_t(i)].bps;
    if (!same) {
        combo->clear();
        for (const GstRateChoice &choice : choices)
            combo->addItem(choice.label, QVariant::fromValue<qlonglong>(choice.bps));
    }
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(bps)));
}

void EditorLineRowView::syncGst(const EditorLineRow &line)
{
    syncGstRateCombo(m_gst, line.gstRateBps);
}

void EditorLineRowView::syncPickers(const EditorLineRow &line)
{
    const std::optional<std::int64_t> itemId =
        line.item ? std::optional<std::int64_t>(line.item->id) : std::nullopt;
    if (itemId != m_pickerItemId) {
        delete m_batchPicker;
        delete m_serialPicker;
        m_batchPicker = nullptr;
        m_serialPicker = nullptr;
        m_pickerItemId = itemId;
        if (line.item && line.item->trackBatches) {
            m_batchPicker = new LineBatchPicker(m_state, m_container, m_row, this);
            m_pickers->addWidget(m_batchPicker);
        }
        if (line.item && line.item->trackSerials) {
            m_serialPicker = new LineSerialPicker(m_state, m_container, m_row, this);
            m_pickers->addWidget(m_serialPicker);
        }
    }
    if (m_batchPicker)
        m_batchPicker->sync();
    if (m_serialPicker)
        m_serialPicker->sync();
}

void EditorLineRowView::focusField(Field field)
{
    QLineEdit *target = nullptr;
    switch (field) {
    case Field::Item:
        target = m_item->lineEdit();
        break;
    case Field::Quantity:
        target = m_quantity;
        break;
    case Field::Rate:
        target = m_rate;
        break;
    case Field::Discount:
        target = m_discount;
        break;
    }
    target->setFocus(Qt::OtherFocusReason);
    target->selectAll();
}

} // namespace tarsin

#include "invoicing/ui/editor_totals_panel.h"

#include "invoicing/invoice_editor_state.h"
#include "shared/money_format.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/ui_helpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

EditorTotalsPanel::EditorTotalsPanel(InvoiceEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("editorTotalsPanel"));
    setFixedWidth(kWideWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->addWidget(makeLabel(QStringLiteral("Totals"), TextSlot::TitleMedium, this));

    auto *toggle = new SegmentedControl(this, QStringLiteral("pricesGstToggle"));
    toggle->addSegment(QStringLiteral("Incl. GST"), 1, QStringLiteral("pricesInclGst"));
    toggle->addSegment(QStringLiteral("Excl. GST"), 0, QStringLiteral("pricesExclGst"));
    m_inclusive = toggle->group();
    connect(toggle, &SegmentedControl::picked, this,
            [this](int id) { m_state.setPricesIncludeGst(id == 1); });
    outer->addWidget(toggle);
    m_gstToggle = toggle;

    m_empty = makeMutedLabel(QStringLiteral("Add a line to see totals."), TextSlot::BodyMedium,
                             this, QStringLiteral("totalsEmpty"));
    outer->addWidget(m_empty);
    m_figures = new QWidget(this);
    m_rows = new QVBoxLayout(m_figures);
    m_rows->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_figures);
    outer->addStretch(1);
    sync();
}

void EditorTotalsPanel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    setFixedWidth(compact ? kCompactWidth : kWideWidth);
    layout()->setContentsMargins(compact ? 14 : 20, 16, compact ? 14 : 20, 16);
}

void EditorTotalsPanel::sync()
{
    m_inclusive->button(m_state.pricesIncludeGst() ? 1 : 0)->setChecked(true);
    const bool gst = m_state.gstApplies();
    m_gstToggle->setVisible(gst);
    const EditorTotals &totals = m_state.totals();
    m_empty->setVisible(!totals.bill);
    m_figures->setVisible(totals.bill.has_value());
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!totals.bill)
        return;
    const GstResult &bill = *totals.bill;
    const auto row = [this](const QString &label, std::int64_t paise, const QString &name,
                            bool grand = false) {
        auto *line = new QWidget(m_figures);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 2, 0, 2);
        cells->addWidget(
            makeLabel(label, grand ? TextSlot::TitleMedium : TextSlot::BodyMedium, line));
        cells->addStretch(1);
        auto *value = makeLabel(formatMoney(paise),
                                grand ? TextSlot::TitleLarge : TextSlot::BodyMedium, line, name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells->addWidget(value);
        m_rows->addWidget(line);
    };
    const bool inclusive = gst && m_state.pricesIncludeGst();
    row(inclusive ? QStringLiteral("Subtotal (incl. GST)") : QStringLiteral("Subtotal"),
        totals.subtotalPaise, QStringLiteral("totalSubtotal"));
    if (totals.discountPaise > 0)
        row(QStringLiteral("Discount"), -totals.discountPaise, QStringLiteral("totalDiscount"));
    // Each charge on its own line, as typed (with GST when prices include it), so the panel
    // adds up to the grand total.
    const std::vector<InvoiceChargeDraft> charges = m_state.collectChargeDrafts();
    for (std::size_t i = 0; i < charges.size(); ++i) {
        const QString name =
            charges[i].label.isEmpty() ? QStringLiteral("Charge") : charges[i].label;
        row(name, charges[i].amountPaise, QStringLiteral("totalCharge") + QString::number(i));
    }
    if (gst) {
        row(QStringLiteral("Taxable value"), bill.subtotalPaise, QStringLiteral("totalTaxable"));
        if (bill.isInterState) {
            row(QStringLiteral("IGST"), bill.igstPaise, QStringLiteral("totalIgst"));
        } else {
            row(QStringLiteral("CGST"), bill.cgstPaise, QStringLiteral("totalCgst"));
            row(QStringLiteral("SGST"), bill.sgstPaise, QStringLiteral("totalSgst"));
        }
    }
    if (bill.roundOffPaise != 0)
        row(QStringLiteral("Round off"), bill.roundOffPaise, QStringLiteral("totalRoundOff"));
    m_rows->addWidget(makeDivider(Qt::Horizontal, m_figures));
    row(QStringLiteral("Grand total"), bill.grandTotalPaise, QStringLiteral("totalGrand"), true);
    if (gst && inclusive && bill.taxTotalPaise != 0) {
        auto *included = makeMutedLabel(
            QStringLiteral("GST ") + formatMoney(bill.taxTotalPaise) + QStringLiteral(" included"),
            TextSlot::BodySmall, m_figures, QStringLiteral("totalGstIncluded"));
        included->setAlignment(Qt::AlignRight);
        m_rows->addWidget(included);
    }
    if (const QString note = m_state.inputTaxNote(); !note.isEmpty()) {
        auto *warning = makeMutedLabel(note, TextSlot::BodySmall, m_figures,
                                       QStringLiteral("totalInputTaxNote"));
        warning->setWordWrap(true);
        m_rows->addWidget(warning);
    }
}

} // namespace tarsin

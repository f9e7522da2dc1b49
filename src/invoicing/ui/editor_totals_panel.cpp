/*
 * Shows the state's totals as captioned figures, either in a column or in a strip. sync() throws
 * away the old figures and builds new ones from the state, so nothing is carried over from earlier
 * totals. setArrangement() rearranges the lasting parts within one box layout and then calls
 * sync(), because a figure is built from different widgets in a column and in a strip. The price
 * switch writes to the state when picked, and sync() reads its position back from there.
 */
#include "invoicing/ui/editor_totals_panel.h"

#include "invoicing/invoice_editor_state.h"
#include "shared/money_format.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/flow_layout.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarsin {

// The order of the items in `outer` matters later: setArrangement() puts the switch back at index
// 1, right after the title, and takes the last item to be the stretch.
EditorTotalsPanel::EditorTotalsPanel(InvoiceEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("editorTotalsPanel"));
    setFixedWidth(kWideWidth);
    auto *outer = new QBoxLayout(QBoxLayout::TopToBottom, this);
    outer->setContentsMargins(20, 16, 20, 16);
    m_title = makeLabel(QStringLiteral("Totals"), TextSlot::TitleMedium, this);
    outer->addWidget(m_title);

    auto *toggle = new SegmentedControl(this, QStringLiteral("pricesGstToggle"));
    // The ids 1 and 0 are used again when a pick is handled and when sync() looks up the button to
    // check, so the three places must agree.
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
    m_strip = new QWidget(this);
    m_stripCells = new FlowLayout(m_strip, 16);
    m_stripCells->setContentsMargins(0, 0, 0, 0);
    m_strip->hide();
    outer->addWidget(m_strip, 1);
    outer->addStretch(1);
    sync();
}

// An unchanged arrangement returns at once, so the toggle host has to be set before the change to
// Strip; set afterwards, it is not used until the next change.
void EditorTotalsPanel::setArrangement(Arrangement arrangement)
{
    if (arrangement == m_arrangement)
        return;
    m_arrangement = arrangement;
    auto *outer = static_cast<QBoxLayout *>(layout());
    const bool strip = arrangement == Arrangement::Strip;
    // The price switch goes with the strip's host (over the lines), so that the figures keep
    // to one line.
    outer->removeWidget(m_gstToggle);
    // The switch may lie in either layout, so it is taken out of both; removing a widget that a
    // layout does not hold does nothing.
    if (m_toggleHost)
        m_toggleHost->removeWidget(m_gstToggle);
    // With three items in the host the switch goes in at index 2 and the last item moves to 3. An
    // empty host gives -1, which QBoxLayout takes as adding at the end.
    if (strip && m_toggleHost)
        m_toggleHost->insertWidget(m_toggleHost->count() - 1, m_gstToggle);
    else
        outer->insertWidget(1, m_gstToggle);
    // The figures take the width; the stretch after them only tops up a column.
    outer->setStretch(outer->count() - 1, strip ? 0 : 1);
    if (strip) {
        // The column's setFixedWidth() set both bounds, so both must be lifted before the strip
        // can stretch.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        outer->setDirection(QBoxLayout::LeftToRight);
        outer->setContentsMargins(24, 2, 24, 2);
        outer->setSpacing(16);
        // As high with no figures as with them, so that the lines do not jump when the first
        // line is priced.
        setMinimumHeight(QFontMetrics(appFont(TextSlot::LabelSmall)).height() +
                         QFontMetrics(appFont(TextSlot::TitleMedium)).height() + 6);
    } else {
        const bool compact = arrangement == Arrangement::CompactColumn;
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Takes back the minimum height that the strip sets.
        setMinimumHeight(0);
        setFixedWidth(compact ? kCompactWidth : kWideWidth);
        outer->setDirection(QBoxLayout::TopToBottom);
        outer->setContentsMargins(compact ? 14 : 20, 16, compact ? 14 : 20, 16);
        // The strip's spacing was set by hand, so the style's own value has to be asked for to get
        // it back.
        outer->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    }
    m_title->setVisible(!strip);
    sync();
}

void EditorTotalsPanel::sync()
{
    m_inclusive->button(m_state.pricesIncludeGst() ? 1 : 0)->setChecked(true);
    const bool gst = m_state.gstApplies();
    m_gstToggle->setVisible(gst);
    const EditorTotals &totals = m_state.totals();
    const bool strip = m_arrangement == Arrangement::Strip;
    m_empty->setVisible(!totals.bill);
    m_figures->setVisible(totals.bill.has_value() && !strip);
    m_strip->setVisible(totals.bill.has_value() && strip);
    // Both holders are emptied whatever the arrangement, or figures built before a change would
    // linger in the hidden one. takeAt() hands over only the layout item, so its widget is deleted
    // too, and at once, so that a name such as totalGrand is not there twice when the new rows are
    // made.
    for (QLayout *shown : {static_cast<QLayout *>(m_rows), m_stripCells}) {
        while (QLayoutItem *item = shown->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    if (!totals.bill)
        return;
    const GstResult &bill = *totals.bill;
    // Adds one caption with its figure in the form the arrangement needs. `name` goes to the
    // figure's label alone, and `grand` picks the larger text.
    const auto row = [this, strip](const QString &label, std::int64_t paise, const QString &name,
                                   bool grand = false) {
        if (strip) {
            // The label over its figure, so that the strip keeps to one line where it can.
            auto *cell = new QWidget(m_strip);
            auto *pair = new QVBoxLayout(cell);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(0);
            auto *caption = makeMutedLabel(label, TextSlot::LabelSmall, cell);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pair->addWidget(caption);
            auto *value =
                makeLabel(formatMoney(paise), grand ? TextSlot::TitleMedium : TextSlot::BodyMedium,
                          cell, name);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pair->addWidget(value);
            m_stripCells->addWidget(cell);
            return;
        }
        // A figure too wide to stand beside its label in the narrow column goes under it, whole.
        auto *caption =
            makeLabel(label, grand ? TextSlot::TitleMedium : TextSlot::BodyMedium, m_figures);
        auto *value =
            makeLabel(formatMoney(paise), grand ? TextSlot::TitleLarge : TextSlot::BodyMedium,
                      m_figures, name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *line = new WrappingRow(caption, value, m_figures);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        m_rows->addWidget(line);
    };
    // False when GST does not apply, whatever the switch says, so the subtotal then has its plain
    // caption.
    const bool inclusive = gst && m_state.pricesIncludeGst();
    row(inclusive ? QStringLiteral("Subtotal (incl. GST)") : QStringLiteral("Subtotal"),
        totals.subtotalPaise, QStringLiteral("totalSubtotal"));
    // The discount is held as a positive amount and shown as a deduction: 5000 paise go in as
    // -5000. At zero the row is left out.
    if (totals.discountPaise > 0)
        row(QStringLiteral("Discount"), -totals.discountPaise, QStringLiteral("totalDiscount"));
    // Each charge on its own line, as typed (with GST when prices include it), so the panel
    // adds up to the grand total.
    const std::vector<InvoiceChargeDraft> charges = m_state.collectChargeDrafts();
    // Named by position, totalCharge0, totalCharge1 and so on, since labels may be empty or alike.
    for (std::size_t i = 0; i < charges.size(); ++i) {
        const QString name =
            charges[i].label.isEmpty() ? QStringLiteral("Charge") : charges[i].label;
        row(name, charges[i].amountPaise, QStringLiteral("totalCharge") + QString::number(i));
    }
    if (gst) {
        // Not the subtotal shown above: that one comes from the totals, this one from the priced
        // bill.
        row(QStringLiteral("Taxable value"), bill.subtotalPaise, QStringLiteral("totalTaxable"));
        // A bill between states has the single tax IGST, any other the two halves. With 900 paise
        // of each half, the column shows two rows of 900 and the strip one figure of 1800.
        if (bill.isInterState) {
            row(QStringLiteral("IGST"), bill.igstPaise, QStringLiteral("totalIgst"));
        } else if (strip) {
            // One figure for the two halves, so that the strip keeps to one line.
            row(QStringLiteral("CGST + SGST"), bill.cgstPaise + bill.sgstPaise,
                QStringLiteral("totalCgstSgst"));
        } else {
            row(QStringLiteral("CGST"), bill.cgstPaise, QStringLiteral("totalCgst"));
            row(QStringLiteral("SGST"), bill.sgstPaise, QStringLiteral("totalSgst"));
        }
    }
    // Tested against zero, not for being positive, since rounding can also take the total down.
    if (bill.roundOffPaise != 0)
        row(QStringLiteral("Round off"), bill.roundOffPaise, QStringLiteral("totalRoundOff"));
    if (!strip)
        m_rows->addWidget(makeDivider(Qt::Horizontal, m_figures));
    row(QStringLiteral("Grand total"), bill.grandTotalPaise, QStringLiteral("totalGrand"), true);
    // A note's parent has to be the widget whose layout takes it, so this choice and the one in
    // addNote() go together.
    QWidget *notes = strip ? m_strip : m_figures;
    const auto addNote = [&](QLabel *note) {
        if (strip)
            m_stripCells->addWidget(note);
        else
            m_rows->addWidget(note);
    };
    // The strip shows the tax as a figure of its own already.
    if (gst && inclusive && bill.taxTotalPaise != 0 && !strip) {
        auto *included = makeMutedLabel(
            QStringLiteral("GST ") + formatMoney(bill.taxTotalPaise) + QStringLiteral(" included"),
            TextSlot::BodySmall, notes, QStringLiteral("totalGstIncluded"));
        included->setAlignment(Qt::AlignRight | (strip ? Qt::AlignBottom : Qt::AlignTop));
        addNote(included);
    }
    // Stands outside the GST check, so the note appears on a priced bill whether or not GST
    // applies.
    if (const QString note = m_state.inputTaxNote(); !note.isEmpty()) {
        // In the strip a short mark keeps the figures to one line; it holds the note whole.
        auto *warning =
            makeMutedLabel(strip ? QStringLiteral("⚠ No input tax credit") : note,
                           TextSlot::BodySmall, notes, QStringLiteral("totalInputTaxNote"));
        // In the column the whole note is shown and may run over several lines.
        warning->setWordWrap(!strip);
        if (strip) {
            warning->setToolTip(note);
            warning->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        }
        addNote(warning);
    }
}

} // namespace tarsin

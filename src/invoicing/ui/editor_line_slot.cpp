/*
 * Paints one line of the table as plain text and holds the real widgets below it: the stock
 * warning and the batch and serial pickers. sync reads the line from the state, updates those
 * widgets, stores the values in m_shown and asks for a repaint; paintEvent, the tooltips and the
 * click handling then work from m_shown and the shared look. Clicks are turned into a column by
 * the same cell rectangles that are painted, and leave as signals. While the slot is covered by
 * the edited line it paints just its separator and ignores clicks on its cells.
 */
#include "invoicing/ui/editor_line_slot.h"

#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/line_batch_picker.h"
#include "invoicing/ui/line_serial_picker.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Where the text of a field starts inside its cell (border, padding and the field's own
// margin), so drawn lines and the edited line put their texts in the same place.
constexpr int kPickerIndent = 34;

} // namespace

EditorLineSlot::EditorLineSlot(InvoiceEditorState &state, ProviderContainer &container,
                               const EditorLineLook &look, int row, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_container(container)
    , m_look(look)
    , m_row(row)
    , m_layout(new QVBoxLayout(this))
{
    // The height is held to what the layout asks for, so slots do not stretch to fill spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->setSpacing(4);
    relayout();
    setRow(row);
}

void EditorLineSlot::relayout()
{
    // The top margin keeps the painted cells free of child widgets. On the left 24 + 34 = 58 px
    // set the pickers in, and the bottom keeps at least the 1 px row in which paintEvent draws the
    // separator.
    m_layout->setContentsMargins(kEditorLineMargin + kPickerIndent, m_look.cellsHeight,
                                 kEditorLineMargin, m_layout->isEmpty() ? 1 : 6);
    // With the default widths this is 728 + 150 = 878 px; left-out columns lower it, so relayout
    // has to follow a change of m_look.
    setMinimumWidth(editorLineFixedWidth(m_look.columns) + kEditorItemMinWidth);
    update();
}

bool EditorLineSlot::focusBatch()
{
    // The batch picker is asked first, and the serial picker only if there is no batch picker or
    // it does not take the focus. False means that neither took it.
    return (m_batchPicker && m_batchPicker->takeFocus()) ||
           (m_serialPicker && m_serialPicker->takeFocus());
}

void EditorLineSlot::setRow(int row)
{
    m_row = row;
    const QString prefix = QStringLiteral("line-") + QString::number(row);
    setObjectName(prefix + QStringLiteral("-slot"));
    if (m_stock)
        m_stock->setObjectName(prefix + QStringLiteral("-stock"));
    // The pickers name their fields after the line: they are made again for the new place.
    delete m_batchPicker;
    delete m_serialPicker;
    m_batchPicker = nullptr;
    m_serialPicker = nullptr;
    // An empty m_shown makes syncPickers build the pickers again, even if the new line has the
    // same item.
    m_shown.reset();
    sync();
}

void EditorLineSlot::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    update();
}

void EditorLineSlot::sync()
{
    // A slot may outlive its line for a while; it then keeps its last values instead of reading
    // past the end.
    if (m_row >= int(m_state.lineRows().size()))
        return;
    EditorLineShown now = editorLineShown(m_state, m_row);
    if (m_shown && *m_shown == now)
        return;
    syncStockWarning(now);
    syncPickers(now);
    // Stored last, because syncPickers compares the new item with the one in m_shown.
    m_shown = std::move(now);
    update();
}

void EditorLineSlot::syncPickers(const EditorLineShown &shown)
{
    // Pickers are rebuilt only when another item is picked or after setRow. In between the same
    // widgets stay, so a number being typed in one is not lost.
    if (!m_shown || m_shown->itemId != shown.itemId) {
        delete m_batchPicker;
        delete m_serialPicker;
        m_batchPicker = nullptr;
        m_serialPicker = nullptr;
        // An item may track both; the batch picker then stands above the serial picker.
        if (shown.tracksBatches) {
            m_batchPicker = new LineBatchPicker(m_state, m_container, m_row, this);
            m_layout->addWidget(m_batchPicker);
        }
        if (shown.tracksSerials) {
            m_serialPicker = new LineSerialPicker(m_state, m_container, m_row, this);
            m_layout->addWidget(m_serialPicker);
        }
        // The bottom margin depends on whether the layout is empty, so it is worked out again
        // after widgets come or go.
        relayout();
    }
    if (m_batchPicker)
        m_batchPicker->sync();
    if (m_serialPicker)
        m_serialPicker->sync();
}

void EditorLineSlot::syncStockWarning(const EditorLineShown &shown)
{
    if (shown.stockWarning.isEmpty()) {
        if (m_stock) {
            // Deleting the label also takes it out of the layout, so relayout already sees the
            // layout without it.
            delete m_stock;
            m_stock = nullptr;
            relayout();
        }
        return;
    }
    if (!m_stock) {
        m_stock =
            makeLabel(QString(), TextSlot::BodySmall, this,
                      QStringLiteral("line-") + QString::number(m_row) + QStringLiteral("-stock"));
        QPalette colours = m_stock->palette();
        // A label draws its text in WindowText, so this colours the warning alone.
        colours.setColor(QPalette::WindowText, appStatusColorsOf(palette()).warning);
        m_stock->setPalette(colours);
        // Index 0 puts the warning above the pickers, even when they were there first.
        m_layout->insertWidget(0, m_stock);
        relayout();
    }
    // Set on every call, as the warning can change while the label stays.
    m_stock->setText(QStringLiteral("⚠ ") + shown.stockWarning);
}

std::optional<EditorLineColumn> EditorLineSlot::columnAt(const QPoint &point) const
{
    // Below the cells lie the warning and the pickers, which belong to no column. The margins at
    // both ends give no column either.
    if (point.y() >= m_look.cellsHeight)
        return std::nullopt;
    const auto cells = editorLineCells(m_look.columns, width(), m_look.cellsHeight);
    for (int i = 0; i < kEditorLineColumnCount; ++i) {
        if (cells[std::size_t(i)].contains(point))
            return EditorLineColumn(i);
    }
    return std::nullopt;
}

void EditorLineSlot::mousePressEvent(QMouseEvent *event)
{
    const std::optional<EditorLineColumn> column = columnAt(event->position().toPoint());
    // Passing the press to QWidget leaves it unaccepted, so the parent can still handle it.
    if (!column || m_covered || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (*column == EditorLineColumn::Remove)
        Q_EMIT removeRequested(m_row);
    else
        Q_EMIT activated(m_row, *column);
}

bool EditorLineSlot::itemNameFits() const
{
    const auto cells = editorLineCells(m_look.columns, width(), m_look.cellsHeight);
    // The text has an inset on both sides: the narrowest item column of 150 px leaves 150 - 30 =
    // 120 px for the name. The font must be the one used in paintEvent, or the tooltip would not
    // match what is elided.
    const int room = cells[std::size_t(EditorLineColumn::Item)].width() - 2 * kEditorFieldInset;
    return !m_shown ||
           QFontMetrics(appFont(TextSlot::BodyMedium)).horizontalAdvance(m_shown->itemText) <= room;
}

bool EditorLineSlot::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !m_covered && m_shown) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<EditorLineColumn> column = columnAt(help->pos());
        QString tip;
        // An empty column equals none of these values, so a point outside the cells ends with an
        // empty tip.
        if (column == EditorLineColumn::Remove)
            tip = QStringLiteral("Remove line");
        else if (column == EditorLineColumn::Wholesale && m_shown->wholesale)
            tip = QStringLiteral("Wholesale rate applied");
        else if (column == EditorLineColumn::Item && !itemNameFits())
            tip = m_shown->itemText; // elided in a narrow window
        else if (column == EditorLineColumn::Amount && m_look.columns.taxable == 0)
            tip = editorLineTaxableTip(*m_shown);
        // An empty tip takes away the one still showing from a neighbouring cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void EditorLineSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppTheme &theme = appThemeOf(palette());
    const ColorScheme &scheme = theme.scheme;
    // Drawn before the early return, so the lines stay separated under the edited line too.
    painter.fillRect(QRect(0, height() - 1, width(), 1), scheme.outlineVariant);
    if (m_covered || !m_shown)
        return;
    const EditorLineShown &line = *m_shown;
    const auto cells = editorLineCells(m_look.columns, width(), m_look.cellsHeight);
    const QFont font = appFont(TextSlot::BodyMedium);
    const auto draw = [&](EditorLineColumn column, const QString &text, int inset,
                          Qt::Alignment alignment, const QColor &colour, const QFont &face) {
        // Cutting the inset from both sides serves left and right alignment alike, and the text is
        // elided to the width that remains.
        const QRect cell = cells[std::size_t(column)].adjusted(inset, 0, -inset, 0);
        painter.setFont(face);
        painter.setPen(colour);
        painter.drawText(cell, alignment | Qt::AlignVCenter,
                         QFontMetrics(face).elidedText(text, Qt::ElideRight, cell.width()));
    };
    const auto field = [&](EditorLineColumn column, bool wrong, Qt::Alignment alignment) {
        if (wrong) {
            painter.setPen(scheme.error);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(
                QRectF(cells[std::size_t(column)].adjusted(0, 4, -1, -5)).translated(0.5, 0.5), 6,
                6);
        }
        draw(column, editorLineCellText(line, column), kEditorFieldInset, alignment,
             wrong ? scheme.error : scheme.onSurface, font);
    };

    draw(EditorLineColumn::Number, QString::number(m_row + 1), 0, Qt::AlignLeft,
         scheme.onSurfaceVariant, font);
    // The same hint as in the edited line's item field, in the muted colour, so an empty line
    // looks alike in both.
    if (line.itemText.isEmpty())
        draw(EditorLineColumn::Item, QStringLiteral("Type to search or create an item…"),
             kEditorFieldInset, Qt::AlignLeft, scheme.onSurfaceVariant, font);
    else
        field(EditorLineColumn::Item, false, Qt::AlignLeft);
    field(EditorLineColumn::Quantity, line.quantityWrong, Qt::AlignRight);
    // The larger inset matches the drop-down that the edited line shows for two or more units; a
    // single unit is a plain label there, without inset.
    draw(EditorLineColumn::Unit, line.unit, line.units.size() >= 2 ? kEditorChoiceInset : 0,
         Qt::AlignLeft, scheme.onSurface, font);
    field(EditorLineColumn::Rate, line.rateWrong, Qt::AlignRight);
    // The width is tested too, since a column of 0 would give the pill a width of -4. At 28 px the
    // pill is 24 wide and 16 high, centred in the cell.
    if (line.wholesale && m_look.columns.wholesale > 0) {
        const QRect cell = cells[std::size_t(EditorLineColumn::Wholesale)];
        const QRect pill(cell.left() + 2, cell.center().y() - 8, cell.width() - 4, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.status.warningContainer);
        painter.drawRoundedRect(pill, 6, 6);
        QFont small = font;
        small.setPixelSize(9);
        painter.setFont(small);
        painter.setPen(theme.status.onWarningContainer);
        painter.drawText(pill, Qt::AlignCenter, QStringLiteral("WS"));
    }
    field(EditorLineColumn::Discount, line.discountWrong, Qt::AlignRight);
    draw(EditorLineColumn::Gst, editorLineCellText(line, EditorLineColumn::Gst), kEditorChoiceInset,
         Qt::AlignLeft, scheme.onSurface, font);
    draw(EditorLineColumn::Taxable, editorLineCellText(line, EditorLineColumn::Taxable), 0,
         Qt::AlignRight, scheme.onSurface, font);
    QFont bold = font;
    // The same weight as the amount label in the edited line, so the figure does not change when
    // the line is entered.
    bold.setWeight(QFont::DemiBold);
    draw(EditorLineColumn::Amount, editorLineCellText(line, EditorLineColumn::Amount), 0,
         Qt::AlignRight, scheme.onSurface, bold);
    draw(EditorLineColumn::Remove, QStringLiteral("✕"), 0, Qt::AlignHCenter,
         scheme.onSurfaceVariant, font);
}

} // namespace tarsin

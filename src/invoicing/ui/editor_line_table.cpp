/*
 * Keeps one light drawn slot per line of the bill and lays a single set of fields over the slot
 * being edited. A full sync() runs in a set order: slots are matched to the state's line keys, the
 * columns are fitted to the figures, and only then do the slots and the fields redraw. The slots
 * read the column widths by reference from one shared look, so a new fit is written once and then
 * announced to them. m_slots and m_keys run parallel, entry i of both standing for line i. An
 * event filter on the body, the viewport and the covered slot puts the fields and the heading back
 * in place after moves and resizes.
 */
#include "invoicing/ui/editor_line_table.h"

#include "invoicing/invoice_editor_state.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/ui_helpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace tarsin {

namespace {

// With `end` set the text stands against the right edge of its column, as figures do.
struct Heading
{
    EditorLineColumn column;
    const char *text;
    bool end;
};

constexpr int kHeadingHeight = 28;

// The order here is the order on screen, as the constructor adds the labels one by one from left
// to right. Wholesale and Remove have no text but still need an entry, so that the headings beside
// them stay over their own columns.
constexpr Heading kHeadings[] = {
    {EditorLineColumn::Number, "#", false},       {EditorLineColumn::Item, "Item", false},
    {EditorLineColumn::Quantity, "Qty", true},    {EditorLineColumn::Unit, "Unit", false},
    {EditorLineColumn::Rate, "Rate", true},       {EditorLineColumn::Wholesale, "", false},
    {EditorLineColumn::Discount, "Disc%", true},  {EditorLineColumn::Gst, "GST", true},
    {EditorLineColumn::Taxable, "Taxable", true}, {EditorLineColumn::Amount, "Amount", true},
    {EditorLineColumn::Remove, "", false},
};

} // namespace

// The closing sync() uses m_header, m_scroll, m_body, m_rowsLayout and m_editor without checking
// them, so all of them must be made before it.
EditorLineTable::EditorLineTable(InvoiceEditorState &state, ProviderContainer &container,
                                 EditorLineRowView::QuickAdd quickAdd, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_container(container)
    , m_quickAdd(std::move(quickAdd))
{
    setObjectName(QStringLiteral("editorLineTable"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The heading scrolls sideways with the lines; it lies in a strip of its own so that it
    // stays in view while the lines scroll up and down.
    auto *strip = new QWidget(this);
    strip->setFixedHeight(kHeadingHeight);
    // No layout holds this widget inside the strip: placeHeader() sets its geometry by hand, which
    // lets it slide sideways.
    m_header = new QWidget(strip);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(kEditorLineMargin, 0, kEditorLineMargin, 0);
    headerRow->setSpacing(0);
    for (const Heading &heading : kHeadings) {
        auto *label =
            makeMutedLabel(QString::fromUtf8(heading.text), TextSlot::LabelMedium, m_header);
        label->setAlignment((heading.end ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // Lined up with the text in the lines, so neighbours such as Qty and Unit part.
        label->setIndent(editorColumnInset(heading.column));
        m_headings.emplace_back(heading.column, label);
        const int width = m_look.columns.width(heading.column);
        // A column without a fixed width gets a minimum and stretch 1, so it takes what the fixed
        // columns leave over.
        if (width > 0)
            label->setFixedWidth(width);
        else
            label->setMinimumWidth(kEditorItemMinWidth);
        headerRow->addWidget(label, width > 0 ? 0 : 1);
    }
    outer->addWidget(strip);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the scan field straight into the first line, not to the scroll area.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body = new QWidget(m_scroll);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    bodyLayout->addLayout(m_rowsLayout);
    auto *add = makeButton(QStringLiteral("Add item  (Insert)"), ButtonVariant::Plain, m_body,
                           QStringLiteral("addLineButton"));
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QPushButton::clicked, this, [this] { m_state.addLineRow(true); });
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(kEditorLineMargin, 4, kEditorLineMargin, 4);
    addRow->addWidget(add);
    addRow->addStretch(1);
    bodyLayout->addLayout(addRow);
    bodyLayout->addStretch(1);

    // Made before any drawn line, so that in the focus chain it follows the scan field.
    m_editor = new EditorLineRowView(m_state, m_quickAdd, m_body);
    // Polished first so that the size hint counts the applied style. The drawn cells take their
    // height from this hint, which lets the fields cover a line exactly.
    m_editor->ensurePolished();
    m_look.cellsHeight = m_editor->sizeHint().height();
    connect(m_editor, &EditorLineRowView::moveRequested, this, &EditorLineTable::focusRow);
    // When the fields pass Enter on, the line's batch or serial input has the first claim to the
    // keyboard. Only when focusBatch() finds neither to fill does the state go to the next line or
    // add one.
    connect(m_editor, &EditorLineRowView::enterPassed, this, [this](int row) {
        EditorLineSlot *slot = row < int(m_slots.size()) ? m_slots[std::size_t(row)] : nullptr;
        if (slot && slot->focusBatch()) {
            m_scroll->ensureWidgetVisible(slot->focusWidget(), kEditorLineMargin, 8);
            return;
        }
        m_state.focusNextLineOrAdd(row);
    });

    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll, 1);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &EditorLineTable::placeHeader);
    m_body->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    m_editor->setItemOptions(nullptr);
    connect(&m_state, &InvoiceEditorState::linesChanged, this, &EditorLineTable::syncLines);
    sync();
}

// Walks the old and the new key lists side by side, so that a line that stays keeps its widget and
// the pickers in it. Example: {1, 2, 3} becomes {1, 3, 4}. Slot 1 is kept, slot 2 is dropped at i
// = 1, slot 3 is kept and renumbered to row 1, and key 4 gets a new slot at row 2. If two lines
// ever changed places, one of them would be dropped and built anew.
void EditorLineTable::syncRows()
{
    const std::vector<EditorLineRow> &rows = m_state.lineRows();
    std::vector<std::uint64_t> keys;
    keys.reserve(rows.size());
    for (const EditorLineRow &row : rows)
        keys.push_back(row.key);
    if (keys == m_keys)
        return;
    // Lines keep their order: a drawn line whose key is gone goes, the others move up, new
    // keys get new drawn lines in their place.
    const std::unordered_set<std::uint64_t> live(keys.begin(), keys.end());
    const auto drop = [this](EditorLineSlot *gone) {
        // Deleted later: the change may come from one of its own signals.
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        // Without a name or a parent, the old line can't be found by a search through the table's
        // children while it waits to be deleted.
        gone->setObjectName(QString());
        gone->setParent(nullptr);
        gone->deleteLater();
    };
    std::vector<EditorLineSlot *> placed;
    placed.reserve(keys.size());
    std::size_t old = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        while (old < m_keys.size() && !live.contains(m_keys[old]))
            drop(m_slots[old++]);
        if (old < m_keys.size() && m_keys[old] == keys[i]) {
            EditorLineSlot *kept = m_slots[old++];
            if (kept->row() != int(i))
                kept->setRow(int(i));
            placed.push_back(kept);
            continue;
        }
        auto *slot = new EditorLineSlot(m_state, m_container, m_look, int(i), m_body);
        connect(slot, &EditorLineSlot::activated, this, &EditorLineTable::activate);
        connect(slot, &EditorLineSlot::removeRequested, this,
                [this](int row) { m_state.removeLineRow(row); });
        // Index i fits the layout because the i lines before it are already in place and the gone
        // lines among them have been taken out.
        m_rowsLayout->insertWidget(int(i), slot);
        placed.push_back(slot);
    }
    for (; old < m_keys.size(); ++old)
        drop(m_slots[old]);
    m_slots = std::move(placed);
    m_keys = std::move(keys);
    // The fields stay on their line, or on the line now in its place when it went.
    int current = m_editor->row();
    // The fields follow the widget, not its number: when a line above goes, the covered slot is
    // found one place higher. When the covered slot itself went, the old number is kept and
    // clamped, so removing the last of four lines takes the fields from row 3 to row 2.
    if (m_covered) {
        const auto found = std::find(m_slots.begin(), m_slots.end(), m_covered.data());
        if (found != m_slots.end())
            current = int(found - m_slots.begin());
    }
    moveEditor(std::clamp(current, 0, int(m_slots.size()) - 1));
}

// The old line is uncovered before the new one is covered, and the event filter goes along, so
// that only the covered slot's moves carry the fields with them. A row outside the drawn lines
// changes nothing.
void EditorLineTable::moveEditor(int row)
{
    if (row < 0 || row >= int(m_slots.size()))
        return;
    EditorLineSlot *slot = m_slots[std::size_t(row)];
    if (m_covered != slot) {
        if (m_covered) {
            m_covered->removeEventFilter(this);
            m_covered->setCovered(false);
        }
        m_covered = slot;
        slot->setCovered(true);
        slot->installEventFilter(this);
    }
    // Done even when the slot is the same, since its row number may have changed when lines above
    // it came or went.
    m_editor->setRow(row);
    placeEditor();
}

// Takes the cells' height, not the whole slot's, so the stock warning and the pickers under the
// cells stay in reach. The raise is needed because slots made later are siblings and would be
// stacked above the fields.
void EditorLineTable::placeEditor()
{
    if (!m_covered)
        return;
    m_editor->setGeometry(m_covered->x(), m_covered->y(), m_covered->width(), m_look.cellsHeight);
    m_editor->raise();
    m_editor->show();
}

// The offset is the scroll value negated: scrolled 40 pixels to the right, the heading starts at
// -40. It takes the body's width so that its stretching item column comes out as wide as that of
// the lines.
void EditorLineTable::placeHeader()
{
    m_header->setGeometry(-m_scroll->horizontalScrollBar()->value(), 0, m_body->width(),
                          kHeadingHeight);
}

bool EditorLineTable::eventFilter(QObject *watched, QEvent *event)
{
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (watched == m_covered && moved)
        placeEditor();
    if (watched == m_body && event->type() == QEvent::Resize)
        placeHeader();
    // Which columns are left out depends on the viewport's width, so a resize calls for a new fit
    // even when no figure changed.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        // The line being edited stays in view when the lines get shorter (a window made
        // smaller, the totals' strip under them growing).
        if (m_covered && m_editor->isVisible())
            m_scroll->ensureWidgetVisible(m_covered, 0, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void EditorLineTable::fitColumns()
{
    // Each figure column is as wide as the widest figure any line shows, never narrower than
    // its usual width, so 125000.00 is never cut to 25000.00.
    static constexpr EditorLineColumn kFigures[] = {
        EditorLineColumn::Quantity, EditorLineColumn::Rate, EditorLineColumn::Discount,
        EditorLineColumn::Taxable, EditorLineColumn::Amount};
    EditorLineColumns fitted;
    QFont bold = appFont(TextSlot::BodyMedium);
    bold.setWeight(QFont::DemiBold); // the amount is drawn bold
    const QFontMetrics plain(appFont(TextSlot::BodyMedium));
    const QFontMetrics strong(bold);
    // Leaves at least 6 pixels on each side: a text 60 wide in a column with inset 4 needs 60 + 2
    // * 6 = 72, with inset 10 it needs 80.
    const auto room = [&](EditorLineColumn column, const QString &text) {
        const QFontMetrics &metrics = column == EditorLineColumn::Amount ? strong : plain;
        return metrics.horizontalAdvance(text) + 2 * std::max(editorColumnInset(column), 6);
    };
    bool wholesale = false;
    for (int row = 0; row < int(m_state.lineRows().size()); ++row) {
        // Read from the state rather than from the slots, which sync() redraws only after the fit.
        const EditorLineShown shown = editorLineShown(m_state, row);
        wholesale = wholesale || shown.wholesale;
        for (const EditorLineColumn column : kFigures) {
            int &width = fitted.widthOf(column);
            width = std::max(width, room(column, editorLineCellText(shown, column)));
        }
    }
    if (!m_state.gstApplies())
        fitted.gst = 0;
    else
        fitted.gst = std::max(fitted.gst, m_editor->gstChoiceWidth()); // "Exempt" whole
    // The columns are reduced twice from the same widths: here with no room at all, which gives
    // the least width, and further down with the viewport's real width, which gives the columns to
    // draw.
    EditorLineColumns least = fitted;
    dropEditorLineColumns(least, 0, wholesale);
    const int leastWidth = editorLineFixedWidth(least) + kEditorItemMinWidth +
                           m_scroll->verticalScrollBar()->sizeHint().width();
    // Goes out before m_look is updated, so a directly connected receiver still finds the old
    // columns in place.
    if (leastWidth != m_leastWidth) {
        m_leastWidth = leastWidth;
        Q_EMIT leastWidthChanged();
    }
    // Before the lines scroll sideways they leave out what a clerk can best do without.
    dropEditorLineColumns(fitted, m_scroll->viewport()->width(), wholesale);
    // A resize that changes no column ends here and lays nothing out again.
    if (fitted == m_look.columns)
        return;
    m_look.columns = fitted;
    for (const auto &[column, label] : m_headings) {
        // The item heading keeps its minimum width and stretch from the constructor; a fixed width
        // would stop it from filling the rest.
        if (column == EditorLineColumn::Item)
            continue;
        const int width = fitted.width(column);
        label->setVisible(width > 0);
        label->setFixedWidth(width);
    }
    m_editor->applyColumns(fitted);
    for (EditorLineSlot *slot : m_slots)
        slot->relayout();
    placeEditor();
}

// The full update, for lines that came or went. The state's linesChanged does not lead here but to
// syncLines(), which neither adds slots nor fits columns.
void EditorLineTable::sync()
{
    syncRows();
    fitColumns();
    for (EditorLineSlot *slot : m_slots)
        slot->sync();
    m_editor->sync();
}

void EditorLineTable::setItemOptions(EditorLineRowView::ItemOptions options)
{
    m_itemOptions = std::move(options);
    m_editor->setItemOptions(m_itemOptions);
}

// Redraws just the named lines, and the fields if they lie on one of them. A number without a
// drawn line is skipped.
void EditorLineTable::syncLines(const QList<int> &rows)
{
    // What a change of the items table changes (a line's stock) never widens a column.
    for (const int row : rows) {
        if (row >= 0 && row < int(m_slots.size()))
            m_slots[std::size_t(row)]->sync();
        if (row == m_editor->row())
            m_editor->sync();
    }
}

// The fields move first, so that the focus goes to the right line and the scrolling sees the
// focused field at its new place.
void EditorLineTable::focusRow(int row, EditorLineRowView::Field field)
{
    if (row < 0 || row >= int(m_slots.size()))
        return;
    moveEditor(row);
    m_editor->focusField(field);
    if (QWidget *focused = m_editor->focusWidget())
        m_scroll->ensureWidgetVisible(focused, kEditorLineMargin, 8);
}

void EditorLineTable::activate(int row, EditorLineColumn column)
{
    switch (column) {
    case EditorLineColumn::Quantity:
        focusRow(row, EditorLineRowView::Field::Quantity);
        break;
    case EditorLineColumn::Rate:
        focusRow(row, EditorLineRowView::Field::Rate);
        break;
    case EditorLineColumn::Discount:
        focusRow(row, EditorLineRowView::Field::Discount);
        break;
    // A click on a cell without a case of its own, such as Number or Amount, goes to the item
    // field.
    default:
        focusRow(row, EditorLineRowView::Field::Item);
        break;
    }
}

// Worked out from the state, so it needs no drawn slot; a row outside the bill gives an empty
// text.
QString EditorLineTable::shownText(int row, EditorLineColumn column) const
{
    if (row < 0 || row >= int(m_state.lineRows().size()))
        return {};
    return editorLineCellText(editorLineShown(m_state, row), column);
}

} // namespace tarsin

/*
 * Edits one line of the bill in real fields and is moved from line to line instead of being built
 * for each. Typing and choices go to the state under the current m_row; sync then reads the line
 * back, compares it with m_shown and calls display only on a difference. Since the state is the
 * one source of the texts, the fields can be refilled at any time. The constructor fills in no
 * line texts, so sync or a change of row has to follow it. Focus runs through the fields by Enter
 * and Tab, and leaves the line through the signals enterPassed and moveRequested.
 */
#include "invoicing/ui/editor_line_row_view.h"

#include "invoicing/editor_line_row.h"
#include "invoicing/invoice_editor_state.h"
#include "shared/money_format.h"
#include "shared/ui/searchable_select_field.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>

namespace tarsin {

namespace {

QLineEdit *numberFieldEditorLineRowView(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A hint to on-screen keyboards, not a filter: letters can still be typed, which is why
    // markWrong is needed.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QLabel *figure(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("—"), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    // setText moves the cursor to the end even for an equal text. A typed character comes back
    // from the state through display, so without this test typing in the middle of a number would
    // throw the cursor to its end.
    if (field->text() != text)
        field->setText(text);
}

// Text that cannot be used is marked where it was typed.
void markWrong(QLineEdit *field, bool wrong)
{
    // An unset property reads as false, so a field that was never wrong is not restyled.
    if (field->property("error").toBool() == wrong)
        return;
    field->setProperty("error", wrong);
    // Style rules that depend on a property are not applied again by Qt when the property changes.
    repolish(field);
}

} // namespace

bool looksLikeBarcode(const QString &text)
{
    // Spaces at the ends do not count: " 12345678 " passes with 8 digits, while "1234567" is too
    // short. The comparison below takes the digits 0 to 9 only, not those of other scripts.
    const QString code = text.trimmed();
    if (code.size() < 8 || code.size() > 14)
        return false;
    return std::all_of(code.begin(), code.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

EditorLineRowView::EditorLineRowView(InvoiceEditorState &state, QuickAdd quickAdd, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_quickAdd(std::move(quickAdd))
{
    auto *cells = new QHBoxLayout(this);
    cells->setContentsMargins(kEditorLineMargin, 4, kEditorLineMargin, 4);
    cells->setSpacing(0);

    m_number = makeMutedLabel(QString(), TextSlot::BodyMedium, this);
    cells->addWidget(m_number);

    m_item = new SearchableSelectField(this);
    m_item->setHintText(QStringLiteral("Type to search or create an item…"));
    m_item->setMinimumWidth(kEditorItemMinWidth);
    // The only cell with a stretch factor, so it takes up all the spare width, as in
    // editorLineCells.
    cells->addWidget(m_item, 1);
    // textEdited fires for the user's typing but not for setText, so display can fill the fields
    // without writing back to the state. The lambdas read m_row when they run, so they stay right
    // after setRow.
    connect(m_item->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineItemText(m_row, text); });

    m_quantity = numberFieldEditorLineRowView(this);
    cells->addWidget(m_quantity);
    connect(m_quantity, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineQuantityText(m_row, text); });
    // Enter walks from quantity to rate to discount, and from there leaves the line through
    // enterPassed.
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { focusField(Field::Rate); });

    m_unit = new QComboBox(this);
    // Box and label share one place in the row; syncUnits shows one of them at a time.
    m_unitText = new QLabel(this);
    cells->addWidget(m_unit);
    cells->addWidget(m_unitText);
    // activated comes from the user's choice only, so setCurrentIndex in syncUnits does not switch
    // the unit again.
    connect(m_unit, &QComboBox::activated, this,
            [this](int index) { m_state.switchLineUnit(m_row, m_unit->itemText(index)); });

    m_rate = numberFieldEditorLineRowView(this);
    cells->addWidget(m_rate);
    connect(m_rate, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineRateText(m_row, text); });
    connect(m_rate, &QLineEdit::returnPressed, this, [this] { focusField(Field::Discount); });

    m_wholesale = new QLabel(QStringLiteral("WS"), this);
    m_wholesale->setToolTip(QStringLiteral("Wholesale rate applied"));
    m_wholesale->setAlignment(Qt::AlignCenter);
    m_wholesale->setStyleSheet(QStringLiteral("font-size: 9px; border-radius: 6px; "
                                              "background: palette(alternate-base);"));
    // The badge sits in a holder of fixed width. Hiding the badge alone leaves the holder in
    // place, so the columns after it do not shift.
    m_wholesaleSlot = new QWidget(this);
    auto *slotLayout = new QHBoxLayout(m_wholesaleSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_wholesale);
    cells->addWidget(m_wholesaleSlot);

    m_discount = numberFieldEditorLineRowView(this);
    cells->addWidget(m_discount);
    connect(m_discount, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.setLineDiscountText(m_row, text); });
    connect(m_discount, &QLineEdit::returnPressed, this, [this] { Q_EMIT enterPassed(m_row); });

    m_gst = new QComboBox(this);
    cells->addWidget(m_gst);
    connect(m_gst, &QComboBox::activated, this, [this](int index) {
        m_state.setLineGstRate(m_row, m_gst->itemData(index).toLongLong());
    });

    m_taxable = figure(this);
    m_amount = figure(this);
    QFont bold = m_amount->font();
    bold.setWeight(QFont::DemiBold);
    m_amount->setFont(bold);
    cells->addWidget(m_taxable);
    cells->addWidget(m_amount);

    m_remove = new QToolButton(this);
    m_remove->setText(QStringLiteral("✕"));
    m_remove->setToolTip(QStringLiteral("Remove line"));
    // Kept out of the Tab order, so that the GST box or the discount stays the last stop, as
    // focusNextPrevChild expects.
    m_remove->setFocusPolicy(Qt::NoFocus);
    cells->addWidget(m_remove);
    connect(m_remove, &QToolButton::clicked, this, [this] { m_state.removeLineRow(m_row); });

    applyColumns(EditorLineColumns{});
    nameFields();
}

int EditorLineRowView::gstChoiceWidth() const
{
    const QFontMetrics metrics = m_gst->fontMetrics();
    int text = 0;
    for (const GstRateChoice &choice : gstRateChoices())
        text = std::max(text, metrics.horizontalAdvance(choice.label));
    // Lines may carry rates outside the standard choices; these must fit the box as well.
    for (const EditorLineRow &line : m_state.lineRows())
        text = std::max(text, metrics.horizontalAdvance(bpsPercentText(line.gstRateBps)));
    QStyleOptionComboBox option;
    option.initFrom(m_gst);
    // The style adds the frame and arrow to the bare text size, so the result suits whatever style
    // is in use.
    const QSize widest = m_gst->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                          QSize(text, metrics.height()), m_gst);
    return std::max(widest.width(), m_gst->sizeHint().width());
}

void EditorLineRowView::applyColumns(const EditorLineColumns &columns)
{
    // Read before m_columns is overwritten: the comparison at the end needs the old state.
    const bool taxableShown = m_columns.taxable > 0;
    m_columns = columns;
    // A column left out in a narrow window takes no room.
    m_number->setVisible(columns.number > 0);
    m_wholesaleSlot->setVisible(columns.wholesale > 0);
    m_taxable->setVisible(columns.taxable > 0);
    m_number->setFixedWidth(columns.width(EditorLineColumn::Number));
    m_quantity->setFixedWidth(columns.width(EditorLineColumn::Quantity));
    m_unit->setFixedWidth(columns.width(EditorLineColumn::Unit));
    m_unitText->setFixedWidth(columns.width(EditorLineColumn::Unit));
    m_rate->setFixedWidth(columns.width(EditorLineColumn::Rate));
    m_wholesaleSlot->setFixedWidth(columns.width(EditorLineColumn::Wholesale));
    m_discount->setFixedWidth(columns.width(EditorLineColumn::Discount));
    m_gst->setVisible(columns.gst > 0);
    if (columns.gst > 0)
        m_gst->setFixedWidth(columns.gst);
    m_taxable->setFixedWidth(columns.width(EditorLineColumn::Taxable));
    m_amount->setFixedWidth(columns.width(EditorLineColumn::Amount));
    m_remove->setFixedWidth(columns.width(EditorLineColumn::Remove));
    // The amount's tooltip holds the taxable value only while that column is left out, so it has
    // to be set again when the column comes or goes.
    if (m_shown && taxableShown != (columns.taxable > 0))
        display(*m_shown);
}

void EditorLineRowView::nameFields()
{
    // Object names count from 0 and the visible number from 1: the first line is "line-0" and
    // shows 1.
    const QString prefix = QStringLiteral("line-") + QString::number(m_row);
    setObjectName(prefix);
    m_number->setText(QString::number(m_row + 1));
    m_item->setObjectName(prefix + QStringLiteral("-item"));
    m_item->lineEdit()->setObjectName(prefix + QStringLiteral("-item-text"));
    m_quantity->setObjectName(prefix + QStringLiteral("-qty"));
    m_unit->setObjectName(prefix + QStringLiteral("-unit"));
    m_unitText->setObjectName(prefix + QStringLiteral("-unit-text"));
    m_rate->setObjectName(prefix + QStringLiteral("-rate"));
    m_wholesale->setObjectName(prefix + QStringLiteral("-ws"));
    m_discount->setObjectName(prefix + QStringLiteral("-disc"));
    m_gst->setObjectName(prefix + QStringLiteral("-gst"));
    m_taxable->setObjectName(prefix + QStringLiteral("-taxable"));
    m_amount->setObjectName(prefix + QStringLiteral("-amount"));
    m_remove->setObjectName(prefix + QStringLiteral("-remove"));
}

void EditorLineRowView::setRow(int row)
{
    if (row == m_row)
        return;
    // Comes before m_row changes, so anything it sets off still goes to the line being left.
    m_item->close();
    m_row = row;
    nameFields();
    // Forgetting the last values makes sync display the new line in full, even where both lines
    // look the same.
    m_shown.reset();
    sync();
}

void EditorLineRowView::setItemOptions(const ItemOptions &items)
{
    SelectFieldActions<Item> actions;
    actions.onSelected = [this](const Item &item) { m_state.selectItemForLine(m_row, item); };
    // No options yet: the picker gets an empty list and a notice, and onCreate stays unset.
    if (!items) {
        // Nothing is created from a text typed before the items are there to match it.
        actions.noMatchNotice = [](const QString &) { return QStringLiteral("Loading items…"); };
        m_item->configure(
            makeSelectFieldOptions<Item>(std::make_shared<const std::vector<Item>>(), {}, {}, {}),
            std::move(actions));
        return;
    }
    actions.onCreate = [this](const QString &typed) {
        // An empty std::function throws when called, so a view made without quickAdd does nothing
        // here.
        if (m_quickAdd)
            m_quickAdd(m_row, typed);
    };
    actions.createLabel = [](const QString &typed) -> QString {
        // Digits that look like a scanned code are offered as a barcode to add, other text as the
        // name of a new item. "12345678" gives the first label, "Soap" the second.
        if (looksLikeBarcode(typed))
            return QStringLiteral("Add ") + typed.trimmed() +
                   QStringLiteral(" as an item's barcode…");
        return QStringLiteral("Create item “") + typed.trimmed() + QStringLiteral("”");
    };
    actions.noMatchNotice = [](const QString &typed) -> QString {
        if (!looksLikeBarcode(typed))
            return {};
        return QStringLiteral("No item with barcode ") + typed.trimmed();
    };
    m_item->configure(items, std::move(actions));
}

void EditorLineRowView::sync()
{
    // The line may have been removed since; the fields then keep what they show until setRow moves
    // them.
    if (m_row >= int(m_state.lineRows().size()))
        return;
    EditorLineShown now = editorLineShown(m_state, m_row);
    if (m_shown && *m_shown == now)
        return;
    // display runs before m_shown is replaced, because syncUnits compares the new units with the
    // old ones.
    display(now);
    m_shown = std::move(now);
}

void EditorLineRowView::display(const EditorLineShown &shown)
{
    setTextKeepingCursor(m_item->lineEdit(), shown.itemText);
    setTextKeepingCursor(m_quantity, shown.quantityText);
    setTextKeepingCursor(m_rate, shown.rateText);
    setTextKeepingCursor(m_discount, shown.discountText);
    markWrong(m_quantity, shown.quantityWrong);
    markWrong(m_rate, shown.rateWrong);
    markWrong(m_discount, shown.discountWrong);
    syncUnits(shown);
    syncGstRateCombo(m_gst, shown.gstRateBps);
    m_wholesale->setVisible(shown.wholesale);
    m_taxable->setText(editorLineCellText(shown, EditorLineColumn::Taxable));
    m_amount->setText(editorLineCellText(shown, EditorLineColumn::Amount));
    m_amount->setToolTip(m_columns.taxable > 0 ? QString() : editorLineTaxableTip(shown));
}

void EditorLineRowView::syncUnits(const EditorLineShown &shown)
{
    const bool choice = shown.units.size() >= 2;
    m_unit->setVisible(choice);
    m_unitText->setVisible(!choice);
    m_unitText->setText(shown.unit);
    // Refilled only for a different list, since clearing the box also drops its selection.
    if (!m_shown || m_shown->units != shown.units) {
        m_unit->clear();
        m_unit->addItems(shown.units);
    }
    // A unit missing from the list gives -1, which leaves the box with nothing selected.
    m_unit->setCurrentIndex(int(shown.units.indexOf(shown.unit)));
}

void syncGstRateCombo(QComboBox *combo, std::int64_t bps)
{
    const auto choices = gstRateChoicesWith(bps);
    // Same length and same rates in the same order count as the same list; the loop stops at the
    // first difference.
    bool same = combo->count() == int(choices.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemData(i).toLongLong() == choices[std::size_t(i)].bps;
    if (!same) {
        combo->clear();
        for (const GstRateChoice &choice : choices)
            combo->addItem(choice.label, QVariant::fromValue<qlonglong>(choice.bps));
    }
    // Looked up with the type the entries were stored with, so the values compare as equal
    // numbers.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(bps)));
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
    // The whole text is selected, so typing replaces the old value.
    target->selectAll();
}

bool EditorLineRowView::focusNextPrevChild(bool next)
{
    // The other lines are drawn, not made of fields: Tab goes on to the neighbouring line.
    const QWidget *focused = focusWidget();
    // Where GST is not charged its box is hidden and the discount is the last field.
    const QWidget *last = m_gst->isVisible() ? static_cast<QWidget *>(m_gst) : m_discount;
    // On the last line the test fails and Qt moves the focus on in its usual way. Returning true
    // tells Qt that the move is already dealt with.
    if (next && focused == last && m_row + 1 < int(m_state.lineRows().size())) {
        Q_EMIT moveRequested(m_row + 1, Field::Item);
        return true;
    }
    if (!next && focused == m_item->lineEdit() && m_row > 0) {
        // Field has no value for the GST box, so going backwards lands on the discount of the line
        // above.
        Q_EMIT moveRequested(m_row - 1, Field::Discount);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace tarsin

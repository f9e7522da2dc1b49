/*
 * Shows the additional charges held by InvoiceEditorState as rows of input fields. Typing goes
 * straight into the state by row index, and sync() carries the state back to the widgets. The rows
 * are rebuilt only when the list of charge keys has changed; otherwise the existing fields are
 * updated in place, which keeps the focus and the cursor. m_views and m_keys run parallel to the
 * state's charge rows, so after a change to the state sync() has to run before a row is looked up
 * by index.
 */
#include "invoicing/ui/editor_charges_section.h"

#include "invoicing/editor_line_row.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/editor_line_row_view.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

EditorChargesSection::EditorChargesSection(InvoiceEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("editorChargesSection"));
    // Limits the section's height; further charges are reached by scrolling inside it.
    setMaximumHeight(208);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(makeDivider(Qt::Horizontal, this));
    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(24, 8, 24, 8);
    frame->addLayout(outer, 1);
    outer->addWidget(makeLabel(QStringLiteral("Additional charges"), TextSlot::TitleSmall, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *body = new QWidget(scroll);
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item and keeps the rows at the top; rebuildRows() inserts in
    // front of it.
    m_rows->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    sync();
}

// sync() must come before the focus: it builds the field for the new key and shows the section,
// which is hidden while there are no charges. The last view is taken to be the new charge.
void EditorChargesSection::addCharge()
{
    m_state.addChargeRow();
    sync();
    // Typing goes on in the new charge's description.
    if (!m_views.empty()) {
        const QString name = m_views.back()->objectName() + QStringLiteral("-name");
        if (auto *field = m_views.back()->findChild<QLineEdit *>(name))
            field->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces all rows, since names and handlers carry the row index. After the second of three
// charges is removed, the third has to become charge-1 and write to index 1. The new fields are
// still blank here; sync() fills them right after.
void EditorChargesSection::rebuildRows()
{
    for (QWidget *view : m_views) {
        m_rows->removeWidget(view);
        view->hide();
        view->setParent(nullptr);
        // Deletion is put off to the event loop, because a signal from a widget in this row may
        // still be running. The row is hidden and detached first, so that it is off the screen at
        // once and its name is free for the new row.
        view->deleteLater();
    }
    m_views.clear();
    m_keys.clear();
    for (int i = 0; i < int(m_state.chargeRows().size()); ++i) {
        const QString prefix = QStringLiteral("charge-") + QString::number(i);
        auto *row = new QWidget(this);
        row->setObjectName(prefix);
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(8);
        auto *name = new QLineEdit(row);
        name->setObjectName(prefix + QStringLiteral("-name"));
        name->setPlaceholderText(QStringLiteral("Delivery / Packing / Freight"));
        auto *amount = new QLineEdit(row);
        amount->setObjectName(prefix + QStringLiteral("-amount"));
        amount->setPlaceholderText(QStringLiteral("Amount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setFixedWidth(96);
        auto *gst = new QComboBox(row);
        gst->setObjectName(prefix + QStringLiteral("-gst"));
        gst->setFixedWidth(92);
        auto *sac = new QLineEdit(row);
        sac->setObjectName(prefix + QStringLiteral("-sac"));
        sac->setPlaceholderText(QStringLiteral("SAC (opt.)"));
        sac->setFixedWidth(104);
        auto *remove = new QToolButton(row);
        remove->setObjectName(prefix + QStringLiteral("-remove"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Remove charge"));
        remove->setFixedWidth(40);
        cells->addWidget(name, 3);
        cells->addWidget(amount);
        cells->addWidget(gst);
        cells->addWidget(sac);
        cells->addWidget(remove);
        // textEdited fires for typing only and not for setText(), so the updates made by sync() do
        // not come back as edits. The combo box uses activated for the same reason.
        connect(name, &QLineEdit::textEdited, this,
                [this, i](const QString &t) { m_state.setChargeName(i, t); });
        connect(amount, &QLineEdit::textEdited, this,
                [this, i](const QString &t) { m_state.setChargeAmount(i, t); });
        connect(sac, &QLineEdit::textEdited, this,
                [this, i](const QString &t) { m_state.setChargeSac(i, t); });
        // The rate is read from the item's data and not from its text or position.
        connect(gst, &QComboBox::activated, this, [this, i, gst](int index) {
            m_state.setChargeGstRate(i, gst->itemData(index).toLongLong());
        });
        // Changes the state only; the row leaves the screen at the next sync(), when the keys
        // differ.
        connect(remove, &QToolButton::clicked, this, [this, i] { m_state.removeChargeRow(i); });
        // The last position belongs to the stretch. With no rows the count is 1 and the row goes
        // to 0; the next one finds a count of 2 and goes to 1.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_views.push_back(row);
        m_keys.push_back(m_state.chargeRows()[std::size_t(i)].key);
    }
}

// Can be called after any change, as it compares before it writes. Keys are compared instead of
// the number of rows, so one charge removed and another added is noticed too.
void EditorChargesSection::sync()
{
    std::vector<std::uint64_t> keys;
    for (const EditorChargeRow &charge : m_state.chargeRows())
        keys.push_back(charge.key);
    if (keys != m_keys)
        rebuildRows();
    // Without charges the section takes no room: the lines get the height.
    setVisible(!m_state.chargeRows().empty());
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        const EditorChargeRow &charge = m_state.chargeRows()[i];
        const QString prefix = QStringLiteral("charge-") + QString::number(i);
        const auto set = [&](const QString &suffix, const QString &text) {
            auto *field = m_views[i]->findChild<QLineEdit *>(prefix + suffix);
            // Writing the same text again would move the cursor to the end in the middle of
            // typing, so only a real difference is set.
            if (field->text() != text)
                field->setText(text);
        };
        set(QStringLiteral("-name"), charge.nameText);
        m_views[i]
            ->findChild<QComboBox *>(prefix + QStringLiteral("-gst"))
            ->setVisible(m_state.gstApplies());
        set(QStringLiteral("-amount"), charge.amountText);
        auto *amount = m_views[i]->findChild<QLineEdit *>(prefix + QStringLiteral("-amount"));
        const bool wrong = chargeAmountIsWrong(charge);
        // The style is refreshed only when the mark flips, because a changed property does not
        // restyle a widget by itself.
        if (amount->property("error").toBool() != wrong) {
            amount->setProperty("error", wrong);
            repolish(amount);
        }
        set(QStringLiteral("-sac"), charge.sacText);
        auto *gst = m_views[i]->findChild<QComboBox *>(prefix + QStringLiteral("-gst"));
        syncGstRateCombo(gst, charge.gstRateBps);
    }
}

// An index outside the rows on screen is ignored. The text is selected so that typing replaces the
// old amount.
void EditorChargesSection::focusAmount(int index)
{
    if (index < 0 || index >= int(m_views.size()))
        return;
    auto *amount = m_views[std::size_t(index)]->findChild<QLineEdit *>(
        QStringLiteral("charge-") + QString::number(index) + QStringLiteral("-amount"));
    amount->setFocus(Qt::OtherFocusReason);
    amount->selectAll();
}

} // namespace tarsin

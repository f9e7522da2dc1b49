/*
 * Gives one invoice line its batch, in one of two forms fixed at construction: a typed number with
 * an expiry button, or a drop-down fed by a live list of batches. Edits go to the shared editor
 * state under the row index, and sync() copies the state back into the widgets. In the drop-down
 * form sync() also chooses a batch when the line's own is missing from the list, and posts that
 * choice to the state. The constructor does not call sync(), so its caller has to do so before the
 * widgets show the line.
 */
#include "invoicing/ui/line_batch_picker.h"

#include "invoicing/invoice_editor_state.h"
#include "items/item_providers.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tarsin {

namespace {

// The cast is unchecked. It holds because the constructor takes m_live from the batches provider,
// and only in the drop-down form; with a typed number the pointer stays null.
const LiveValue<std::vector<ItemBatch>> &batchesOf(const LiveValueBase *live)
{
    return *static_cast<const LiveValue<std::vector<ItemBatch>> *>(live);
}

QString batchEntry(const ItemBatch &batch)
{
    QString text = batch.batchNo + QStringLiteral("  ·  ") + formatQuantity(batch.qtyMilli);
    if (batch.expDateUtcMillis)
        text += QStringLiteral(" · exp ") + formatIstDate(*batch.expDateUtcMillis);
    return text;
}

} // namespace

LineBatchPicker::LineBatchPicker(InvoiceEditorState &state, ProviderContainer &container, int row,
                                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_row(row)
{
    const QString prefix = QStringLiteral("line-") + QString::number(row);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row must exist already, as it is not tested here, and in the drop-down form the line
    // must have an item, whose id selects the batches.
    const EditorLineRow &line = state.lineRows()[std::size_t(row)];
    if (batchFieldKindFor(state.mode()) == BatchFieldKind::EnterNumber) {
        layout->addWidget(new QLabel(QStringLiteral("Batch no"), this));
        m_number = new QLineEdit(this);
        m_number->setObjectName(prefix + QStringLiteral("-batch-no"));
        m_number->setFixedWidth(160);
        layout->addWidget(m_number);
        // textEdited fires for the user's typing but not for setText, so sync() can refill the
        // field without sending the text back to the state.
        connect(m_number, &QLineEdit::textEdited, this,
                [this](const QString &text) { m_state.setLineBatchNumberText(m_row, text); });
        m_expiry = makeButton(QStringLiteral("Expiry"), ButtonVariant::Plain, this,
                              prefix + QStringLiteral("-batch-expiry"));
        // The filter sees Enter before the button does and so can move on to the next line after
        // the day is picked; a mouse click comes through clicked and stays on this line.
        m_expiry->installEventFilter(this);
        layout->addWidget(m_expiry);
        connect(m_number, &QLineEdit::returnPressed, this,
                [this] { m_expiry->setFocus(Qt::OtherFocusReason); });
        connect(m_expiry, &QPushButton::clicked, this, [this] { pickExpiry(false); });
    } else {
        m_note = makeMutedLabel(QStringLiteral("Loading batches…"), TextSlot::BodySmall, this,
                                prefix + QStringLiteral("-batch-note"));
        layout->addWidget(m_note);
        m_batches = new QComboBox(this);
        m_batches->setObjectName(prefix + QStringLiteral("-batch"));
        m_batches->setMinimumWidth(260);
        m_batches->setToolTip(QStringLiteral("Batch"));
        layout->addWidget(m_batches);
        // activated is sent for a user's choice alone, so refilling the list in syncPick() writes
        // nothing to the state.
        connect(m_batches, &QComboBox::activated, this, [this](int index) {
            m_state.setLinePickedBatch(m_row, m_batches->itemData(index).toString());
        });
        m_live = &container.read(sellableBatchesProvider(line.item->id));
        connect(m_live, &LiveValueBase::changed, this, &LineBatchPicker::sync);
    }
    layout->addStretch(1);
}

void LineBatchPicker::sync()
{
    // The row index can outlast its line when lines are removed, and then there is nothing left to
    // read.
    if (m_row >= int(m_state.lineRows().size()))
        return;
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    if (m_number) {
        // Setting even the same text would throw the cursor to the end while the user edits in the
        // middle.
        if (m_number->text() != line.batchNumberText)
            m_number->setText(line.batchNumberText);
        m_expiry->setText(line.batchExpiry
                              ? QStringLiteral("Exp ") + formatIstDate(*line.batchExpiry)
                              : QStringLiteral("Expiry"));
        return;
    }
    syncPick();
}

bool LineBatchPicker::takeFocus()
{
    QWidget *field = m_number ? static_cast<QWidget *>(m_number) : m_batches;
    // A drop-down hidden while its batches load, or because there are none, refuses the focus, and
    // the caller learns of it from the result.
    if (!field || field->isHidden())
        return false;
    field->setFocus(Qt::OtherFocusReason);
    if (m_number)
        m_number->selectAll();
    return true;
}

void LineBatchPicker::keyPressEvent(QKeyEvent *event)
{
    // A closed drop-down leaves Enter to its holder.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_batches &&
        m_batches->hasFocus()) {
        event->accept();
        m_state.focusNextLineOrAdd(m_row);
        return;
    }
    QWidget::keyPressEvent(event);
}

void LineBatchPicker::syncPick()
{
    const LiveValue<std::vector<ItemBatch>> &live = batchesOf(m_live);
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    // Loading shows the note alone, an error shows neither note nor list. The line's pick is left
    // as it is, since there is no list to judge it by.
    if (live.isLoading() || live.hasError() || !live.value()) {
        m_note->setVisible(!live.hasError());
        m_note->setText(QStringLiteral("Loading batches…"));
        m_batches->hide();
        return;
    }
    const std::vector<ItemBatch> &batches = *live.value();
    // Starts as the line's own pick and is then corrected. With batches A and B listed, a pick of
    // B stays, while a pick of C or none becomes A; with no batches it is cleared.
    std::optional<QString> wanted = line.pickedBatchUuid;
    if (batches.empty()) {
        m_note->setText(QStringLiteral("No batch stock — sells from the untracked pool."));
        m_note->show();
        m_batches->hide();
        wanted.reset();
    } else {
        m_note->hide();
        m_batches->show();
        const bool known =
            wanted && std::any_of(batches.begin(), batches.end(),
                                  [&](const ItemBatch &b) { return b.uuid == *wanted; });
        if (!known)
            wanted = batches.front().uuid;
        m_batches->clear();
        for (const ItemBatch &batch : batches)
            m_batches->addItem(batchEntry(batch), batch.uuid);
        // Filling the emptied list makes its first entry current, so the wanted one is selected
        // last, by the uuid stored with each entry.
        m_batches->setCurrentIndex(m_batches->findData(*wanted));
    }
    // The test also ends the round: once the state has taken the choice, the next sync() finds
    // both equal and posts nothing. As the timer's context is this picker, the call is dropped if
    // the picker is destroyed first.
    if (wanted != line.pickedBatchUuid) {
        // Not while the table is being drawn: the change rebuilds it.
        QTimer::singleShot(0, this, [this, wanted] { m_state.setLinePickedBatch(m_row, wanted); });
    }
}

bool LineBatchPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the expiry opens the calendar; the day picked ends the line.
    if (watched == m_expiry && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickExpiry(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LineBatchPicker::pickExpiry(bool thenNextLine)
{
    QPointer<LineBatchPicker> self(this);
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    const std::int64_t initial = line.batchExpiry.value_or(nowUtcMillis());
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would be gone with the temporary lambda after the first suspension.
    [](QPointer<LineBatchPicker> picker, std::int64_t start, bool moveOn) -> QCoro::Task<void> {
        const QDate today = istDateTimeFromMillis(nowUtcMillis()).date();
        const DayPickerSetup setup{QStringLiteral("Expiry"),
                                   QString(),
                                   QStringLiteral("batchExpiryCalendar"),
                                   QStringLiteral("Done"),
                                   QString(),
                                   QString(),
                                   QDate(2000, 1, 1),
                                   QDate(today.year() + 20, 1, 1),
                                   360,
                                   false};
        const std::optional<std::int64_t> picked = co_await pickIstDay(picker, setup, start);
        // The picker may be destroyed while the calendar is open, which leaves the QPointer null.
        // Without a picked day the old expiry and the focus stay.
        if (!picker || !picked)
            co_return;
        // Row and state are taken out first, because setting the expiry may rebuild the table and
        // destroy the picker before the focus moves.
        const int row = picker->m_row;
        InvoiceEditorState &state = picker->m_state;
        state.setLineBatchExpiry(row, *picked);
        if (moveOn)
            state.focusNextLineOrAdd(row);
    }(self, initial, thenNextLine);
}

} // namespace tarsin

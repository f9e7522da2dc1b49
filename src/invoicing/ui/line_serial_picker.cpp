/*
 * Collects the serials of one invoice line, either as typed text or as uuids picked in a dialog
 * from a live list; the capture mode read at construction decides which widgets exist. The editor
 * state holds the result under the row index: user input writes to it, and sync() reads it back,
 * compares the count with the units the line needs and marks a mismatch. When picking, sync() also
 * drops picks that are no longer offered, fills an empty pick and posts the corrected list to the
 * state.
 */
#include "invoicing/ui/line_serial_picker.h"

#include "invoicing/editor_drafts.h"
#include "invoicing/invoice_editor_state.h"
#include "items/item_providers.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/ui_helpers.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Only for the picking form, where m_live is set. The sold and the in-stock provider are both read
// as lists of ItemSerial, so one unchecked cast serves the two.
const LiveValue<std::vector<ItemSerial>> &serialsOf(const LiveValueBase *live)
{
    return *static_cast<const LiveValue<std::vector<ItemSerial>> *>(live);
}

// A changed property does not restyle a widget by itself; style rules that depend on it are
// matched again only after the repolish.
void markError(QWidget *widget, bool error)
{
    widget->setProperty("error", error);
    repolish(widget);
}

} // namespace

LineSerialPicker::LineSerialPicker(InvoiceEditorState &state, ProviderContainer &container, int row,
                                   QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_row(row)
{
    const QString prefix = QStringLiteral("line-") + QString::number(row);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const SerialCaptureMode mode = serialCaptureModeFor(state.mode());
    const EditorLineRow &line = state.lineRows()[std::size_t(row)];
    m_count = makeMutedLabel(QString(), TextSlot::BodySmall, this,
                             prefix + QStringLiteral("-serial-count"));
    if (mode == SerialCaptureMode::CaptureNumbers) {
        layout->addWidget(new QLabel(QStringLiteral("Serial numbers (one per unit)"), this));
        m_numbers = new QPlainTextEdit(this);
        m_numbers->setObjectName(prefix + QStringLiteral("-serials"));
        // Tab leaves the field instead of putting a tab character among the serials.
        m_numbers->setTabChangesFocus(true);
        m_numbers->setFixedHeight(m_numbers->fontMetrics().lineSpacing() * 3 + 12);
        m_numbers->installEventFilter(this);
        layout->addWidget(m_numbers);
        // Unlike a line edit's textEdited, textChanged also fires when sync() sets the text; the
        // comparison keeps that echo from going back to the state.
        connect(m_numbers, &QPlainTextEdit::textChanged, this, [this] {
            if (m_state.lineRows()[std::size_t(m_row)].serialNumbersText !=
                m_numbers->toPlainText())
                m_state.setLineSerialNumbersText(m_row, m_numbers->toPlainText());
        });
        layout->addWidget(m_count);
        // The typed form ends here with m_pick and m_live still null, so the other methods test
        // m_numbers to tell the two forms apart.
        return;
    }
    m_pick =
        makeButton(QString(), ButtonVariant::Plain, this, prefix + QStringLiteral("-serial-pick"));
    layout->addWidget(m_pick);
    layout->addWidget(m_count);
    connect(m_pick, &QPushButton::clicked, this, &LineSerialPicker::openPickDialog);
    m_live = mode == SerialCaptureMode::PickSold
                 ? &container.read(soldSerialsProvider(line.item->id))
                 : &container.read(inStockSerialsProvider(line.item->id));
    connect(m_live, &LiveValueBase::changed, this, &LineSerialPicker::sync);
}

bool LineSerialPicker::takeFocus()
{
    if (!m_numbers || m_numbers->isHidden())
        return false;
    m_numbers->setFocus(Qt::OtherFocusReason);
    // The cursor goes behind the serials already there, so that typing adds to them.
    m_numbers->moveCursor(QTextCursor::End);
    return true;
}

// Enter starts the next serial; once every unit has one, or on an empty line, it goes on
// to the next line as Enter does everywhere else on the bill.
bool LineSerialPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_numbers && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter with Ctrl or Meta is passed on, as the editor uses Ctrl+Enter for saving.
        if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
            // Counted from the state, which textChanged keeps level with the field. For 3 units
            // with 2 serials typed, Enter on a filled line breaks the line as usual; with 3 typed
            // it leaves the field.
            const auto captured = std::int64_t(parseSerialNumbers(line.serialNumbersText).size());
            const bool blankLine = m_numbers->textCursor().block().text().trimmed().isEmpty();
            if (captured >= lineSerialUnits(line) || blankLine) {
                m_state.focusNextLineOrAdd(m_row);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LineSerialPicker::sync()
{
    if (m_row >= int(m_state.lineRows().size()))
        return;
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    const std::int64_t units = lineSerialUnits(line);
    if (m_numbers) {
        // setPlainText resets the cursor and the undo history, so it runs only when the state
        // holds another text than the field.
        if (m_numbers->toPlainText() != line.serialNumbersText)
            m_numbers->setPlainText(line.serialNumbersText);
        const auto captured = parseSerialNumbers(line.serialNumbersText).size();
        m_count->setText(QString::number(captured) + QStringLiteral(" of ") +
                         QString::number(units) + QStringLiteral(" captured"));
        // Too many is marked just as too few: 4 serials for 3 units read "4 of 3 captured" as an
        // error.
        markError(m_count, captured != units);
        return;
    }
    const LiveValue<std::vector<ItemSerial>> &live = serialsOf(m_live);
    // Leaving here keeps the line's picks untouched; judged against a list that is not there yet,
    // they would all be dropped.
    if (live.isLoading() || live.hasError() || !live.value()) {
        m_pick->hide();
        m_count->setVisible(!live.hasError());
        m_count->setText(QStringLiteral("Loading serials…"));
        return;
    }
    const std::vector<ItemSerial> serials = offered(*live.value());
    if (serials.empty()) {
        m_pick->hide();
        m_count->show();
        m_count->setText(serialCaptureModeFor(m_state.mode()) == SerialCaptureMode::PickSold
                             ? QStringLiteral("No sold serials to return.")
                             : QStringLiteral("No serial stock — nothing to pick."));
        markError(m_count, true);
    } else {
        m_count->hide();
        m_pick->show();
    }
    // Drop picks that left the list; an empty pick takes the first serials, one per unit.
    QStringList picked;
    // The picks keep their order, and a gap is not filled. With A, B and C picked for 3 units and
    // B gone, A and C stay and the button reads "Serials 2 / 3", marked as an error.
    for (const QString &uuid : line.pickedSerials) {
        if (std::any_of(serials.begin(), serials.end(),
                        [&](const ItemSerial &s) { return s.uuid == uuid; }))
            picked << uuid;
    }
    if (picked.isEmpty()) {
        // A short list ends the loop early: 2 serials for 5 units give 2 picks and leave the
        // mismatch marked.
        for (std::size_t i = 0; i < serials.size() && std::int64_t(i) < units; ++i)
            picked << serials[i].uuid;
    }
    m_pick->setText(QStringLiteral("Serials ") + QString::number(picked.size()) +
                    QStringLiteral(" / ") + QString::number(units));
    markError(m_pick, picked.size() != units);
    // With nothing offered this clears the stored picks. The change is posted, not made in the
    // middle of a sync, and once it is stored the next sync() finds no difference.
    if (picked != line.pickedSerials)
        QTimer::singleShot(0, this,
                           [this, picked] { m_state.setLinePickedSerials(m_row, picked); });
}

void LineSerialPicker::openPickDialog()
{
    const LiveValue<std::vector<ItemSerial>> &live = serialsOf(m_live);
    if (!live.value())
        return;
    const EditorLineRow &line = m_state.lineRows()[std::size_t(m_row)];
    std::vector<ItemSerial> choices = offered(*live.value());
    // The coroutine works on copies taken at the click and kept in its frame, since the lines and
    // the live list may change while the dialog is open.
    [](QPointer<LineSerialPicker> picker, std::vector<ItemSerial> serials, QStringList picked,
       std::int64_t units) -> QCoro::Task<void> {
        const auto value = co_await showResponsiveDialog(picker, [&](QWidget *window) {
            auto *dialog = new AppDialog(QStringLiteral("Pick ") + QString::number(units) +
                                             QStringLiteral(" serial(s)"),
                                         window, 420);
            dialog->setObjectName(QStringLiteral("serialPickDialog"));
            auto *content = new QWidget;
            auto *list = new QVBoxLayout(content);
            // The ticks are shared between the boxes' handlers and the Done handler, which run
            // long after this builder has returned.
            auto chosen = std::make_shared<QStringList>(picked);
            for (const ItemSerial &serial : serials) {
                auto *box = new QCheckBox(serial.serialNo, content);
                box->setChecked(chosen->contains(serial.uuid));
                QObject::connect(box, &QCheckBox::toggled, box,
                                 [chosen, uuid = serial.uuid](bool on) {
                                     // Removing first keeps a uuid from being listed twice, and a
                                     // newly ticked serial goes to the end. The number of ticks is
                                     // not checked here; sync() marks a count that differs from
                                     // the units.
                                     chosen->removeAll(uuid);
                                     if (on)
                                         chosen->append(uuid);
                                 });
                list->addWidget(box);
            }
            dialog->setContent(content, true);
            auto *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain);
            QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
            auto *done = dialog->addAction(QStringLiteral("Done"), ButtonVariant::Filled,
                                           QStringLiteral("serialPickDone"));
            QObject::connect(done, &QPushButton::clicked, dialog,
                             [dialog, chosen] { dialog->finishWith(*chosen); });
            return dialog;
        });
        // The picker may have been destroyed while the dialog was open, so this comes before its
        // members are used.
        if (!picker)
            co_return;
        // Done replaces the whole pick, while closing without a result leaves it and only
        // recalculates the lines. A pick emptied in the dialog does not stay so: the next sync()
        // takes the first serials again.
        if (value)
            picker->m_state.setLinePickedSerials(picker->m_row, value->toStringList());
        else
            picker->m_state.recalculateAllLines();
    }(QPointer<LineSerialPicker>(this), std::move(choices), line.pickedSerials,
                           lineSerialUnits(line));
}

std::vector<ItemSerial> LineSerialPicker::offered(const std::vector<ItemSerial> &listed) const
{
    // The helper gets all the lines along with this row, not this line alone. Both sync() and the
    // dialog come through here, so a serial ticked in the dialog is one that sync() keeps as long
    // as the list and the lines stay the same.
    const bool returns = serialCaptureModeFor(m_state.mode()) == SerialCaptureMode::PickSold;
    return serialsOfferedToLine(m_state.lineRows(), std::size_t(m_row), listed, returns);
}

} // namespace tarsin

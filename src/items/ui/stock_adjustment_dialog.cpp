/*
 * Lets the user add to or reduce the stock of one item and saves that as an adjustment. The input
 * widgets write what is entered into m_state, and updatePreview() reads the resulting stock back
 * from it after a change of direction, quantity or unit. save() asks m_state for a refusal, locks
 * the form, awaits the repository and either closes the dialog with true or unlocks the form and
 * shows what went wrong. The date takes its own path, from pickDate() through setDate(). Each
 * coroutine checks that the widget still exists after its await.
 */
#include "items/ui/stock_adjustment_dialog.h"

#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/location_widgets.h"
#include "items/ui/stock_batch_field.h"
#include "items/ui/stock_serial_picker.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/single_line_text.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Used both to create the button and in setBusy(), so the button and its busy handling work from
// the same text.
const QString kSaveText = QStringLiteral("Save adjustment");

} // namespace

// dialog may be null; the form then has no Cancel and Save buttons, and Enter still saves. The
// callbacks below go through m_state and do not refer to item, which need only live as long as
// this constructor.
StockAdjustmentDialog::StockAdjustmentDialog(ProviderContainer &container, const Item &item,
                                             AppDialog *dialog, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_dialog(dialog)
    , m_state(item)
    , m_quantity(new QLineEdit(this))
    , m_date(new QLineEdit(this))
    , m_preview(makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("newStockValue")))
    , m_warning(new QWidget(this))
{
    setObjectName(QStringLiteral("stockAdjustmentDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        makeLabel(item.name, TextSlot::TitleMedium, this, QStringLiteral("itemName")));
    layout->addWidget(makeMutedLabel(QStringLiteral("Current stock: ") +
                                         formatQuantity(item.currentStockMilli) + QLatin1Char(' ') +
                                         item.unit,
                                     TextSlot::BodyMedium, this, QStringLiteral("currentStock")));

    auto *directions = new QHBoxLayout;
    auto *segments = new SegmentedControl(this, QStringLiteral("adjustDirection"));
    const QColor iconColour = palette().color(QPalette::ButtonText);
    for (const auto &[text, icon, direction] :
         {std::tuple{QStringLiteral("Add"), appIcon(QStringLiteral("plus"), iconColour),
                     StockAdjustmentDirection::add},
          std::tuple{QStringLiteral("Reduce"), minusIcon(iconColour),
                     StockAdjustmentDirection::reduce}}) {
        // The id is the direction as a number, which the picked handler casts back. The object
        // name is built from the text: "Add" gives "directionAdd".
        segments->addSegment(text, int(direction), QStringLiteral("direction") + text)
            ->setIcon(icon);
    }
    // Selected before the handler is connected, so the starting direction does not count as a
    // pick.
    segments->setCurrentId(int(m_state.direction));
    connect(segments, &SegmentedControl::picked, this, [this](int id) {
        m_state.direction = StockAdjustmentDirection(id);
        // The direction changes the projected stock and also decides whether the serial picker is
        // visible.
        updatePreview();
    });
    directions->addWidget(segments);
    directions->addStretch();
    layout->addLayout(directions);

    auto *quantityRow = new QHBoxLayout;
    quantityRow->setSpacing(12);
    m_quantity->setObjectName(QStringLiteral("adjustQuantity"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_quantity, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The raw text is kept; m_state turns it into a quantity when the preview or the save asks
        // for one.
        m_state.quantityText = text;
        updatePreview();
    });
    quantityRow->addWidget(makeFormField(QStringLiteral("Quantity *"), m_quantity, this), 1);
    // The unit is a choice only if the item has a second one. Otherwise a read-only field with the
    // same object name takes its place, and m_state.unit is not written from here.
    if (m_state.hasSecondaryUnit()) {
        auto *unit = new QComboBox(this);
        unit->setObjectName(QStringLiteral("adjustUnit"));
        unit->addItem(item.unit);
        unit->addItem(*item.secondaryUnit);
        // Connected after the entries are in, so the automatic selection of the first one goes
        // unheard and m_state.unit keeps its starting value.
        connect(unit, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            // An empty text means that no entry is selected, and the item's main unit is used.
            m_state.unit = text.isEmpty() ? m_state.item().unit : text;
            updatePreview();
        });
        quantityRow->addWidget(makeFormField(QStringLiteral("Unit"), unit, this), 1);
    } else {
        auto *unit = new QLineEdit(item.unit, this);
        unit->setObjectName(QStringLiteral("adjustUnit"));
        unit->setReadOnly(true);
        quantityRow->addWidget(makeFormField(QStringLiteral("Unit"), unit, this), 1);
    }
    layout->addLayout(quantityRow);

    if (m_state.tracksSerials()) {
        // Created only for items that track serials, so updatePreview() tests the pointer before
        // using it.
        m_serials = new StockSerialPicker(
            container, item.id, [this](const QStringList &uuids) { m_state.serialUuids = uuids; },
            this);
        layout->addWidget(m_serials);
    }

    if (item.trackBatches) {
        layout->addWidget(new StockBatchField(
            container, item.id, m_state.batchUuid,
            [this](const QString &uuid) { m_state.batchUuid = uuid; },
            [this](const QString &uuid) {
                // Unlike the callback above, this one fills in a batch only while none is chosen,
                // so it cannot replace an earlier choice.
                if (!m_state.batchUuid)
                    m_state.batchUuid = uuid;
            },
            this));
    }
    layout->addWidget(new LocationPicker(
        container, m_state.locationUuid,
        [this](const std::optional<QString> &uuid) { m_state.locationUuid = uuid; }, this));

    auto *reason = new QComboBox(this);
    reason->setObjectName(QStringLiteral("adjustReason"));
    for (const StockAdjustmentReason r :
         {StockAdjustmentReason::counted, StockAdjustmentReason::damaged,
          StockAdjustmentReason::expired, StockAdjustmentReason::other}) {
        // The reason travels as item data, so the handler below does not depend on the order of
        // the entries. The first entry is selected before that handler is connected, so a
        // different first entry would need m_state.reason to start with the same value.
        reason->addItem(label(r), static_cast<int>(r));
    }
    connect(reason, &QComboBox::currentIndexChanged, this, [this, reason](int index) {
        // An index below 0 means that no entry is selected; there is no item data to read then.
        m_state.reason = index < 0
                             ? StockAdjustmentReason::counted
                             : static_cast<StockAdjustmentReason>(reason->itemData(index).toInt());
    });
    layout->addWidget(makeFormField(QStringLiteral("Reason"), reason, this));

    auto *note = new QLineEdit(this);
    note->setObjectName(QStringLiteral("adjustNote"));
    keepToOneLine(note, textLimits::oneLineNote);
    connect(note, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state.noteText = text; });
    layout->addWidget(makeFormField(QStringLiteral("Note (optional)"), note, this));

    m_date->setObjectName(QStringLiteral("adjustDate"));
    // The field cannot be typed in, so no date text has to be parsed. A click in it reaches
    // pickDate() through the event filter, and the icon does so through its action.
    m_date->setReadOnly(true);
    QAction *calendar = m_date->addAction(calendarIcon(iconColour), QLineEdit::TrailingPosition);
    connect(calendar, &QAction::triggered, this, [this] { pickDate(); });
    m_date->installEventFilter(this);
    layout->addWidget(makeFormField(QStringLiteral("Date"), m_date, this));

    auto *preview = new QHBoxLayout;
    preview->setSpacing(8);
    preview->addWidget(makeMutedLabel(QStringLiteral("New stock:"), TextSlot::BodyMedium, this));
    preview->addWidget(m_preview);
    preview->addStretch();
    layout->addLayout(preview);

    m_warning->setObjectName(QStringLiteral("negativeStockWarning"));
    auto *warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    const QColor warningColour = appStatusColorsOf(palette()).warning;
    auto *warningIcon = new QLabel(m_warning);
    warningIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    warning->addWidget(warningIcon);
    QLabel *warningText =
        makeLabel(QStringLiteral("This takes stock below zero, which a location never holds: "
                                 "the adjustment will be refused."),
                  TextSlot::BodySmall, m_warning, QStringLiteral("negativeStockText"));
    warningText->setWordWrap(true);
    warningText->setStyleSheet(QStringLiteral("color: ") + cssColor(warningColour));
    warning->addWidget(warningText, 1);
    layout->addWidget(m_warning);

    // The buttons belong to the dialog and are not made without one, which is why setBusy() tests
    // both pointers.
    if (m_dialog) {
        const CancelConfirmActions actions = addCancelConfirmActions(
            m_dialog, QStringLiteral("cancel"), kSaveText, QStringLiteral("saveAdjustment"));
        m_cancel = actions.cancel;
        m_save = actions.confirm;
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    }
    // These come last because they fill widgets made above: setDate() writes the starting date
    // into the field, and updatePreview() decides whether the warning and the serial picker are
    // visible.
    setDate(m_state.date);
    updatePreview();
    m_quantity->setFocus();
}

void StockAdjustmentDialog::setDate(const QDate &date)
{
    m_state.date = date;
    // The text is made from the same milliseconds that save() sends, so the day shown is the day
    // stored.
    m_date->setText(formatIstDate(m_state.dateMillis()));
}

void StockAdjustmentDialog::updatePreview()
{
    const bool negative = m_state.goesNegative();
    // The stock is given in the item's main unit, even if the quantity is being entered in the
    // second one.
    m_preview->setText(formatQuantity(m_state.projectedStockMilli()) + QLatin1Char(' ') +
                       m_state.item().unit);
    const QColor colour =
        negative ? appStatusColorsOf(palette()).warning : palette().color(QPalette::WindowText);
    m_preview->setFont(numericTextStyle(m_preview->font(), palette(), colour, 600).font);
    m_preview->setStyleSheet(QStringLiteral("color: ") + cssColor(colour));
    // Carries the same flag as the colour, so it can be read from outside without comparing
    // colours.
    m_preview->setProperty("goesNegative", negative);
    // The warning only informs; the Save button is not disabled here.
    m_warning->setVisible(negative);
    if (m_serials)
        m_serials->setVisible(m_state.direction == StockAdjustmentDirection::reduce);
}

void StockAdjustmentDialog::setBusy(bool busy)
{
    // The flag is needed besides the disabled buttons, because Enter calls save() without going
    // through a button.
    m_state.busy = busy;
    if (m_cancel)
        m_cancel->setEnabled(!busy);
    if (m_save)
        setButtonBusy(m_save, busy, kSaveText);
}

bool StockAdjustmentDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Handled on release and reported as consumed, so the line edit does not process the same
    // click as well. Other events pass through unchanged.
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease) {
        pickDate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StockAdjustmentDialog::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. Returning without the base
    // call keeps the event from travelling on to the dialog, where it could press a default button
    // as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> StockAdjustmentDialog::save()
{
    if (m_state.busy)
        co_return;
    // Asked before the form is locked, so a refusal leaves it ready for correction.
    if (const auto refusal = m_state.saveRefusal()) {
        showSnack(this, *refusal);
        co_return;
    }
    QPointer<StockAdjustmentDialog> self(this);
    setBusy(true);
    // This refers into the widget. It is read only for the arguments below, before the coroutine
    // suspends; a later use would first need the test of self.
    const StockAdjustmentDialogState &s = m_state;
    try {
        const std::int64_t id =
            co_await m_container.read(stockAdjustmentRepositoryProvider)
                .adjust(s.item(), s.direction, s.quantityMilli(), s.usesSecondaryUnit(), s.reason,
                        s.noteText, s.dateMillis(), s.batchForSave(), s.locationUuid,
                        s.serialUuids);
        // The adjustment has gone through the repository by now; with the widget destroyed there
        // is just nothing left to close or show.
        if (!self)
            co_return;
        // Zero and above count as saved, and a negative id means that the item is gone. On success
        // the form stays busy, so a second save cannot start while the dialog closes.
        if (id >= 0) {
            if (m_dialog)
                m_dialog->finishWith(true);
            co_return;
        }
        // Unlocked before the message, so the user can still cancel or try again.
        setBusy(false);
        showSnack(this, StockAdjustmentDialogState::itemGoneMessage());
    } catch (const std::exception &error) {
        if (self) {
            setBusy(false);
            showStockChangeFailure(this, error, QStringLiteral("Could not adjust stock: "));
        }
    }
}

QCoro::Task<> StockAdjustmentDialog::pickDate()
{
    QPointer<StockAdjustmentDialog> self(this);
    // The setup lives in the coroutine's frame and so stays valid while the picker is open. The
    // first and last day that can be picked come from the state class.
    const DayPickerSetup setup{QStringLiteral("Date"),
                               QStringLiteral("adjustDatePicker"),
                               QStringLiteral("adjustCalendar"),
                               QStringLiteral("OK"),
                               QStringLiteral("ok"),
                               QStringLiteral("cancel"),
                               StockAdjustmentDialogState::firstPickableDate(),
                               StockAdjustmentDialogState::lastPickableDate(),
                               360,
                               true};
    const std::optional<std::int64_t> picked =
        co_await pickIstDay(this, setup, m_state.dateMillis());
    // Closing the picker without a day gives an empty optional, and the date stays as it was. A
    // picked time is first turned into its day in IST, which setDate() then stores and shows.
    if (self && picked)
        setDate(istDateTimeFromMillis(*picked).date());
}

AppDialog *makeStockAdjustmentDialog(ProviderContainer &container, const Item &item,
                                     QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Adjust stock"), window);
    // The dialog is passed twice: once as the one to close after saving, and once as the parent
    // that owns the form.
    dialog->setContent(new StockAdjustmentDialog(container, item, dialog, dialog), true);
    return dialog;
}

QCoro::Task<bool> showStockAdjustmentDialog(QWidget *parent, ProviderContainer &container,
                                            Item item)
{
    // item is this coroutine's own copy and lives until it returns, so capturing it by reference
    // holds for as long as the dialog is awaited. The container belongs to the caller and has to
    // live that long too.
    DialogBuilder build = [&container, &item](QWidget *window) {
        return makeStockAdjustmentDialog(container, item, window);
    };
    const auto result = co_await showResponsiveDialog(parent, std::move(build));
    // True comes from finishWith(true) after a save. A dialog that ends without a result, or with
    // one that converts to false, counts as not saved.
    co_return result && result->toBool();
}

} // namespace tarsin

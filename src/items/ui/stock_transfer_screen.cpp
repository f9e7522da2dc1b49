/*
 * Collects an item, two locations and a quantity into m_form and hands them to the repository as
 * one transfer. Two live lists feed the screen: a change of locations rebuilds the whole form,
 * while a change of items refills only the item slot and leaves the other fields alone. Both paths
 * end in showHint, which keeps the unit label and the on-hand hint in step with the chosen item
 * and source location. submit checks the form, looks the choices up again in the live lists, locks
 * the buttons and awaits the transfer, then closes the dialog or shows the failure.
 */
#include "items/ui/stock_transfer_screen.h"

#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/location_widgets.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Used for the button's first label and again by setBusy, which passes it along at each change of
// the busy state.
const QString kTransfer = QStringLiteral("Transfer");

QComboBox *locationCombo(const QString &objectName, const std::vector<Godown> &godowns,
                         QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setPlaceholderText(QStringLiteral("Choose"));
    for (const Godown &godown : godowns)
        combo->addItem(godown.name, godown.uuid);
    // Index -1 means no selection, which lets the placeholder show and makes the user pick a
    // location deliberately.
    combo->setCurrentIndex(-1);
    return combo;
}

} // namespace

StockTransferScreen::StockTransferScreen(ProviderContainer &container, AppDialog *dialog,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_dialog(dialog)
    , m_godowns(new ProviderWatch<std::vector<Godown>>(container, liveGodownsProvider, this))
    , m_items(new ProviderWatch<std::vector<Item>>(container, transferableItemsProvider, this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("stockTransferScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Without a dialog both button pointers stay unset, which is why setBusy tests them; Return
    // still submits.
    if (m_dialog) {
        const CancelConfirmActions actions = addCancelConfirmActions(
            m_dialog, QStringLiteral("cancel"), kTransfer, QStringLiteral("transfer"));
        m_cancel = actions.cancel;
        m_transfer = actions.confirm;
        connect(m_transfer, &QPushButton::clicked, this, [this] { submit(); });
    }
    connect(m_godowns, &ProviderWatchBase::changed, this, &StockTransferScreen::rebuild);
    connect(m_items, &ProviderWatchBase::changed, this, &StockTransferScreen::rebuildItems);
    rebuild();
}

// Resolves the stored id against the current list at each call, so the pointer is good only until
// that list changes and should not be kept. Null means that nothing is picked, that the list has
// no value, or that the item has left it.
const Item *StockTransferScreen::chosenItem() const
{
    if (!m_form.itemId || !m_items->value())
        return nullptr;
    for (const Item &item : *m_items->value()) {
        if (item.id == *m_form.itemId)
            return &item;
    }
    return nullptr;
}

void StockTransferScreen::rebuild()
{
    clearLayout(m_layout);
    // These pointers belong to the form just cleared. Leaving them null matters on the early
    // returns below: rebuildItems and showHint take a null slot as the sign that no form stands,
    // and do nothing.
    m_itemSlot = nullptr;
    m_itemCombo = nullptr;
    m_quantity = nullptr;
    m_unit = nullptr;
    m_hintSlot = nullptr;
    m_hint = nullptr;
    if (m_godowns->isLoading()) {
        m_layout->addWidget(asyncLoadingView(this));
        return;
    }
    if (m_godowns->hasError()) {
        m_layout->addWidget(asyncErrorView(m_godowns->errorText(), this));
        return;
    }
    // The dereference relies on the loading and error cases having returned above.
    const std::vector<Godown> &godowns = *m_godowns->value();

    m_layout->addWidget(makeLabel(QStringLiteral("Item"), TextSlot::LabelMedium, this));
    m_itemSlot = new QVBoxLayout;
    m_layout->addLayout(m_itemSlot);

    auto *places = new QHBoxLayout;
    QComboBox *from = locationCombo(QStringLiteral("transferFrom"), godowns, this);
    places->addWidget(makeFormField(QStringLiteral("From"), from, this), 1);
    QLabel *arrow = makeLabel(QStringLiteral("\u2192"), TextSlot::TitleMedium, this);
    places->addWidget(arrow, 0, Qt::AlignBottom);
    QComboBox *to = locationCombo(QStringLiteral("transferTo"), godowns, this);
    places->addWidget(makeFormField(QStringLiteral("To"), to, this), 1);
    m_layout->addLayout(places);
    const auto uuidAt = [](QComboBox *combo, int index) -> std::optional<QString> {
        if (index < 0)
            return std::nullopt;
        return combo->itemData(index).toString();
    };
    // The hint concerns the source location, so this handler refreshes it while the one for the
    // destination only stores its uuid.
    connect(from, &QComboBox::currentIndexChanged, this, [this, from, uuidAt](int index) {
        m_form.fromUuid = uuidAt(from, index);
        showHint();
    });
    connect(to, &QComboBox::currentIndexChanged, this,
            [this, to, uuidAt](int index) { m_form.toUuid = uuidAt(to, index); });

    m_layout->addWidget(makeLabel(QStringLiteral("Quantity *"), TextSlot::LabelMedium, this));
    auto *quantityRow = new QHBoxLayout;
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("transferQuantity"));
    m_quantity->setAccessibleName(QStringLiteral("Quantity *"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_quantity, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_form.quantityText = text; });
    quantityRow->addWidget(m_quantity, 1);
    m_unit = makeMutedLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("transferUnit"));
    quantityRow->addWidget(m_unit);
    m_layout->addLayout(quantityRow);
    m_hintSlot = new QVBoxLayout;
    m_layout->addLayout(m_hintSlot);
    m_layout->addStretch();
    // Fills the item slot created above, and must come last because it can reach showHint, which
    // uses m_unit and m_hintSlot.
    rebuildItems();
}

void StockTransferScreen::rebuildItems()
{
    // The items may change while the locations are still loading or have failed; rebuild calls
    // this again once the form exists.
    if (!m_itemSlot)
        return;
    clearLayout(m_itemSlot);
    m_itemCombo = nullptr;
    if (m_items->isLoading()) {
        auto *bar = new BusyIndicator(16, this);
        m_itemSlot->addWidget(bar);
        return;
    }
    if (m_items->hasError()) {
        m_itemSlot->addWidget(
            makeLabel(QStringLiteral("Error: ") + m_items->errorText(), TextSlot::BodySmall, this));
        return;
    }
    m_itemCombo = new QComboBox(this);
    m_itemCombo->setObjectName(QStringLiteral("transferItem"));
    m_itemCombo->setAccessibleName(QStringLiteral("Item"));
    m_itemCombo->setPlaceholderText(QStringLiteral("Choose an item"));
    for (const Item &item : *m_items->value())
        m_itemCombo->addItem(item.name, QVariant::fromValue(static_cast<qlonglong>(item.id)));
    // Restores the pick by id, since rows can move between lists: item 7 is selected again
    // wherever it now stands. If it is gone, findData gives -1 and the placeholder shows. The
    // signal is connected only afterwards, so this restoring step does not alter m_form.
    m_itemCombo->setCurrentIndex(
        m_form.itemId ? m_itemCombo->findData(static_cast<qlonglong>(*m_form.itemId)) : -1);
    connect(m_itemCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            m_form.itemId.reset();
        else
            m_form.itemId = m_itemCombo->itemData(index).toLongLong();
        showHint();
    });
    m_itemSlot->addWidget(m_itemCombo);
    showHint();
}

void StockTransferScreen::showHint()
{
    if (!m_hintSlot)
        return;
    const Item *item = chosenItem();
    if (m_unit)
        m_unit->setText(item ? item->unit : QString());
    // The hint is tagged with the id of its item. Moving from item 7 to item 9 finds tag 7,
    // removes the hint and builds a new one; changing only the source location for item 7 keeps
    // the widget and calls setLocation. With no item the hint is removed and none replaces it.
    if (m_hint && (!item || m_hint->property("itemId").toLongLong() != item->id)) {
        clearLayout(m_hintSlot);
        m_hint = nullptr;
    }
    if (!item)
        return;
    if (!m_hint) {
        m_hint = new OnHandHint(m_container, *item, m_form.fromUuid, this);
        m_hint->setProperty("itemId", static_cast<qlonglong>(item->id));
        m_hintSlot->addWidget(m_hint);
    } else {
        m_hint->setLocation(m_form.fromUuid);
    }
}

void StockTransferScreen::setBusy(bool busy)
{
    // The flag is needed besides the disabled button, because Return calls submit without going
    // through the button.
    m_busy = busy;
    if (m_cancel)
        m_cancel->setEnabled(!busy);
    if (m_transfer)
        setButtonBusy(m_transfer, busy, kTransfer);
}

void StockTransferScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> StockTransferScreen::submit()
{
    if (m_busy)
        co_return;
    // Has to come before the loop below, which dereferences both location uuids and so depends on
    // refusal() stopping a form that lacks one.
    if (const auto refusal = m_form.refusal()) {
        showSnack(this, *refusal);
        co_return;
    }
    // The form holds only ids, and the lists are live, so an item or location may have gone since
    // it was picked. A failed lookup ends here, before anything is marked busy.
    const Item *item = chosenItem();
    const Godown *from = nullptr;
    const Godown *to = nullptr;
    for (const Godown &godown : *m_godowns->value()) {
        if (godown.uuid == *m_form.fromUuid)
            from = &godown;
        if (godown.uuid == *m_form.toUuid)
            to = &godown;
    }
    if (!item || !from || !to) {
        showSnack(this, QStringLiteral("Pick both a from and a to location."));
        co_return;
    }
    // The screen can be destroyed while the transfer is awaited. After the co_await, members are
    // touched only if this pointer is still set.
    QPointer<StockTransferScreen> self(this);
    setBusy(true);
    try {
        co_await m_container.read(godownRepositoryProvider)
            .transfer(*from, *item, m_form.quantityMilli(), *to);
        if (self && m_dialog)
            m_dialog->finishWith(true);
        co_return;
    } catch (const std::exception &error) {
        // An exception from the transfer surfaces at the co_await. Clearing the busy state lets
        // the user correct the form and try again with the entries intact.
        if (self) {
            setBusy(false);
            showStockChangeFailure(this, error, QStringLiteral("Could not transfer: "));
        }
    }
}

AppDialog *makeStockTransferDialog(ProviderContainer &container, QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Transfer stock"), window);
    dialog->setContent(new StockTransferScreen(container, dialog, dialog), true);
    return dialog;
}

QCoro::Task<bool> showStockTransferDialog(QWidget *parent, ProviderContainer &container)
{
    DialogBuilder build = [&container](QWidget *window) {
        return makeStockTransferDialog(container, window);
    };
    // A dialog closed without a result counts as no transfer, the same as an explicit false; only
    // finishWith(true) in submit yields true.
    const auto result = co_await showResponsiveDialog(parent, std::move(build));
    co_return result && result->toBool();
}

} // namespace tarsin

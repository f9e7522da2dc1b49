/*
 * Builds the form for adding or editing an item and carries its input through to the database.
 * Widgets write what the user enters into m_state, and the refresh methods set labels, choices and
 * enabled states back from it, so m_state, not the widgets, is what save() reads. Saving runs in a
 * fixed order: the item row first, then custom field values, then the photo, because the later
 * steps need the saved row's id and uuid. The dialog functions at the end wrap the editor and hand
 * back the saved item, or nothing when the dialog ends without one.
 */
#include "items/ui/item_editor.h"

#include "items/item_custom_fields_repository.h"
#include "items/item_errors.h"
#include "items/item_image_picker.h"
#include "items/item_image_store.h"
#include "items/item_providers.h"
#include "items/ui/category_picker.h"
#include "items/ui/item_image_picker_provider.h"
#include "items/ui/items_ui_pieces.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// These values are the segment ids of m_kind; the picked handler compares against kService to set
// m_state.isService.
enum KindItemEditor { kGoods = 0, kService = 1 };

// Used both when the confirm button is made and each time refresh() resets its busy state, so the
// two places agree on the wording.
QString primaryText(const ItemEditorState &state)
{
    return state.isNew() ? QStringLiteral("Add item") : QStringLiteral("Save");
}

// The stored photo of the edited item, when its file is the item's own.
std::optional<QString> storedPhoto(ProviderContainer &container, const ItemEditorState &state)
{
    // A new item has no row yet, and an existing one may have no image path; both count as having
    // no stored photo.
    if (!state.item() || !state.item()->imagePath)
        return std::nullopt;
    return container.read(itemImageStoreProvider)
        .fileFor(state.item()->uuid, state.item()->imagePath);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here. So
// m_state must be declared before m_name and m_category, which read it, and m_barcodeRow,
// m_tracking and m_customArea before the widgets and layout built on them.
ItemEditor::ItemEditor(ProviderContainer &container, std::optional<Item> item,
                       std::optional<QString> initialName, AppDialog *dialog, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_dialog(dialog)
    , m_state(std::move(item), std::move(initialName))
    , m_defs(new ProviderWatch<std::vector<ItemCustomFieldDef>>(container, liveFieldDefsProvider,
                                                                this))
    , m_name(new QLineEdit(m_state.name, this))
    , m_kind(new SegmentedControl(this, QStringLiteral("itemKind")))
    , m_unit(new QComboBox(this))
    , m_secondary(new QComboBox(this))
    , m_conversionHelp(makeMutedLabel(QString(), TextSlot::BodySmall, this,
                                      QStringLiteral("itemConversionHelp")))
    , m_gst(new QComboBox(this))
    , m_photo(new QLabel(this))
    , m_pickPhoto(makeButton(QString(), ButtonVariant::Outlined, this, QStringLiteral("pickPhoto")))
    , m_removePhoto(makeButton(QStringLiteral("Remove"), ButtonVariant::Plain, this,
                               QStringLiteral("removePhoto")))
    , m_category(new CategoryPicker(
          container, m_state.categoryUuid,
          [this](const std::optional<QString> &uuid) { m_state.categoryUuid = uuid; }, this))
    , m_barcodeRow(new QWidget(this))
    , m_generate(makeButton(QStringLiteral("Generate"), ButtonVariant::Outlined, m_barcodeRow,
                            QStringLiteral("generateBarcode")))
    , m_tracking(new QWidget(this))
    , m_trackBatches(new QCheckBox(QStringLiteral("Track batches"), m_tracking))
    , m_trackSerials(new QCheckBox(QStringLiteral("Track serials / IMEI"), m_tracking))
    , m_customArea(new QWidget(this))
    , m_customLayout(new QVBoxLayout(m_customArea))
{
    setObjectName(QStringLiteral("itemEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Puts two fields side by side at equal width. With a null right side a stretch takes the
    // other half, so a lone field such as Cess stays as wide as those above and below it.
    const auto row = [this, layout](QWidget *left, QWidget *right) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(left, 1);
        if (right)
            line->addWidget(right, 1);
        else
            line->addStretch(1);
        layout->addLayout(line);
    };

    m_name->setObjectName(QStringLiteral("itemName"));
    capitaliseWhileTyping(m_name, false);
    keepToOneLine(m_name, 200);
    // Unlike the boxes made by addLine(), the name also calls refresh(), so that canSave() is
    // asked again after every edit and the confirm button follows.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.name = text;
        refresh();
    });
    layout->addWidget(makeFormField(QStringLiteral("Item name *"), m_name, this));

    m_kind->addSegment(QStringLiteral("Goods"), kGoods, QStringLiteral("kindGoods"));
    m_kind->addSegment(QStringLiteral("Service"), kService, QStringLiteral("kindService"));
    // Selected before the handler is connected, so this first selection cannot run refresh() while
    // m_hsnLabel and m_lowStock are still to be created.
    m_kind->setCurrentId(m_state.isService ? kService : kGoods);
    connect(m_kind, &SegmentedControl::picked, this, [this](int id) {
        m_state.isService = id == kService;
        refresh();
    });
    layout->addWidget(m_kind);

    QLineEdit *hsn =
        addLine(QStringLiteral("itemHsn"), m_state.hsnCode, &ItemEditorState::hsnCode, false);
    // Keeps hold of the field's label, because refresh() switches it between HSN and SAC when the
    // kind changes.
    QWidget *hsnField = makeFormField(QStringLiteral("HSN code"), hsn, this, &m_hsnLabel);
    m_unit->setObjectName(QStringLiteral("itemUnit"));
    // QComboBox::activated fires on a user's choice only, not when code sets the index. That lets
    // refreshUnits() refill this same box without calling itself again.
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        m_state.unit = index < 0 ? QStringLiteral("pcs") : m_unit->itemText(index);
        refreshUnits();
    });
    row(hsnField, makeFormField(QStringLiteral("Unit"), m_unit, this));

    m_secondary->setObjectName(QStringLiteral("itemSecondaryUnit"));
    connect(m_secondary, &QComboBox::activated, this, [this](int index) {
        // The "none" entry carries an invalid QVariant, which becomes an empty optional here. Real
        // units carry their own text as data.
        const QVariant chosen = m_secondary->itemData(index);
        m_state.secondaryUnit =
            chosen.isValid() ? std::optional(chosen.toString()) : std::optional<QString>();
        refreshUnits();
    });
    m_conversion =
        addLine(QStringLiteral("itemConversion"), m_state.conversion, &ItemEditorState::conversion);
    auto *conversionField = new QWidget(this);
    auto *conversionColumn = new QVBoxLayout(conversionField);
    conversionColumn->setContentsMargins(0, 0, 0, 0);
    conversionColumn->setSpacing(2);
    conversionColumn->addWidget(makeFormField(QStringLiteral("Conversion"), m_conversion, this));
    conversionColumn->addWidget(m_conversionHelp);
    row(makeFormField(QStringLiteral("Secondary unit (optional)"), m_secondary, this),
        conversionField);

    m_gst->setObjectName(QStringLiteral("itemGst"));
    for (const auto &[label, bps] : m_state.gstEntries())
        m_gst->addItem(label, QVariant::fromValue(bps));
    // The rate is wrapped in a QVariant the same way as the entries above, so findData() compares
    // like with like. A rate that is not among the entries gives -1 and leaves the box without a
    // selection.
    m_gst->setCurrentIndex(m_gst->findData(QVariant::fromValue(m_state.taxRateBps)));
    connect(m_gst, &QComboBox::activated, this, [this](int index) {
        m_state.taxRateBps = index < 0 ? 0 : m_gst->itemData(index).toLongLong();
    });
    QLineEdit *sale =
        addLine(QStringLiteral("itemSalePrice"), m_state.salePrice, &ItemEditorState::salePrice);
    sale->setPlaceholderText(QStringLiteral("₹ "));
    row(makeFormField(QStringLiteral("GST"), m_gst, this),
        makeFormField(QStringLiteral("Sale price"), sale, this));

    QLineEdit *cess = addLine(QStringLiteral("itemCess"), m_state.cess, &ItemEditorState::cess);
    cess->setPlaceholderText(QStringLiteral("%"));
    cess->setToolTip(QStringLiteral("Compensation cess (leave blank if none)"));
    row(makeFormField(QStringLiteral("Cess"), cess, this), nullptr);

    QLineEdit *purchase = addLine(QStringLiteral("itemPurchasePrice"), m_state.purchasePrice,
                                  &ItemEditorState::purchasePrice);
    purchase->setPlaceholderText(QStringLiteral("₹ "));
    m_lowStock =
        addLine(QStringLiteral("itemLowStock"), m_state.lowStock, &ItemEditorState::lowStock);
    m_lowStock->setToolTip(QStringLiteral("Warn at / below"));
    row(makeFormField(QStringLiteral("Purchase price"), purchase, this),
        makeFormField(QStringLiteral("Low-stock alert"), m_lowStock, this));

    QLineEdit *wholesale = addLine(QStringLiteral("itemWholesalePrice"), m_state.wholesalePrice,
                                   &ItemEditorState::wholesalePrice);
    wholesale->setToolTip(QStringLiteral("Bulk/batch rate"));
    QLineEdit *minQty = addLine(QStringLiteral("itemWholesaleMinQty"), m_state.wholesaleMinQty,
                                &ItemEditorState::wholesaleMinQty);
    minQty->setToolTip(QStringLiteral("Threshold for bulk rate"));
    row(makeFormField(QStringLiteral("Wholesale price"), wholesale, this),
        makeFormField(QStringLiteral("Min. wholesale qty"), minQty, this));

    auto *photoRow = new QHBoxLayout;
    photoRow->setSpacing(12);
    m_photo->setObjectName(QStringLiteral("itemPhoto"));
    m_photo->setFixedSize(64, 64);
    m_photo->setAlignment(Qt::AlignCenter);
    photoRow->addWidget(m_photo);
    photoRow->addWidget(m_pickPhoto);
    photoRow->addWidget(m_removePhoto);
    photoRow->addStretch();
    connect(m_pickPhoto, &QPushButton::clicked, this, [this] { pickPhoto(); });
    connect(m_removePhoto, &QPushButton::clicked, this, [this] { removePhoto(); });
    layout->addLayout(photoRow);

    layout->addWidget(m_category);

    auto *barcodeLine = new QHBoxLayout(m_barcodeRow);
    barcodeLine->setContentsMargins(0, 0, 0, 0);
    barcodeLine->setSpacing(8);
    m_barcode =
        addLine(QStringLiteral("itemBarcode"), m_state.barcode, &ItemEditorState::barcode, false);
    // addLine() makes its boxes children of the editor. This one belongs to the barcode row, which
    // refresh() hides as a whole for a service.
    m_barcode->setParent(m_barcodeRow);
    m_barcode->setToolTip(QStringLiteral("Scan with a reader or generate one."));
    barcodeLine->addWidget(makeFormField(QStringLiteral("Barcode"), m_barcode, m_barcodeRow), 1);
    barcodeLine->addWidget(m_generate, 0, Qt::AlignBottom);
    connect(m_generate, &QPushButton::clicked, this, [this] { generateBarcode(); });
    layout->addWidget(m_barcodeRow);

    auto *tracking = new QVBoxLayout(m_tracking);
    tracking->setContentsMargins(0, 0, 0, 0);
    m_trackBatches->setObjectName(QStringLiteral("trackBatches"));
    m_trackBatches->setChecked(m_state.trackBatches);
    m_trackBatches->setToolTip(QStringLiteral("Batch no, expiry & per-batch stock (FEFO on sale)"));
    m_trackSerials->setObjectName(QStringLiteral("trackSerials"));
    m_trackSerials->setChecked(m_state.trackSerials);
    m_trackSerials->setToolTip(QStringLiteral("One serial number per unit (electronics / mobile)"));
    connect(m_trackBatches, &QCheckBox::toggled, this,
            [this](bool on) { m_state.trackBatches = on; });
    connect(m_trackSerials, &QCheckBox::toggled, this,
            [this](bool on) { m_state.trackSerials = on; });
    tracking->addWidget(m_trackBatches);
    tracking->addWidget(m_trackSerials);
    layout->addWidget(m_tracking);

    m_customArea->setObjectName(QStringLiteral("customFieldsArea"));
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_customArea);
    // Field definitions may arrive after the form is built or change while it is open; either way
    // the custom area is built again.
    connect(m_defs, &ProviderWatchBase::changed, this, [this] { rebuildCustomFields(); });

    // Opening stock is asked for only when the item is created. For an existing item the row is
    // never made, which is why refresh() tests m_openingRow before using it.
    if (m_state.isNew()) {
        QLineEdit *opening = addLine(QStringLiteral("itemOpeningStock"), m_state.openingStock,
                                     &ItemEditorState::openingStock);
        opening->setToolTip(QStringLiteral("Leave blank if unknown."));
        m_openingRow = makeFormField(QStringLiteral("Opening stock"), opening, this);
        layout->addWidget(m_openingRow);
    }
    layout->addStretch();

    // Without a dialog there are no buttons, and save() is then reached through the Enter key
    // alone.
    if (m_dialog) {
        const CancelConfirmActions actions = addCancelConfirmActions(
            m_dialog, QStringLiteral("cancel"), primaryText(m_state), QStringLiteral("saveItem"));
        m_cancel = actions.cancel;
        m_primary = actions.confirm;
        connect(m_primary, &QPushButton::clicked, this, [this] { save(); });
    }
    // These calls touch widgets from all over the form, so they have to wait until every one of
    // them exists.
    refreshUnits();
    refreshPhoto();
    rebuildCustomFields();
    refresh();
    // Tab follows the form as it reads, not the order the widgets were made in.
    QList<QWidget *> order = {
        m_name,      hsn,           m_unit,    m_secondary, m_conversion,   m_gst,
        sale,        cess,          purchase,  m_lowStock,  wholesale,      minQty,
        m_pickPhoto, m_removePhoto, m_barcode, m_generate,  m_trackBatches, m_trackSerials};
    // The opening stock box is local to the block above, so it is looked up by object name. For an
    // existing item nothing is found and the chain ends at the serials checkbox.
    if (auto *opening = findChild<QLineEdit *>(QStringLiteral("itemOpeningStock")))
        order.append(opening);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    m_name->setFocus();
}

// Makes a text box tied to one string member of the state. The member pointer tells the shared
// handler where to store each edit, so a call needs no handler of its own. The starting text is
// set before connecting and does not write back. The decimal flag only hints at a numeric
// on-screen keyboard; it does not stop letters from being typed.
QLineEdit *ItemEditor::addLine(const QString &objectName, const QString &text,
                               QString ItemEditorState::*field, bool decimal)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(objectName);
    if (decimal)
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    keepToOneLine(edit, 64);
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString &typed) { m_state.*field = typed; });
    return edit;
}

// Brings the form in line with the kind and the saving flag. Fields that do not apply to a service
// are hidden or disabled but not cleared, so switching from Goods to Service and back brings the
// typed barcode back.
void ItemEditor::refresh()
{
    const bool goods = !m_state.isService;
    m_hsnLabel->setText(goods ? QStringLiteral("HSN code") : QStringLiteral("SAC code"));
    m_lowStock->setEnabled(goods);
    m_barcodeRow->setVisible(goods);
    m_tracking->setVisible(goods);
    if (m_openingRow)
        m_openingRow->setVisible(goods);
    m_generate->setEnabled(!m_state.saving);
    m_pickPhoto->setEnabled(!m_state.saving);
    m_removePhoto->setEnabled(!m_state.saving);
    if (m_cancel)
        m_cancel->setEnabled(!m_state.saving);
    if (m_primary) {
        // The busy look is set first and the enabled state last, so that canSave() has the final
        // word on whether the button can be pressed.
        setButtonBusy(m_primary, m_state.saving, primaryText(m_state));
        m_primary->setEnabled(m_state.canSave());
    }
}

// Refills both unit lists from the state and selects the current choices again. It runs after
// either unit changes, since the choices and the help text all come from the state. Signals are
// blocked because clearing and refilling moves the current index several times, and none of those
// moves is a user's choice.
void ItemEditor::refreshUnits()
{
    {
        const QSignalBlocker blockUnit(m_unit);
        m_unit->clear();
        m_unit->addItems(m_state.unitEntries());
        m_unit->setCurrentIndex(m_unit->findText(m_state.unit));
    }
    {
        const QSignalBlocker blockSecondary(m_secondary);
        m_secondary->clear();
        // Kept at index 0, which is the index chosen below when the state has no secondary unit.
        m_secondary->addItem(QStringLiteral("\u2014 none \u2014"), QVariant());
        for (const QString &unit : m_state.secondaryUnitEntries())
            m_secondary->addItem(unit, unit);
        // A secondary unit equal to the unit shows no current choice; the save says why.
        m_secondary->setCurrentIndex(
            m_state.secondaryUnit ? m_secondary->findData(*m_state.secondaryUnit) : 0);
    }
    // Without a secondary unit there is nothing to convert to. The box is only disabled, so a
    // typed factor is still there if a unit is chosen again.
    m_conversion->setEnabled(m_state.secondaryUnit.has_value());
    m_conversionHelp->setText(m_state.conversionHelp());
}

// The draft decides what to show from the stored photo and whatever was picked or removed since
// the form opened, so the preview can differ from what is saved.
void ItemEditor::refreshPhoto()
{
    const std::optional<QString> shown =
        m_state.photo.shownPhoto(storedPhoto(m_container, m_state));
    QPixmap pixmap;
    if (shown) {
        QImageReader reader(*shown);
        reader.setScaledSize(QSize(64, 64));
        pixmap = QPixmap::fromImage(reader.read());
    }
    // A null pixmap means either no photo or a file that could not be read. Both show the
    // placeholder icon, but the buttons go by the path, so an unreadable photo can still be
    // changed or removed.
    if (pixmap.isNull()) {
        m_photo->setPixmap(
            appIcon(QStringLiteral("inventory"), palette().color(QPalette::Mid)).pixmap(28, 28));
    } else {
        m_photo->setPixmap(pixmap);
    }
    m_photo->setProperty("hasPhoto", shown.has_value());
    m_pickPhoto->setText(shown ? QStringLiteral("Change") : QStringLiteral("Add photo"));
    m_removePhoto->setVisible(shown.has_value());
}

// Recreates one text box per field definition. It runs at construction, when the definitions
// change and once the stored values are in. Typed text survives because each box is filled from
// m_state.customFields, not from the box it replaces.
void ItemEditor::rebuildCustomFields()
{
    clearLayout(m_customLayout);
    const std::vector<ItemCustomFieldDef> *defs = m_defs->value();
    // A null list means the definitions are not available yet. It is treated like an empty one,
    // and a later change signal brings the area back.
    if (!defs || defs->empty()) {
        m_customArea->hide();
        return;
    }
    std::vector<QString> uuids;
    for (const ItemCustomFieldDef &def : *defs)
        uuids.push_back(def.uuid);
    // The state is matched to the current definitions before any box reads its value from it.
    m_state.syncCustomFields(uuids);
    m_customLayout->addWidget(makeDivider(Qt::Horizontal, m_customArea));
    for (const ItemCustomFieldDef &def : *defs) {
        auto *edit = new QLineEdit(m_state.customFields.value(def.uuid), m_customArea);
        edit->setObjectName(QStringLiteral("customField:") + def.name);
        keepToOneLine(edit, 200);
        if (def.fieldType == ItemCustomFieldsRepository::kNumber)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The uuid is captured by value, since the definition it comes from belongs to a list that
        // may be replaced while the box is alive.
        connect(edit, &QLineEdit::textChanged, this, [this, uuid = def.uuid](const QString &text) {
            m_state.customFields.insert(uuid, text);
        });
        m_customLayout->addWidget(makeFormField(def.name, edit, m_customArea));
    }
    m_customArea->show();
    if (!m_state.isNew() && !m_valuesLoaded) {
        // Set before the load starts, because loadCustomFieldValues() ends by calling this method
        // again. Without the flag each load would set off another one.
        m_valuesLoaded = true;
        loadCustomFieldValues();
    }
}

// Fetches the stored values of an existing item, merges them into the state and rebuilds the boxes
// to show them. It needs m_state.item(), so it is started only when the item is not new.
QCoro::Task<> ItemEditor::loadCustomFieldValues()
{
    QPointer<ItemEditor> self(this);
    const auto values = co_await featureUi::outcomeOf(
        m_container.read(itemCustomFieldsRepositoryProvider).valuesOfItem(m_state.item()->id));
    // The form may be closed during the wait. The QPointer is then null, and no member may be
    // touched after that.
    if (!self || !values.value)
        co_return;
    QMap<QString, QString> stored;
    for (const ItemCustomFieldValue &value : *values.value)
        stored.insert(value.fieldUuid, value.value);
    std::vector<QString> uuids(m_state.customFields.keyBegin(), m_state.customFields.keyEnd());
    m_state.syncCustomFields(uuids, stored);
    rebuildCustomFields();
}

void ItemEditor::keyPressEvent(QKeyEvent *event)
{
    // A line edit passes Enter on to its parent, so pressing it in a text box ends up here.
    // Returning without the base call leaves the event accepted, and it does not travel on to the
    // dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ItemEditor::setSaving(bool saving)
{
    m_state.saving = saving;
    refresh();
}

void ItemEditor::setBarcode(const QString &code)
{
    m_state.barcode = code;
    m_barcode->setText(code);
}

// Setting the text is enough: the handler from addLine() copies the code into m_state.barcode,
// just as if it had been typed or scanned.
QCoro::Task<> ItemEditor::generateBarcode()
{
    QPointer<ItemEditor> self(this);
    const QString code = co_await m_container.read(itemRepositoryProvider).generateUniqueBarcode();
    if (self)
        m_barcode->setText(code);
}

QCoro::Task<> ItemEditor::pickPhoto()
{
    QPointer<ItemEditor> self(this);
    const std::optional<QString> path =
        co_await m_container.read(itemImagePickerProvider).pickImage();
    // No path means that nothing was picked, and the current photo stays as it is.
    if (!self || !path)
        co_return;
    // The draft may turn a file down, and its reason is then shown. The preview is not redrawn in
    // that case.
    if (const auto refusal = m_state.photo.pick(*path)) {
        showSnack(this, *refusal);
        co_return;
    }
    refreshPhoto();
}

// Changes only the draft and the preview. The stored file and the row's image path are left alone
// until save(), so cancelling the dialog keeps the photo.
void ItemEditor::removePhoto()
{
    m_state.photo.remove();
    refreshPhoto();
}

// Checks the input, asks about a unit change if needed, then writes the row, the custom values and
// the photo in turn. An error in the first two steps keeps the form open with its input. An error
// in the photo step is reported, but the dialog still finishes with the item.
QCoro::Task<> ItemEditor::save()
{
    if (!m_state.canSave())
        co_return;
    // canSave() above stops quietly, while a refusal comes with a message for the user.
    if (const auto refusal = m_state.saveRefusal()) {
        showSnack(this, *refusal);
        co_return;
    }
    QPointer<ItemEditor> self(this);
    // Asked before setSaving(true), so answering no leaves the form as it was with nothing to
    // switch back. If stock is held as 10 in "pcs" and the unit becomes "box", the stored figure
    // then reads as 10 box.
    if (m_state.changesStockedUnit()) {
        const featureUi::ConfirmPrompt prompt{
            QStringLiteral("Change the base unit?"),
            QStringLiteral("This item has stock recorded in \u201c") + m_state.item()->unit +
                QStringLiteral("\u201d. Changing the unit to \u201c") + m_state.unit +
                QStringLiteral("\u201d won\u2019t convert the stored quantity \u2014 it will "
                               "simply be read as ") +
                m_state.unit + QStringLiteral(". Adjust stock afterwards if needed."),
            QStringLiteral("Cancel"), QStringLiteral("Change unit")};
        const bool yes = co_await featureUi::confirmPrompt(this, prompt);
        if (!self || !yes)
            co_return;
    }
    setSaving(true);
    QWidget *messenger = window();
    const ItemFields fields = m_state.fields();
    ItemRepository &items = m_container.read(itemRepositoryProvider);
    // Declared outside the try block because the later steps use its id and uuid and the dialog
    // returns it.
    Item saved;
    try {
        if (m_state.isNew()) {
            saved = co_await items.createItem(fields);
        } else {
            saved = co_await items.updateItem(m_state.item()->id, fields);
        }
    } catch (const UserFacingError &error) {
        if (self) {
            setSaving(false);
            showSnack(this, error.message());
        }
        co_return;
    } catch (const std::exception &error) {
        if (self) {
            setSaving(false);
            showSnack(this, QStringLiteral("Could not save item: ") + failureMessage(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    // Copies are taken because the loop waits between values, and an edit made in a custom field
    // meanwhile inserts into m_state.customFields, the map it would otherwise be walking.
    const QMap<QString, QString> custom = m_state.customFields;
    const ItemPhotoDraft photo = m_state.photo;
    try {
        ItemCustomFieldsRepository &values = m_container.read(itemCustomFieldsRepositoryProvider);
        for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
            // A blank field of a new item has nothing to remove.
            if (m_state.isNew() && it.value().trimmed().isEmpty())
                continue;
            // For an existing item blank values are passed on too, so that emptying a field
            // reaches the repository.
            co_await values.setValue(it.key(), saved.id, it.value());
        }
    } catch (const std::exception &error) {
        if (self) {
            setSaving(false);
            showSnack(this, QStringLiteral("Could not save item: ") + failureMessage(error));
        }
        co_return;
    }
    // The keep step means the photo was not touched, and neither the files nor the row's image
    // path are written.
    if (photo.saveStep() != ItemPhotoDraft::SaveStep::keep) {
        try {
            const ItemImageStore &store = m_container.read(itemImageStoreProvider);
            // The row moves to the new file before the old one goes (and lets go of a removed
            // one before it goes), so a kill between the steps leaves a photo the row names.
            if (photo.saveStep() == ItemPhotoDraft::SaveStep::attach) {
                const QString stored = store.attach(saved.uuid, *photo.pickedPath());
                // The returned row replaces the earlier one, so the item handed to the caller
                // already names the new image.
                saved = co_await items.setImagePath(saved.id, stored);
                store.removeOtherImages(saved.uuid, stored);
            } else {
                saved = co_await items.setImagePath(saved.id, std::nullopt);
                store.removeImages(saved.uuid);
            }
        } catch (const std::exception &error) {
            if (messenger)
                showSnack(messenger,
                          QStringLiteral("Item saved, but its image could not be attached: ") +
                              failureMessage(error));
        }
    }
    // The item travels as a QVariant, which the dialog functions below turn back into an Item.
    if (self && m_dialog)
        m_dialog->finishWith(QVariant::fromValue(saved));
}

AppDialog *makeItemEditorDialog(ProviderContainer &container, std::optional<Item> item,
                                std::optional<QString> initialName, QWidget *window)
{
    // Worked out before item is moved into the editor, after which it can no longer be relied on.
    const bool isNew = !item.has_value();
    auto *dialog =
        new AppDialog(isNew ? QStringLiteral("Add item") : QStringLiteral("Edit item"), window);
    dialog->setObjectName(QStringLiteral("itemEditorDialog"));
    dialog->setContent(
        new ItemEditor(container, std::move(item), std::move(initialName), dialog, dialog), true);
    return dialog;
}

namespace {

// Shared by the quick-add and edit dialogs. The builder holds references to this coroutine's
// parameters, which live in its frame until the awaited dialog is done. It copies them into the
// editor instead of moving them, so calling it again would give the same form.
QCoro::Task<std::optional<Item>> showEditor(QWidget *parent, ProviderContainer &container,
                                            std::optional<Item> item,
                                            std::optional<QString> initialName)
{
    DialogBuilder build = [&container, &item, &initialName](QWidget *window) {
        return makeItemEditorDialog(container, item, initialName, window);
    };
    const auto result = co_await showResponsiveDialog(parent, std::move(build));
    // A dialog that ended without a result, or with something other than an Item, counts as
    // nothing saved.
    if (!result || !result->canConvert<Item>())
        co_return std::nullopt;
    co_return result->value<Item>();
}

} // namespace

QCoro::Task<std::optional<Item>> showQuickAddItemDialog(QWidget *parent,
                                                        ProviderContainer &container,
                                                        std::optional<QString> initialName)
{
    co_return co_await showEditor(parent, container, std::nullopt, std::move(initialName));
}

// Opens an empty form with the barcode already filled in. The editor's constructor takes no
// barcode, so the builder finds the editor inside the finished dialog and sets it there. The
// barcode is taken by value so that the builder's reference to it stays valid through the wait.
QCoro::Task<std::optional<Item>>
showAddItemWithBarcodeDialog(QWidget *parent, ProviderContainer &container, QString barcode)
{
    DialogBuilder build = [&container, &barcode](QWidget *window) {
        AppDialog *dialog = makeItemEditorDialog(container, std::nullopt, std::nullopt, window);
        if (auto *editor = dialog->findChild<ItemEditor *>())
            editor->setBarcode(barcode);
        return dialog;
    };
    const auto result = co_await showResponsiveDialog(parent, std::move(build));
    if (!result || !result->canConvert<Item>())
        co_return std::nullopt;
    co_return result->value<Item>();
}

QCoro::Task<std::optional<Item>> showItemEditorDialog(QWidget *parent, ProviderContainer &container,
                                                      Item item)
{
    co_return co_await showEditor(parent, container, std::move(item), std::nullopt);
}

} // namespace tarsin

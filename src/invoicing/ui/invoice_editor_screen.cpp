/*
 * Builds the bill editor and keeps its widgets in step with an InvoiceEditorState, which holds the
 * bill while the widgets only display it. Edits go from a widget to a setter on the state, the
 * state emits changed, and sync copies the state back into the widgets. Profile, item and party
 * lists arrive from the provider container and are pushed in as they load. Loading, saving,
 * closing and the dialogs are coroutines, so each checks after a wait that the screen still exists
 * before touching it. The constructor must create the widgets before it binds providers and
 * shortcuts, because both use them.
 */
#include "invoicing/ui/invoice_editor_screen.h"

#include "company/company_providers.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/database_file_steps.h"
#include "invoicing/editor_catalogue.h"
#include "invoicing/editor_drafts.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/barcode_scan_field.h"
#include "invoicing/ui/editor_charges_section.h"
#include "invoicing/ui/editor_line_cells.h"
#include "invoicing/ui/editor_line_row_view.h"
#include "invoicing/ui/editor_line_table.h"
#include "invoicing/ui/editor_totals_panel.h"
#include "items/item_providers.h"
#include "items/item_repository.h"
#include "items/ui/item_editor.h"
#include "parties/party_providers.h"
#include "parties/party_state_code.h"
#include "parties/ui/party_editor_dialog.h"
#include "passcode/ui/passcode_guard_ui.h"
#include "safety/restore_staging.h"
#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/searchable_select_field.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"
#include "shared/ui/yielding_label.h"
#include "shared/user_facing_error.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

namespace {

// Tells pickDate which date a chip edits. ExtraDate has no fixed meaning: the header trait of the
// document decides whether it is the bill date, the valid-until date or the delivery date.
enum DateField { DocumentDate, ExtraDate };

// A header field as wide as the design asks, narrower only when the bar runs out of room.
class HeaderField final : public QLineEdit
{
public:
    HeaderField(int width, QWidget *parent)
        : QLineEdit(parent)
        , m_width(width)
    {
        // Preferred lets the layout shrink the field below its size hint down to minimumSizeHint;
        // the stretch in the header bar takes the spare width, so the field does not grow past the
        // design width there.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_width, QLineEdit::sizeHint().height()}; }
    QSize minimumSizeHint() const override
    {
        // The 120 floor is capped by the asked width, so the minimum can never exceed the hint: a
        // 240 wide field may shrink to 120, while one asked to be 100 wide would stay at 100.
        return {std::min(m_width, 120), QLineEdit::minimumSizeHint().height()};
    }

private:
    int m_width;
};

// The label is not drawn beside the field; it appears only as the tooltip and the accessible name,
// while the hint is the placeholder. The parent owns the returned field.
QLineEdit *headerField(QWidget *parent, const QString &name, const QString &label,
                       const QString &hint, int width)
{
    auto *field = new HeaderField(width, parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setToolTip(label);
    field->setAccessibleName(label);
    return field;
}

} // namespace

// The state is created in the initialiser list because the builders called below already read its
// title, side and traits. The container is kept by reference and must outlive the screen. The
// state and the widgets are children of the screen and go with it.
InvoiceEditorScreen::InvoiceEditorScreen(ProviderContainer &container, InvoiceEditorMode mode,
                                         std::optional<std::int64_t> purchaseId,
                                         std::optional<std::int64_t> documentId,
                                         EditorNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new InvoiceEditorState(mode, purchaseId, documentId, this))
    , m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("invoiceEditor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto *loading = new QLabel(QStringLiteral("Loading…"), m_pages);
    loading->setObjectName(QStringLiteral("editorLoading"));
    loading->setAlignment(Qt::AlignCenter);
    // The loading label must be added first: sync selects pages by number, 0 for this label and 1
    // for the content.
    m_pages->addWidget(loading);

    auto *content = new QWidget(m_pages);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headerBar = buildHeader();
    column->addWidget(m_headerBar);
    column->addWidget(makeDivider(Qt::Horizontal, content));
    // The party row spans the window, so that in a narrow one it still keeps to one line.
    m_partySection = buildPartySection();
    column->addWidget(m_partySection);
    column->addWidget(makeDivider(Qt::Horizontal, content));
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    // Both layouts are kept so that arrange can move the totals between them, beside the lines or
    // under them.
    m_bodyRow = body;
    m_linesColumn = left;
    m_scan = new BarcodeScanField([this](const QString &code) { m_state->handleBarcodeScan(code); },
                                  content);
    m_scan->setMaximumWidth(480);
    auto *toolbar = new QHBoxLayout;
    m_toolbar = toolbar;
    toolbar->setContentsMargins(24, 6, 24, 6);
    toolbar->setSpacing(12);
    toolbar->addWidget(m_scan, 3);
    toolbar->addStretch(1);
    left->addLayout(toolbar);
    left->addWidget(makeDivider(Qt::Horizontal, content));
    // The table calls back with a row and the text typed there when an item is to be created, and
    // quickAddItem puts the new item on that same row.
    m_lines = new EditorLineTable(
        *m_state, m_container, [this](int row, const QString &typed) { quickAddItem(row, typed); },
        content);
    left->addWidget(m_lines, 1);
    // Longer figures can widen the lines with no resize of the window, so the choice of where the
    // totals go is made again with the current width.
    connect(m_lines, &EditorLineTable::leastWidthChanged, this, [this] { arrange(width()); });
    // Made after the lines, so that Tab goes from the scan field into the first line.
    auto *addCharge = makeButton(QStringLiteral("Add charge"), ButtonVariant::Plain, content,
                                 QStringLiteral("addChargeButton"));
    m_addCharge = addCharge;
    addCharge->setToolTip(QStringLiteral("Freight, packing, delivery — taxed like a line."));
    toolbar->addWidget(addCharge);
    m_charges = new EditorChargesSection(*m_state, content);
    connect(addCharge, &QPushButton::clicked, m_charges, &EditorChargesSection::addCharge);
    left->addWidget(m_charges);
    body->addLayout(left, 1);
    m_totalsDivider = makeDivider(Qt::Vertical, content);
    body->addWidget(m_totalsDivider);
    m_totals = new EditorTotalsPanel(*m_state, content);
    m_totals->setStripToggleHost(toolbar);
    body->addWidget(m_totals);
    // This divider starts hidden and in no layout. arrange puts it above the totals when they go
    // under the lines, and takes it out again when they return to the side.
    m_stripDivider = makeDivider(Qt::Horizontal, content);
    m_stripDivider->hide();
    column->addLayout(body, 1);
    column->addWidget(makeDivider(Qt::Horizontal, content));
    m_actionBar = buildActionBar();
    column->addWidget(m_actionBar);
    m_pages->addWidget(content);

    // This is the main way the widgets learn of a change: whatever alters the state need not
    // update a widget itself.
    connect(m_state, &InvoiceEditorState::changed, this, &InvoiceEditorScreen::sync);
    // A staged restore throws away whatever is saved before the restart: the editor shows the
    // bill and lets nothing be typed (the window's banner says why).
    connect(&RestoreStaging::instance(), &RestoreStaging::changed, this,
            &InvoiceEditorScreen::sync);
    connect(m_state, &InvoiceEditorState::snackRequested, this,
            [this](const QString &message, int) { showSnack(this, message); });
    // The target and row are copied into the timer's callback. With the screen as the timer's
    // context, a request still pending when the screen is destroyed is dropped.
    connect(m_state, &InvoiceEditorState::focusRequested, this,
            [this](EditorFocusTarget target, int row) {
                // After the next frame: the row being focused may only now be built.
                QTimer::singleShot(0, this, [this, target, row] { focusTarget(int(target), row); });
            });
    // Binding comes after the widgets exist, since the first push of items and parties goes
    // straight to the line table and the party picker, and bindShortcuts looks at m_cash to decide
    // whether F5 and F6 apply.
    bindProviders();
    bindShortcuts();
    // Called once by hand so that the chips, which are created without text, and the page choice
    // are right before any signal arrives.
    sync();
    // Both branches wait for the event loop, so the constructor has returned before a load starts
    // or the cursor is placed. When a record is loading, load places the cursor itself at its end.
    if (m_state->isLoading())
        QTimer::singleShot(0, this, [this] { load(); });
    else
        QTimer::singleShot(0, this, [this] { m_party->lineEdit()->setFocus(); });
}

InvoiceEditorScreen::~InvoiceEditorScreen() = default;

// The header trait decides which optional fields exist. Pointers such as m_against, m_advance and
// m_extraDate are set only in their own case, so code that uses them elsewhere tests for null
// first.
QWidget *InvoiceEditorScreen::buildHeader()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("editorHeaderBar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 12, 0);
    row->setSpacing(12);
    m_title = makeLabel(m_state->title(), TextSlot::TitleLarge, bar, QStringLiteral("editorTitle"));
    row->addWidget(m_title);
    row->addSpacing(4);
    // The note gives way first in a narrow window.
    auto *note = new YieldingLabel(QStringLiteral("No. auto-assigned on save"), bar);
    note->setFont(appFont(TextSlot::BodySmall));
    note->setProperty("role", QStringLiteral("muted"));
    row->addWidget(note, 0);
    // The object name also carries the choice of date: the click handler compares it with
    // "documentDateChip" and treats any other name as the extra date, so renaming that chip means
    // changing the comparison too. The name is copied because the handler outlives this call. The
    // text stays empty until sync fills it in.
    const auto dateChip = [&](const QString &name) {
        auto *chip = makeButton(QString(), ButtonVariant::Outlined, bar, name);
        connect(chip, &QPushButton::clicked, this, [this, name] {
            pickDate(name == QLatin1String("documentDateChip") ? DocumentDate : ExtraDate);
        });
        return chip;
    };
    switch (m_state->traits().header) {
    case EditorHeaderFields::AgainstInvoice:
        m_against = headerField(bar, QStringLiteral("againstInvoiceField"),
                                QStringLiteral("Against invoice (optional)"),
                                QStringLiteral("e.g. INV2025-26/0042"), 240);
        // The header fields use textEdited, which fires only for typing by the user. The setText
        // calls in sync therefore do not come back to the state as edits, which textChanged would
        // cause.
        connect(m_against, &QLineEdit::textEdited, m_state,
                &InvoiceEditorState::setAgainstInvoiceText);
        row->addWidget(m_against);
        break;
    case EditorHeaderFields::SupplierBill:
        m_supplierBill = headerField(bar, QStringLiteral("supplierBillField"),
                                     QStringLiteral("Supplier bill no."),
                                     QStringLiteral("vendor's bill number"), 200);
        connect(m_supplierBill, &QLineEdit::textEdited, m_state,
                &InvoiceEditorState::setSupplierBillNumberText);
        row->addWidget(m_supplierBill);
        m_extraDate = dateChip(QStringLiteral("billDateChip"));
        row->addWidget(m_extraDate);
        break;
    case EditorHeaderFields::ValidUntil:
        m_extraDate = dateChip(QStringLiteral("validUntilChip"));
        row->addWidget(m_extraDate);
        break;
    case EditorHeaderFields::VehicleAndTransport:
        m_vehicle = headerField(bar, QStringLiteral("vehicleField"), QStringLiteral("Vehicle no."),
                                QStringLiteral("e.g. TN01AB1234"), 180);
        m_transport = headerField(bar, QStringLiteral("transportField"),
                                  QStringLiteral("Transport / LR note"),
                                  QStringLiteral("Transport details"), 220);
        connect(m_vehicle, &QLineEdit::textEdited, m_state,
                &InvoiceEditorState::setVehicleNumberText);
        connect(m_transport, &QLineEdit::textEdited, m_state,
                &InvoiceEditorState::setTransportNoteText);
        row->addWidget(m_vehicle);
        row->addWidget(m_transport);
        break;
    case EditorHeaderFields::DeliveryByAndAdvance:
        m_extraDate = dateChip(QStringLiteral("deliveryByChip"));
        row->addWidget(m_extraDate);
        m_advance = headerField(bar, QStringLiteral("advanceField"), QStringLiteral("Advance (₹)"),
                                QStringLiteral("noted only"), 150);
        // The hint only steers on-screen keyboards and rejects nothing. Text that is not a usable
        // advance still reaches the state, and sync marks the field through advanceProblem.
        m_advance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(m_advance, &QLineEdit::textEdited, m_state, &InvoiceEditorState::setAdvanceText);
        row->addWidget(m_advance);
        break;
    case EditorHeaderFields::None:
        break;
    }
    // The stretch separates the document's own fields on the left from the date chip and close
    // button on the right, and absorbs the spare width of the bar.
    row->addStretch(1);
    m_documentDate = dateChip(QStringLiteral("documentDateChip"));
    row->addWidget(m_documentDate);
    auto *close =
        makeButton(QStringLiteral("✕"), ButtonVariant::Plain, bar, QStringLiteral("editorClose"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    // Without focus the button stays out of the Tab order, and clicking it leaves the cursor where
    // it was.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, [this] { closeEditor(); });
    row->addWidget(close);
    return bar;
}

// The walk-in button exists only on the sales side, and the cash and credit segments only where
// the trait asks for them; otherwise m_cash and m_credit stay unset, which bindShortcuts and sync
// both test through m_cash.
QWidget *InvoiceEditorScreen::buildPartySection()
{
    // The picker, its buttons and the party's summary on one line; in a narrow window the
    // summary goes under them, in a narrower one the buttons go under the picker too.
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_party = new SearchableSelectField(this);
    m_party->setObjectName(QStringLiteral("partyPicker"));
    m_party->lineEdit()->setObjectName(QStringLiteral("partyPickerText"));
    m_party->setFixedWidth(360);
    m_party->setHintText(m_state->isPurchaseSide()
                             ? QStringLiteral("Select vendor (F2) — type to search")
                             : QStringLiteral("Select customer (F2) — type to search"));
    connect(m_party->lineEdit(), &QLineEdit::textEdited, m_state,
            &InvoiceEditorState::setPartyText);
    // The filter lets eventFilter see the cursor leaving the picker, which is when the state is
    // told to settle the typed party text.
    m_party->lineEdit()->installEventFilter(this);
    if (!m_state->isPurchaseSide()) {
        auto *walkIn = makeButton(QStringLiteral("Walk-in (F4)"), ButtonVariant::Outlined, buttons,
                                  QStringLiteral("walkInButton"));
        // A button that took the focus would first send a focus-out to the party field, and
        // eventFilter would call leavePartyField before setWalkIn ran.
        walkIn->setFocusPolicy(Qt::NoFocus);
        connect(walkIn, &QPushButton::clicked, m_state, &InvoiceEditorState::setWalkIn);
        row->addWidget(walkIn);
    }
    if (m_state->traits().cashCreditToggle) {
        auto *toggle = new SegmentedControl(buttons, QStringLiteral("cashCreditToggle"));
        m_cash = toggle->addSegment(QStringLiteral("Cash (F5)"), 1, QStringLiteral("cashSegment"));
        m_credit =
            toggle->addSegment(QStringLiteral("Credit (F6)"), 0, QStringLiteral("creditSegment"));
        for (QPushButton *segment : {m_cash, m_credit})
            segment->setFocusPolicy(Qt::NoFocus);
        // The click sets an override in the state; which segment looks checked is then decided by
        // sync from isCashPaidSale, not by the click alone.
        connect(m_cash, &QPushButton::clicked, this,
                [this] { m_state->setCashPaidOverride(true); });
        connect(m_credit, &QPushButton::clicked, this,
                [this] { m_state->setCashPaidOverride(false); });
        row->addWidget(toggle);
    }
    row->addStretch(1);
    // Two wrapping rows are nested: this one holds the picker and the buttons, and the outer one
    // below holds this row and the summary. That gives the two separate points at which the
    // section breaks.
    auto *controls = new WrappingRow(m_party, buttons, this);
    controls->setObjectName(QStringLiteral("editorPartyControls"));
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);

    // The summary and the supply badge side by side, so that under the controls they take
    // one line; stacked only where even that is too narrow.
    m_partySummary =
        makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("partySummary"));
    m_partySummary->setWordWrap(true);
    m_supplyBadge =
        makeLabel(QString(), TextSlot::LabelSmall, this, QStringLiteral("supplyTypeBadge"));
    m_supplyBadge->setWordWrap(true); // wraps rather than widening a narrow window
    auto *summary = new WrappingRow(m_partySummary, m_supplyBadge, this);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(8);
    // The summary row is kept as a member so that sync can hide the whole row, with its spacing,
    // when both labels in it are hidden.
    m_summary = summary;
    auto *wrapping = new WrappingRow(controls, m_summary, this);
    wrapping->setObjectName(QStringLiteral("editorPartySection"));
    wrapping->setContentsMargins(24, 8, 24, 8);
    wrapping->setSpacing(8);
    return wrapping;
}

// The button labels name the keys, but the keys themselves are bound in bindShortcuts; a change to
// one needs the same change to the other.
QWidget *InvoiceEditorScreen::buildActionBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("editorActionBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 24, 8);
    m_cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::Plain, bar,
                          QStringLiteral("editorCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeEditor(); });
    row->addWidget(m_cancel);
    row->addStretch(1);
    // Shown or hidden only by sync, following isSaving on the state.
    m_savingIndicator = makeMutedLabel(QStringLiteral("Saving…"), TextSlot::BodySmall, bar,
                                       QStringLiteral("editorSaving"));
    row->addWidget(m_savingIndicator);
    m_savePrint = makeButton(QStringLiteral("Save & Print  (Ctrl+P)"), ButtonVariant::Outlined, bar,
                             QStringLiteral("editorSavePrint"));
    m_saveNew = makeButton(QStringLiteral("Save & New  (Ctrl+Enter)"), ButtonVariant::Tonal, bar,
                           QStringLiteral("editorSaveNew"));
    m_saveClose = makeButton(QStringLiteral("Save  (Ctrl+S)"), ButtonVariant::Filled, bar,
                             QStringLiteral("editorSave"));
    // save is a coroutine whose returned task is dropped here. A QCoro task starts at once and
    // runs on to its end without being held, so no handler has to wait for it.
    connect(m_savePrint, &QPushButton::clicked, this, [this] { save(SaveAction::Print); });
    connect(m_saveNew, &QPushButton::clicked, this, [this] { save(SaveAction::New); });
    connect(m_saveClose, &QPushButton::clicked, this, [this] { save(SaveAction::Close); });
    for (QPushButton *button : {m_savePrint, m_saveNew, m_saveClose}) {
        // Clicking a save button leaves the cursor in the field being edited, so after a save that
        // does not go through the user can carry on typing there.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    return bar;
}

void InvoiceEditorScreen::bindShortcuts()
{
    // `edits`: the key changes the bill, so it does nothing while the editor is read-only (a
    // save still runs and says why it is refused).
    const auto bind = [this](const QKeySequence &keys, auto action, bool edits = true) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work only while the focus is on this screen or one of its children. That is
        // also why ask gives the focus back after a dialog: without it these keys would stop
        // responding.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A held key repeats its action, so holding Insert goes on adding lines.
        shortcut->setAutoRepeat(true);
        // The read-only test runs when the key is pressed, not when it is bound, because a restore
        // can be staged while the editor is already open.
        connect(shortcut, &QShortcut::activated, this, [this, action, edits] {
            if (!edits || !isReadOnly())
                action();
        });
    };
    bind(QKeySequence(Qt::Key_F2), [this] { m_state->focusPartyField(); });
    bind(QKeySequence(Qt::Key_F4), [this] { m_state->setWalkIn(); });
    // Documents without the cash and credit toggle have no m_cash, and F5 and F6 are left unbound
    // for them.
    if (m_cash) {
        // The key clicks the button instead of calling the state, so the key and the mouse follow
        // one path and a disabled button ignores both.
        bind(QKeySequence(Qt::Key_F5), [this] {
            if (m_cash->isVisible())
                m_cash->click();
        });
        bind(QKeySequence(Qt::Key_F6), [this] {
            if (m_credit->isVisible())
                m_credit->click();
        });
    }
    bind(QKeySequence(Qt::Key_Insert), [this] { m_state->addLineRow(true); });
    bind(
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(SaveAction::Close); }, false);
    // Qt has separate codes for the main Return key and the Enter key of the number pad, so Save &
    // New is bound twice.
    bind(
        QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { save(SaveAction::New); }, false);
    bind(
        QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { save(SaveAction::New); }, false);
    bind(
        QKeySequence(Qt::CTRL | Qt::Key_P), [this] { save(SaveAction::Print); }, false);
    // Escape is bound apart from the others because it changes nothing on the bill and must also
    // work in a read-only editor. closeEditor decides whether to ask first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { closeEditor(); });
}

// Connects each live value to a push function and then calls the push functions once, since a
// value that is already there may send no further signal. The functions refer to the live values
// held by the container, so those must stay alive as long as the connections do.
void InvoiceEditorScreen::bindProviders()
{
    auto &profile = m_container.read(companyProfileProvider);
    auto &items = m_container.read(editorItemsProvider);
    // The list of parties is keyed by the editor's mode, so the picker is given the list that
    // belongs to this kind of document.
    auto &parties = m_container.read(editorPartiesProvider(int(m_state->mode())));
    const auto pushProfile = [this, &profile] {
        // A profile that has not arrived and one that arrived empty both reach the state as
        // nullopt. The first becomes a real profile through a later changed signal.
        m_state->setCompanyProfile(profile.value() ? *profile.value() : std::nullopt);
    };
    // Until the lists arrive the pickers say they are loading and a scan waits for them.
    const auto pushItems = [this, &items] {
        // Two things are tested: whether a value has arrived at all, and whether the catalogue
        // pointer inside it is set. If either is missing, the state and the table keep what they
        // had.
        if (!items.value() || !*items.value())
            return;
        const EditorItems &catalogue = *items.value();
        // The state uses the items and the table uses the options; both come from one catalogue,
        // so the two always describe the same set of items.
        m_state->setIndexedItems(catalogue->items);
        m_lines->setItemOptions(catalogue->options);
    };
    const auto pushParties = [this, &parties] {
        if (parties.value() && *parties.value())
            syncParties(*parties.value());
    };
    connect(&profile, &LiveValueBase::changed, this, pushProfile);
    connect(&items, &LiveValueBase::changed, this, pushItems);
    connect(&parties, &LiveValueBase::changed, this, pushParties);
    pushItems();
    // The null call sets the picker to its loading form first; pushParties then replaces that at
    // once if the list is already there. In the opposite order the loading form would overwrite a
    // loaded list.
    syncParties(nullptr);
    pushParties();
    pushProfile();
}

// Sets up the picker again for a list of parties, or for the loading form when the pointer is
// null. It is run for each new list, and a selection made through either form goes to the state
// and then moves the cursor on.
void InvoiceEditorScreen::syncParties(const EditorParties &parties)
{
    SelectFieldActions<Party> actions;
    actions.onSelected = [this](const Party &party) {
        m_state->selectParty(party);
        focusAfterParty();
    };
    const bool vendor = m_state->isPurchaseSide();
    if (parties) {
        // The create action is offered only once the list is loaded. The label shows the typed
        // name trimmed, and quickAddParty trims it in the same way, so typing " Ravi " offers and
        // passes on "Ravi".
        actions.onCreate = [this](const QString &typed) { quickAddParty(typed); };
        actions.createLabel = [vendor](const QString &typed) -> QString {
            return (vendor ? QStringLiteral("Create vendor “")
                           : QStringLiteral("Create customer “")) +
                   typed.trimmed() + QStringLiteral("”");
        };
        m_party->configure(parties, std::move(actions));
        return;
    }
    // Nothing is created from a text typed before the parties are there to match it.
    actions.noMatchNotice = [](const QString &) { return QStringLiteral("Loading parties…"); };
    // An empty list with no option functions gives the picker nothing to match, so any typed text
    // shows the loading notice until the real list arrives.
    m_party->configure(
        makeSelectFieldOptions<Party>(std::make_shared<const std::vector<Party>>(), {}, {}, {}),
        std::move(actions));
}

// Copies the whole state into the widgets. It runs after each change of the state, after a change
// in the staged restore and after a new arrangement, so it must give the same result however often
// it is called, and must not turn its own updates into edits.
void InvoiceEditorScreen::sync()
{
    const InvoiceEditorState &s = *m_state;
    m_pages->setCurrentIndex(s.isLoading() ? 0 : 1);
    m_title->setText(s.title());
    // A null field is one this document does not have. Equal text is skipped because setText moves
    // the cursor to the end, which would happen on each keystroke made in the middle of a text.
    const auto setText = [](QLineEdit *field, const QString &text) {
        if (field && field->text() != text)
            field->setText(text);
    };
    setText(m_against, s.againstInvoiceText());
    setText(m_supplierBill, s.supplierBillNumberText());
    setText(m_vehicle, s.vehicleNumberText());
    setText(m_transport, s.transportNoteText());
    setText(m_advance, s.advanceText());
    if (m_advance) {
        const bool wrong = advanceProblem(s.advanceText()).has_value();
        // A style that depends on a dynamic property is not applied again by itself, so the field
        // is repolished, and only when the error flag really flips, not on each keystroke.
        if (m_advance->property("error").toBool() != wrong) {
            m_advance->setProperty("error", wrong);
            repolish(m_advance);
        }
    }
    setText(m_party->lineEdit(), s.partyText());
    m_documentDate->setText(formatIstDate(s.documentDate()));
    // The default case stands for the delivery date, as DeliveryByAndAdvance is the only other
    // header that creates this chip. A new header with a date chip needs its own case here and in
    // both switches of pickDate.
    if (m_extraDate) {
        switch (s.traits().header) {
        case EditorHeaderFields::SupplierBill:
            m_extraDate->setText(s.billDate() ? formatIstDate(*s.billDate())
                                              : QStringLiteral("Bill date"));
            break;
        case EditorHeaderFields::ValidUntil:
            m_extraDate->setText(s.validUntilDate() ? QStringLiteral("Valid till ") +
                                                          formatIstDate(*s.validUntilDate())
                                                    : QStringLiteral("Valid until"));
            break;
        default:
            m_extraDate->setText(s.deliveryByDate() ? QStringLiteral("Deliver by ") +
                                                          formatIstDate(*s.deliveryByDate())
                                                    : QStringLiteral("Delivery by"));
            break;
        }
    }
    if (m_cash) {
        // Both segments are set from the same value, so exactly one of them is meant to be
        // checked, whatever the click did to the button before.
        m_cash->setChecked(s.isCashPaidSale());
        m_credit->setChecked(!s.isCashPaidSale());
    }
    QString summary;
    if (s.party()) {
        const Party &party = *s.party();
        const QString gstin = party.gstin.value_or(QString());
        // The summary starts with the tax number, or with the unregistered text when it is missing
        // or empty. The state label is added after a dot only when the party gives a code and that
        // code has a label, so an unknown code adds nothing.
        summary = gstin.isEmpty() ? QStringLiteral("Unregistered (B2C)")
                                  : QStringLiteral("GSTIN ") + gstin;
        const std::optional<QString> code = partyStateCode(party);
        if (code) {
            if (const auto label = gstStateLabel(*code))
                summary += QStringLiteral("  ·  ") + *label;
        }
    } else if (s.isWalkIn()) {
        summary = QStringLiteral("Cash / Walk-in");
    }
    // With neither a party nor a walk-in the summary is empty and its label is hidden.
    m_partySummary->setText(summary);
    m_partySummary->setVisible(!summary.isEmpty());
    // No value means that it is not yet settled whether the supply crosses a state border, and the
    // badge stays hidden. The row's visibility is worked out with isHidden, which looks at the
    // label's own flag; isVisible would also be false while the loading page is in front, and the
    // row would be hidden by mistake.
    const std::optional<bool> inter = s.editorInterState();
    // Under the lines the totals' tax figure says it (CGST + SGST, or IGST): the badge would
    // take a line of its own.
    m_supplyBadge->setVisible(inter.has_value() && s.gstApplies() &&
                              m_totals->arrangement() != EditorTotalsPanel::Arrangement::Strip);
    // Nothing to say takes no line of its own in a narrow window.
    m_summary->setVisible(!m_partySummary->isHidden() || !m_supplyBadge->isHidden());
    if (inter)
        m_supplyBadge->setText(*inter ? QStringLiteral("Inter-state · IGST")
                                      : QStringLiteral("Intra-state · CGST + SGST"));
    m_lines->sync();
    m_charges->sync();
    m_totals->sync();
    // While a save runs, Cancel is disabled along with the save buttons; closeEditor makes the
    // same test for Escape and the close button, which stay enabled.
    for (QPushButton *button : {m_cancel, m_savePrint, m_saveNew, m_saveClose})
        button->setEnabled(!s.isSaving());
    m_savingIndicator->setVisible(s.isSaving());
    // Everything that changes the bill; closing and cancelling stay.
    const bool editable = !isReadOnly();
    for (QWidget *part : std::initializer_list<QWidget *>{
             m_partySection, m_scan, m_lines, m_charges, m_totals, m_addCharge, m_against,
             m_supplierBill, m_vehicle, m_transport, m_advance, m_extraDate, m_documentDate}) {
        if (part)
            part->setEnabled(editable);
    }
    // This has to come after the saving test above, which has just enabled the buttons again.
    // Cancel is left out so that a read-only editor can still be closed.
    if (!editable) {
        for (QPushButton *button : {m_savePrint, m_saveNew, m_saveClose})
            button->setEnabled(false);
    }
}

// Asked afresh each time and not stored, so the answer always follows the staging object, whose
// changed signal also runs sync.
bool InvoiceEditorScreen::isReadOnly() const
{
    return RestoreStaging::instance().isStaged();
}

// Chooses one of three layouts for the totals from the given width and the least width of the
// lines. It runs on each resize and whenever the lines report a new least width.
void InvoiceEditorScreen::arrange(int width)
{
    // The totals take a narrower column where the lines and the full panel do not fit side by
    // side, so that the lines keep what width there is; in a window narrower still they go
    // under the lines as a strip, and the lines take the whole width.
    const int lines = editorLineFixedWidth(EditorLineColumns{}) + kEditorItemRoomyWidth;
    using Arrangement = EditorTotalsPanel::Arrangement;
    // Beside the totals the lines must still show every figure whole (big figures widen their
    // columns), or the totals go under them.
    const bool besideFits = width - EditorTotalsPanel::kCompactWidth - 1 >= m_lines->leastWidth();
    // The strip is tested first, so it wins over both columns. The 1 is the vertical divider. Say
    // the lines need 700 and the compact column takes 300: at a width of 1000 only 699 remain and
    // the totals go under the lines, while at 1001 the lines just fit, unless the width is below
    // the strip limit anyway.
    const Arrangement arrangement =
        width < kEditorTotalsStripBelow || !besideFits      ? Arrangement::Strip
        : width < lines + 1 + EditorTotalsPanel::kWideWidth ? Arrangement::CompactColumn
                                                            : Arrangement::Column;
    // An unchanged arrangement does nothing. Besides saving work on each resize step, this ends
    // the round from here through sync to the lines and, if they report a new least width, back to
    // here.
    if (arrangement != m_totals->arrangement()) {
        const bool strip = arrangement == Arrangement::Strip;
        // Widgets are moved only when the strip is entered or left; a change between the two
        // columns keeps the totals where they are and only alters their form.
        if (strip != (m_totals->arrangement() == Arrangement::Strip)) {
            // Taking a widget out of a layout that does not hold it does nothing, so all three
            // removals can run in either direction. The widgets keep their parent, since both
            // layouts belong to the same content widget.
            m_bodyRow->removeWidget(m_totals);
            m_linesColumn->removeWidget(m_totals);
            m_linesColumn->removeWidget(m_stripDivider);
            if (strip) {
                m_linesColumn->addWidget(m_stripDivider);
                m_linesColumn->addWidget(m_totals);
            } else {
                m_bodyRow->addWidget(m_totals);
            }
            m_stripDivider->setVisible(strip);
            m_totalsDivider->setVisible(!strip);
            // The strip's height comes out of the bars around the lines, which keep six lines.
            const int pad = strip ? 3 : 6;
            // The strip gains 24 pixels of height: 8 from the header, 3 above and below the
            // toolbar, and 5 above and below the action bar. The values 52, 6 and 8 must match
            // those set when the bars are built, because this block does not run until the strip
            // is first entered.
            m_headerBar->setFixedHeight(strip ? 44 : 52);
            m_toolbar->setContentsMargins(24, pad, 24, pad);
            m_actionBar->layout()->setContentsMargins(24, strip ? 3 : 8, 24, strip ? 3 : 8);
        }
        // The panel must know its new arrangement before sync runs, since sync reads it to decide
        // whether the supply badge is shown.
        m_totals->setArrangement(arrangement);
        sync();
    }
}

void InvoiceEditorScreen::resizeEvent(QResizeEvent *event)
{
    // The new width comes from the event. Qt also sends a resize before a widget is first shown,
    // so the first arrangement is chosen here too.
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

bool InvoiceEditorScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class gets it afterwards, so the line edit still does
    // its own work on losing the focus.
    if (watched == m_party->lineEdit() && event->type() == QEvent::FocusOut) {
        // Switching to another window is no decision about the party; moving on is.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A popup, such as the field's context menu, takes the focus only for a while, so it
        // counts as staying in the field, like a change of window.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_state->leavePartyField();
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the cursor where the state asked. The target comes as an int and is turned back into the
// enum here; the row matters only for the line and charge targets.
void InvoiceEditorScreen::focusTarget(int target, int row)
{
    switch (EditorFocusTarget(target)) {
    case EditorFocusTarget::Party:
        // The whole name is selected, so that typing at once replaces the current party instead of
        // adding to its name.
        m_party->lineEdit()->setFocus(Qt::ShortcutFocusReason);
        m_party->lineEdit()->selectAll();
        break;
    case EditorFocusTarget::Scan:
        // When the scan field is not visible, the item cell of the first line takes the cursor in
        // its place.
        if (m_scan->isVisible())
            m_scan->setFocus(Qt::OtherFocusReason);
        else
            m_lines->focusRow(0, EditorLineRowView::Field::Item);
        break;
    case EditorFocusTarget::LineItem:
        m_lines->focusRow(row, EditorLineRowView::Field::Item);
        break;
    case EditorFocusTarget::LineQuantity:
        m_lines->focusRow(row, EditorLineRowView::Field::Quantity);
        break;
    case EditorFocusTarget::LineRate:
        m_lines->focusRow(row, EditorLineRowView::Field::Rate);
        break;
    case EditorFocusTarget::LineDiscount:
        m_lines->focusRow(row, EditorLineRowView::Field::Discount);
        break;
    case EditorFocusTarget::ChargeAmount:
        m_charges->focusAmount(row);
        break;
    case EditorFocusTarget::Advance:
        if (m_advance)
            m_advance->setFocus(Qt::OtherFocusReason);
        break;
    }
}

// Bundles what a save needs from the container. The callback captures the container and not the
// screen, so it can still run if the screen has gone before the save ends; the container must
// outlive both.
EditorSaveServices InvoiceEditorScreen::services()
{
    ProviderContainer *container = &m_container;
    return {container->read(appDatabaseProvider), container->read(invoiceRepositoryProvider),
            container->read(documentsRepositoryProvider),
            [container](std::optional<std::int64_t> edited) {
                // All these lists are marked stale, whichever type was saved. When an existing
                // document was edited, its detail is too: editing number 42 refreshes the lists
                // and the detail of 42, while a new document refreshes the lists only.
                for (const PreSaleDocType type :
                     {PreSaleDocType::Estimate, PreSaleDocType::Proforma,
                      PreSaleDocType::DeliveryChallan, PreSaleDocType::SaleOrder,
                      PreSaleDocType::PurchaseOrder})
                    container->invalidate(documentListProvider(type));
                if (edited)
                    container->invalidate(documentDetailProvider(*edited));
            }};
}

// Runs one save and then does what the pressed button promised. Nothing follows unless a record
// was really saved, so a refused or cancelled save leaves the editor open with its contents.
QCoro::Task<void> InvoiceEditorScreen::save(SaveAction action)
{
    // The buttons are disabled in a read-only editor, but the save keys still arrive here, and
    // this is where they get their answer.
    if (isReadOnly()) {
        showMessage(QString::fromUtf8(restorePendingRefusal));
        co_return;
    }
    QPointer<InvoiceEditorScreen> self(this);
    const InvoiceEditorMode mode = m_state->mode();
    // The save gets a guarded pointer to the state, because the state dies with the screen, and
    // gets the screen itself for the questions it puts to the user.
    QCoro::Task<std::optional<EditorSaved>> saving =
        saveEditor(QPointer<InvoiceEditorState>(m_state), services(), *this);
    const std::optional<EditorSaved> saved = co_await std::move(saving);
    // The pointer is tested before anything else, because members such as m_navigation are gone
    // once the screen is destroyed.
    if (!self || !saved)
        co_return;
    switch (action) {
    case SaveAction::Close:
        // The message is shown on the window and not on this screen, which is about to close.
        showSnack(window(), QStringLiteral("Saved ") + saved->number);
        if (m_navigation.close)
            m_navigation.close();
        break;
    case SaveAction::New:
        showSnack(window(), QStringLiteral("Saved ") + saved->number +
                                QStringLiteral(" · ready for the next"));
        // The screen stays open and its state is reset, so the next bill is entered in the same
        // editor.
        m_state->resetForNextDocument();
        break;
    case SaveAction::Print:
        // The print view takes the editor's place, so no message about the save is shown. The mode
        // was read before the wait, and the id is that of the record just saved.
        if (m_navigation.replace)
            m_navigation.replace(editorPrintRoute(mode, saved->id));
        break;
    }
}

// The common way out for Cancel, the close button and Escape. An untouched bill closes without a
// question, and while a save runs the request is ignored.
QCoro::Task<void> InvoiceEditorScreen::closeEditor()
{
    if (m_state->isSaving())
        co_return;
    QPointer<InvoiceEditorScreen> self(this);
    if (!m_state->isUntouched()) {
        const bool discard =
            co_await ask(QStringLiteral("Discard this invoice?"),
                         QStringLiteral("The lines you entered will be lost."),
                         QStringLiteral("Keep editing"), QStringLiteral("Discard"), false);
        // Saving is tested again because a save may have begun while the question was open. The
        // pointer comes first in the test, as m_state cannot be read once the screen is gone.
        if (!self || !discard || m_state->isSaving())
            co_return;
    }
    if (m_navigation.close)
        m_navigation.close();
}

// The texts are taken by value because a coroutine goes on after its caller has moved on; the
// copies stay in its frame for as long as the dialog is open.
QCoro::Task<bool> InvoiceEditorScreen::ask(QString title, QString text, QString no, QString yes,
                                           bool yesIsDefault)
{
    // The keys keep working after the question: the field that had the cursor gets it back.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const auto answer = co_await showResponsiveDialog(this, [&](QWidget *window) {
        auto *dialog = new AppDialog(title, window);
        dialog->setObjectName(QStringLiteral("editorQuestion"));
        auto *label = new QLabel(text);
        label->setObjectName(QStringLiteral("editorQuestionText"));
        label->setWordWrap(true);
        dialog->setContent(label);
        auto *keep =
            dialog->addAction(no, ButtonVariant::Plain, QStringLiteral("editorQuestionNo"));
        QObject::connect(keep, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        auto *go =
            dialog->addAction(yes, ButtonVariant::Filled, QStringLiteral("editorQuestionYes"));
        QObject::connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(true); });
        // Esc then Enter must never throw a bill away.
        if (!yesIsDefault)
            dialog->setDefaultAction(keep);
        return dialog;
    });
    // The window is made active first, since a widget receives the keyboard only in the active
    // window.
    if (focused) {
        focused->activateWindow();
        focused->setFocus(Qt::OtherFocusReason);
    }
    // A dialog dismissed without pressing a button gives no answer, and that counts as no.
    co_return answer && answer->toBool();
}

void InvoiceEditorScreen::showMessage(const QString &message)
{
    showSnack(this, message);
}

void InvoiceEditorScreen::showFyClosed(const QString &message)
{
    SnackBar::of(this)->replace(message, 6000);
}

// Returns true only for Proceed. The text is a reference, but ask copies it before the first wait,
// so the caller's string need not live longer than that.
QCoro::Task<bool> InvoiceEditorScreen::askCreditLimit(const QString &text)
{
    co_return co_await ask(QStringLiteral("Credit limit warning"), text, QStringLiteral("Cancel"),
                           QStringLiteral("Proceed"));
}

// Closing the dialog without a choice counts the same as "Keep existing".
QCoro::Task<bool> InvoiceEditorScreen::askPurchasePriceUpdate(const QString &text)
{
    co_return co_await ask(QStringLiteral("Update purchase price?"), text,
                           QStringLiteral("Keep existing"), QStringLiteral("Update"));
}

QCoro::Task<bool> InvoiceEditorScreen::confirmSavedRecordChange()
{
    // A guard that has been set replaces the passcode question completely, and its answer is
    // final.
    if (m_guard)
        co_return co_await m_guard();
    co_return co_await confirmWithPasscode(this, m_container,
                                           PasscodeGuardScope::SavedDocumentChange);
}

// Fetches the record to be edited and hands it to the state. The loading page stays in front until
// the state says that loading is over.
QCoro::Task<void> InvoiceEditorScreen::load()
{
    QPointer<InvoiceEditorScreen> self(this);
    std::optional<InvoiceEditorState::LoadedRecord> record;
    try {
        // A missing document id is passed to the repository as 0, while the purchase id is passed
        // on as it is.
        QFuture<std::optional<InvoiceEditorState::LoadedRecord>> read =
            m_container.read(invoiceRepositoryProvider)
                .loadEditorRecord(m_state->purchaseId(), m_state->documentId().value_or(0));
        record = co_await read;
    } catch (const std::exception &e) {
        // The error may arrive after the screen was closed, so the pointer is tested before the
        // message is shown.
        if (self)
            showSnack(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // A failed read and a record that was not found take the same way: record is empty, and
    // loading is switched off so that the loading page goes away.
    if (record)
        m_state->applyLoadedRecord(*record);
    else
        m_state->setLoading(false);
    m_party->lineEdit()->setFocus();
}

// Opens the calendar for one of the two dates and stores the choice. The state is written only
// after a day was picked, so cancelling keeps the old date, or keeps it unset.
QCoro::Task<void> InvoiceEditorScreen::pickDate(int which)
{
    QPointer<InvoiceEditorScreen> self(this);
    std::optional<std::int64_t> current = m_state->documentDate();
    if (which == ExtraDate) {
        switch (m_state->traits().header) {
        case EditorHeaderFields::SupplierBill:
            current = m_state->billDate();
            break;
        case EditorHeaderFields::ValidUntil:
            current = m_state->validUntilDate();
            break;
        default:
            current = m_state->deliveryByDate();
            break;
        }
    }
    const DayPickerSetup setup{QStringLiteral("Pick a date"),
                               QStringLiteral("editorDatePicker"),
                               QStringLiteral("editorCalendar"),
                               QStringLiteral("OK"),
                               QStringLiteral("editorDateOk"),
                               QString(),
                               QDate(2020, 1, 1),
                               QDate(2100, 1, 1),
                               380,
                               false};
    // An extra date that is not set yet opens the calendar on the document date: a quotation with
    // no valid-until date starts at its own day.
    const std::optional<std::int64_t> picked =
        co_await pickIstDay(this, setup, current.value_or(m_state->documentDate()));
    if (!self || !picked)
        co_return;
    const std::int64_t millis = *picked;
    if (which == DocumentDate) {
        m_state->setDocumentDate(millis);
        co_return;
    }
    // The cases must match the switch above, or the calendar would open on one date and store
    // another.
    switch (m_state->traits().header) {
    case EditorHeaderFields::SupplierBill:
        m_state->setBillDate(millis);
        break;
    case EditorHeaderFields::ValidUntil:
        m_state->setValidUntilDate(millis);
        break;
    default:
        m_state->setDeliveryByDate(millis);
        break;
    }
}

// The full party editor, with the typed name; a purchase-side document adds a vendor.
QCoro::Task<void> InvoiceEditorScreen::quickAddParty(QString typed)
{
    QPointer<InvoiceEditorScreen> self(this);
    std::optional<QString> type;
    // Only the purchase side names a type; for a sale it is left unset.
    if (m_state->isPurchaseSide())
        type = QStringLiteral("vendor");
    const std::optional<Party> party =
        co_await showPartyEditorDialog(this, m_container, typed.trimmed(), type);
    // A cancelled dialog returns no party, and the bill then keeps the one it had.
    if (self && party) {
        m_state->selectParty(*party);
        focusAfterParty();
    }
}

void InvoiceEditorScreen::focusAfterParty()
{
    // The next field takes the keyboard (the scan field, else the first line), so typing
    // never lands in the picked name.
    QTimer::singleShot(0, this, [this] { focusTarget(int(EditorFocusTarget::Scan), -1); });
}

// The item editor, with the name typed on the line; the new item fills the line.
QCoro::Task<void> InvoiceEditorScreen::quickAddItem(int row, QString typed)
{
    QPointer<InvoiceEditorScreen> self(this);
    // A scanned code is the new item's barcode, never its name.
    std::optional<Item> item;
    if (looksLikeBarcode(typed))
        item = co_await showAddItemWithBarcodeDialog(this, m_container, typed.trimmed());
    else
        item = co_await showQuickAddItemDialog(this, m_container, typed.trimmed());
    // The new item goes to the row from which the dialog was opened. If the dialog was cancelled,
    // nothing is passed to the state.
    if (self && item)
        m_state->selectItemForLine(row, *item);
}

} // namespace tarsin

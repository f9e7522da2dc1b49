/*
 * Runs the form that adds or edits a party and gives the saved record back to the awaiting caller.
 * openEditor() creates a shared result slot and a dialog whose body holds the controls. Choices
 * from segments, combos and the group picker go into members as they are made, and save() joins
 * them with the box texts, has the form parsed, and then either points out the refused field or
 * writes the party with its custom values. On success it fills the slot before closing the dialog,
 * because openEditor() reads it afterwards. Custom fields load separately, once the form is built.
 */
#include "parties/ui/party_editor_dialog.h"

#include "parties/party_editor_form.h"
#include "parties/party_providers.h"
#include "parties/ui/party_group_picker.h"
#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <variant>

namespace tarsin {

namespace {

// Segment label first, stored type second. The array index doubles as the segment id, so the
// picked handler can turn an id straight back into a type; a new entry also needs the loop bound
// in build() raised.
const std::pair<const char *, const char *> kTypes[] = {
    {"Customer", "customer"}, {"Vendor", "vendor"}, {"Both", "both"}};

// A rupee box with its "₹ " prefix.
QWidget *rupeeBox(QLineEdit *edit, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, row));
    layout->addWidget(edit, 1);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return row;
}

// The dialog's state and controls; it lives as long as the dialog.
class PartyEditorBody final : public QWidget
{
public:
    // The order of calls matters: build() creates the controls, then the action buttons and
    // spinner are made, and only then can update() run, as it touches all of them.
    // loadCustomFields() comes last because it fills the layout made by build().
    PartyEditorBody(ProviderContainer &container, std::optional<Party> party,
                    std::optional<QString> initialName, std::optional<QString> initialType,
                    std::shared_ptr<std::optional<Party>> result, AppDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_party(std::move(party))
        , m_result(std::move(result))
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("partyEditorForm"));
        if (m_party) {
            m_type = m_party->type;
            m_balanceType = m_party->balanceType;
            m_stateCode = m_party->stateCode;
            m_groupUuid = m_party->groupUuid;
        } else {
            m_type = initialType.value_or(QStringLiteral("customer"));
            // The type only sets the starting side of a new party's balance: "vendor" gives
            // "payable", anything else "receivable". Switching the type later leaves the balance
            // side as it is.
            m_balanceType = m_type == QLatin1String("vendor") ? QStringLiteral("payable")
                                                              : QStringLiteral("receivable");
        }
        build(m_party ? m_party->name : initialName.value_or(QString()));
        m_actions =
            addCancelConfirmActions(dialog, QStringLiteral("partyCancel"),
                                    m_party ? QStringLiteral("Save") : QStringLiteral("Add party"),
                                    QStringLiteral("partySave"));
        // The label is kept because update() blanks the button's text while the spinner covers it.
        m_confirmText = m_actions.confirm->text();
        m_spinner = new BusyIndicator(18, m_actions.confirm);
        m_spinner->setObjectName(QStringLiteral("partySaveSpinner"));
        m_spinner->hide();
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        update();
        loadCustomFields();
    }

protected:
    // Enter alone anywhere in the body saves, as the primary button does.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier && !qobject_cast<QPlainTextEdit *>(watched)) {
                save();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QLineEdit *lineEdit(const QString &text, const QString &objectName)
    {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(objectName);
        edit->installEventFilter(this);
        return edit;
    }

    QPlainTextEdit *addressEdit(const std::optional<QString> &text, const QString &objectName)
    {
        auto *edit = new QPlainTextEdit(text.value_or(QString()), this);
        edit->setObjectName(objectName);
        // Tab moves on to the next control instead of being typed into the address.
        edit->setTabChangesFocus(true);
        // Room for two lines plus 24 pixels: a line spacing of 17 gives 17 * 2 + 24 = 58.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 2 + 24);
        return edit;
    }

    void build(const QString &name)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);

        m_name = lineEdit(name, QStringLiteral("partyName"));
        capitaliseWhileTyping(m_name, false);
        layout->addWidget(makeFormField(QStringLiteral("Name *"), m_name, this));
        // Connected after the box got its text, so update() does not run before the buttons and
        // spinner exist. Code added to build() must not change the name after this point.
        connect(m_name, &QLineEdit::textChanged, this, [this] { update(); });

        m_typeChoice = new SegmentedControl(this, QStringLiteral("partyType"));
        for (int i = 0; i < 3; ++i) {
            m_typeChoice->addSegment(QString::fromLatin1(kTypes[i].first), i,
                                     QStringLiteral("partyType") +
                                         QString::fromLatin1(kTypes[i].first));
            // A stored type that matches no entry selects no segment here, and m_type keeps it
            // unless the user picks one.
            if (m_type == QLatin1String(kTypes[i].second))
                m_typeChoice->setCurrentId(i);
        }
        connect(m_typeChoice, &SegmentedControl::picked, this,
                [this](int id) { m_type = QString::fromLatin1(kTypes[id].second); });
        layout->addWidget(m_typeChoice);

        m_gstin = lineEdit(m_party ? m_party->gstin.value_or(QString()) : QString(),
                           QStringLiteral("partyGstin"));
        capitaliseWhileTyping(m_gstin, true);
        QWidget *gstinField = makeFormField(QStringLiteral("GSTIN"), m_gstin, this);
        gstinField->layout()->addWidget(
            makeMutedLabel(QStringLiteral("Leave blank for an unregistered (B2C) party."),
                           TextSlot::BodySmall, gstinField));
        layout->addWidget(gstinField);
        // Filling in a GSTIN also picks the state. A code that is missing or has no known state
        // name leaves the earlier choice alone, so clearing the box does not clear the state. A
        // stored party's own state is kept on opening, since its GSTIN was set before this
        // connection.
        connect(m_gstin, &QLineEdit::textChanged, this, [this](const QString &text) {
            const auto code = gstinStateCode(text);
            if (code && gstStateName(*code)) {
                m_stateCode = *code;
                fillStates();
            }
        });

        m_state = new QComboBox(this);
        m_state->setObjectName(QStringLiteral("partyState"));
        fillStates();
        // activated fires for the user's choices only, so the refill in fillStates() does not come
        // back through here. The "not specified" entry has no data and therefore turns into
        // nullopt.
        connect(m_state, &QComboBox::activated, this, [this](int index) {
            const QVariant code = m_state->itemData(index);
            m_stateCode = code.isNull() ? std::nullopt : std::optional(code.toString());
        });
        layout->addWidget(makeFormField(QStringLiteral("State (place of supply)"), m_state, this));

        m_phone = lineEdit(m_party ? m_party->phone.value_or(QString()) : QString(),
                           QStringLiteral("partyPhone"));
        m_phone->setMaxLength(10);
        // The pattern also matches an empty text, so the phone can be left out or cleared; the
        // length cap is separate.
        m_phone->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_phone));
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_email = lineEdit(m_party ? m_party->email.value_or(QString()) : QString(),
                           QStringLiteral("partyEmail"));
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        auto *contact = new QHBoxLayout;
        contact->setSpacing(12);
        contact->addWidget(makeFormField(QStringLiteral("Phone"), m_phone, this), 1);
        contact->addWidget(makeFormField(QStringLiteral("Email"), m_email, this), 1);
        layout->addLayout(contact);

        m_billing = addressEdit(m_party ? m_party->billingAddress : std::nullopt,
                                QStringLiteral("partyBillingAddress"));
        layout->addWidget(makeFormField(QStringLiteral("Billing address"), m_billing, this));
        m_shipping = addressEdit(m_party ? m_party->shippingAddress : std::nullopt,
                                 QStringLiteral("partyShippingAddress"));
        layout->addWidget(makeFormField(QStringLiteral("Shipping address"), m_shipping, this));

        // The picker keeps its own selection and reports changes through the callback, so
        // m_groupUuid is the copy that save() uses.
        layout->addWidget(new PartyGroupPicker(
            m_container, m_groupUuid,
            [this](const std::optional<QString> &uuid) { m_groupUuid = uuid; }, this));

        // An opening balance of zero is shown as an empty box, the same as for a new party.
        const bool hasOpening = m_party && m_party->openingBalancePaise != 0;
        m_opening = lineEdit(hasOpening ? paiseAsBoxText(m_party->openingBalancePaise) : QString(),
                             QStringLiteral("partyOpeningBalance"));
        m_balanceChoice = new SegmentedControl(this, QStringLiteral("partyBalanceType"));
        m_balanceChoice->addSegment(QStringLiteral("To receive"), 0,
                                    QStringLiteral("partyBalanceReceivable"));
        m_balanceChoice->addSegment(QStringLiteral("To pay"), 1,
                                    QStringLiteral("partyBalancePayable"));
        m_balanceChoice->setCurrentId(m_balanceType == QLatin1String("payable") ? 1 : 0);
        connect(m_balanceChoice, &SegmentedControl::picked, this, [this](int id) {
            m_balanceType = id == 1 ? QStringLiteral("payable") : QStringLiteral("receivable");
        });
        auto *openingRow = new QHBoxLayout;
        openingRow->setSpacing(12);
        openingRow->addWidget(
            makeFormField(QStringLiteral("Opening balance"), rupeeBox(m_opening, this), this), 1);
        openingRow->addWidget(m_balanceChoice, 0, Qt::AlignBottom);
        layout->addLayout(openingRow);
        m_openingError = fieldError(QStringLiteral("partyOpeningBalanceError"));
        layout->addWidget(m_openingError);

        // Here presence is tested, not the amount: no limit gives an empty box, while a limit of 0
        // is shown as an amount because it means that all credit is blocked.
        const auto limit = m_party ? m_party->creditLimitPaise : std::nullopt;
        m_limit = lineEdit(limit ? paiseAsBoxText(*limit) : QString(),
                           QStringLiteral("partyCreditLimit"));
        QWidget *limitField =
            makeFormField(QStringLiteral("Credit limit (optional)"), rupeeBox(m_limit, this), this);
        limitField->layout()->addWidget(
            makeMutedLabel(QStringLiteral("Leave blank for no limit. Set ₹0 to block all credit."),
                           TextSlot::BodySmall, limitField));
        layout->addWidget(limitField);
        m_limitError = fieldError(QStringLiteral("partyCreditLimitError"));
        layout->addWidget(m_limitError);

        m_customBox = new QWidget(this);
        m_customBox->setObjectName(QStringLiteral("partyCustomFields"));
        m_customLayout = new QVBoxLayout(m_customBox);
        m_customLayout->setContentsMargins(0, 0, 0, 0);
        m_customLayout->setSpacing(10);
        // Stays hidden until definitions arrive, so a setup without custom fields, or a failed
        // load, shows no empty section.
        m_customBox->hide();
        layout->addWidget(m_customBox);
        m_name->setFocus();
    }

    QLabel *fieldError(const QString &objectName) { return makeErrorLine(this, objectName); }

    // Rebuilds the combo from m_stateCode, which is the real value; the combo merely displays it.
    // A code without a known name, say XX, gets an entry of its own, "Unknown (XX)", so that
    // opening and saving a party does not lose it. No code selects entry 0, and the max() also
    // turns findData()'s -1 for "not found" into 0.
    void fillStates()
    {
        m_state->clear();
        m_state->addItem(QStringLiteral("— not specified —"));
        for (const GstState &state : gstStates())
            m_state->addItem(state.name + QStringLiteral(" (") + state.code + QLatin1Char(')'),
                             state.code);
        if (m_stateCode && !gstStateName(*m_stateCode))
            m_state->addItem(QStringLiteral("Unknown (") + *m_stateCode + QLatin1Char(')'),
                             *m_stateCode);
        const int index = m_stateCode ? m_state->findData(*m_stateCode) : 0;
        m_state->setCurrentIndex(std::max(index, 0));
    }

    // Brings the buttons and spinner in line with m_busy and the name, so it has to be called
    // after either changes. It hides QWidget::update() within this class: a call here does not ask
    // for a repaint.
    void update()
    {
        m_actions.confirm->setEnabled(!m_busy && !m_name->text().trimmed().isEmpty());
        m_actions.cancel->setEnabled(!m_busy);
        m_actions.confirm->setText(m_busy ? QString() : m_confirmText);
        // Centres the 18 pixel spinner: in a button of 120 by 36 it lands at (51, 9).
        m_spinner->move((m_actions.confirm->width() - 18) / 2,
                        (m_actions.confirm->height() - 18) / 2);
        m_spinner->setVisible(m_busy);
    }

    // Builds the boxes twice for a stored party: first empty, as soon as the definitions are
    // known, then again with the stored values. A new party has no values to fetch and stops after
    // the first pass. A failed load ends quietly with whatever is already on screen.
    QCoro::Task<> loadCustomFields()
    {
        // The dialog can be closed during either wait, which destroys this object; self turns null
        // then and must be tested before any member is used.
        QPointer<PartyEditorBody> self(this);
        PartyCustomFieldsRepository &fields = m_container.read(partyCustomFieldsRepositoryProvider);
        const auto defs = co_await featureUi::outcomeOf(fields.fieldDefs());
        if (!self || defs.error)
            co_return;
        m_defs = *defs.value;
        if (m_defs.empty())
            co_return;
        buildCustomBoxes({});
        if (!m_party)
            co_return;
        const auto values = co_await featureUi::outcomeOf(fields.valuesForParty(m_party->id));
        if (!self || values.error)
            co_return;
        buildCustomBoxes(*values.value);
    }

    // Text typed before the stored values arrived is kept over them.
    void buildCustomBoxes(const std::vector<PartyCustomFieldValue> &stored)
    {
        // The texts have to be copied out before the layout is cleared, as the old boxes go with
        // it. If "12" was typed and the stored value is "7", the new box shows "12"; a box still
        // empty takes the "7".
        std::map<QString, QString> typed;
        for (const auto &[uuid, box] : m_customValues) {
            if (!box->text().isEmpty())
                typed[uuid] = box->text();
        }
        clearLayout(m_customLayout);
        // Cleared together with the layout so that no pointer to an old box remains; the loop
        // below records the new ones in the order of m_defs.
        m_customValues.clear();
        m_customLayout->addWidget(makeDivider(Qt::Horizontal, m_customBox));
        for (const PartyCustomFieldDef &def : m_defs) {
            QString text;
            if (const auto kept = typed.find(def.uuid); kept != typed.end()) {
                text = kept->second;
            } else {
                for (const PartyCustomFieldValue &value : stored) {
                    if (value.fieldUuid == def.uuid)
                        text = value.value;
                }
            }
            auto *box = new QLineEdit(text, m_customBox);
            box->setObjectName(QStringLiteral("partyCustomField_") + def.uuid);
            box->installEventFilter(this);
            // The type only hints at a numeric keyboard; the box itself accepts any text.
            if (def.fieldType == QLatin1String("number"))
                box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            m_customLayout->addWidget(makeFormField(def.name, box, m_customBox));
            m_customValues.emplace_back(def.uuid, box);
        }
        m_customBox->show();
    }

    QCoro::Task<> save()
    {
        // Checked again here because Enter calls save() directly, even while the button is
        // disabled.
        if (m_busy || m_name->text().trimmed().isEmpty())
            co_return;
        // Messages from an earlier attempt are cleared first, so only the current refusal can
        // show.
        m_openingError->hide();
        m_limitError->hide();
        tarsin::PartyEditorForm form;
        form.name = m_name->text();
        form.type = m_type;
        form.gstin = m_gstin->text();
        form.stateCode = m_stateCode;
        form.phone = m_phone->text();
        form.email = m_email->text();
        form.billingAddress = m_billing->toPlainText();
        form.shippingAddress = m_shipping->toPlainText();
        form.openingBalance = m_opening->text();
        form.balanceType = m_balanceType;
        form.groupUuid = m_groupUuid;
        form.creditLimit = m_limit->text();
        // The result holds either the parsed input or one error. Returning on the error is what
        // makes the later std::get<PartyInput> valid.
        const auto read = readPartyForm(form);
        if (const auto *refused = std::get_if<PartyFormError>(&read)) {
            refuse(*refused);
            co_return;
        }
        // Every box is sent, including empty ones, paired with its field's uuid. The list is empty
        // if no definitions were loaded.
        std::vector<std::pair<QString, QString>> values;
        for (const auto &[uuid, box] : m_customValues)
            values.emplace_back(uuid, box->text());
        // Set before the first suspension, so a second click or Enter during the write returns at
        // the top of save().
        m_busy = true;
        update();
        QPointer<PartyEditorBody> self(this);
        // No id means a new party; an id makes it a save of the stored one.
        const std::optional<std::int64_t> id = m_party ? std::optional(m_party->id) : std::nullopt;
        // outcomeOf() holds a failure back instead of throwing at the co_await, so self can be
        // tested before the catch block below uses this object.
        const auto saved =
            co_await featureUi::outcomeOf(m_container.read(partyRepositoryProvider)
                                              .saveParty(id, std::get<PartyInput>(read), values));
        if (!self)
            co_return;
        // get() throws if the write failed. The form then becomes usable again with its contents
        // intact, so the user can retry.
        try {
            *m_result = saved.get();
            m_dialog->finishWith(true);
        } catch (...) {
            m_busy = false;
            update();
            featureUi::showFailureSnack(this, QStringLiteral("Could not save party: "));
        }
    }

    // The error names its field by the widget's object name: "partyOpeningBalance" puts the
    // message under the opening balance and moves the focus there. Renaming a box therefore means
    // changing the name used by the form reader too. Fields without an error line of their own get
    // the snack bar message alone.
    void refuse(const PartyFormError &refused)
    {
        QLabel *under = refused.field == m_opening->objectName() ? m_openingError
                        : refused.field == m_limit->objectName() ? m_limitError
                                                                 : nullptr;
        if (under) {
            under->setText(refused.message);
            under->show();
        }
        showSnack(this, refused.message);
        if (auto *box = findChild<QWidget *>(refused.field))
            box->setFocus();
    }

    ProviderContainer &m_container;
    // Empty while adding a party; this alone decides between the add and edit behaviour.
    std::optional<Party> m_party;
    // Shared with openEditor(), so the saved party outlives this widget.
    std::shared_ptr<std::optional<Party>> m_result;
    AppDialog *m_dialog;
    CancelConfirmActions m_actions;
    QString m_confirmText;
    BusyIndicator *m_spinner = nullptr;
    bool m_busy = false;

    QString m_type;
    QString m_balanceType;
    std::optional<QString> m_stateCode;
    std::optional<QString> m_groupUuid;
    // Kept after loading because the second pass of buildCustomBoxes() needs the definitions
    // again.
    std::vector<PartyCustomFieldDef> m_defs;
    // Field uuid and its current box. The boxes belong to m_customBox, so these pointers hold only
    // until the next rebuild.
    std::vector<std::pair<QString, QLineEdit *>> m_customValues;

    QLineEdit *m_name = nullptr;
    SegmentedControl *m_typeChoice = nullptr;
    QLineEdit *m_gstin = nullptr;
    QComboBox *m_state = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QPlainTextEdit *m_billing = nullptr;
    QPlainTextEdit *m_shipping = nullptr;
    QLineEdit *m_opening = nullptr;
    SegmentedControl *m_balanceChoice = nullptr;
    QLabel *m_openingError = nullptr;
    QLineEdit *m_limit = nullptr;
    QLabel *m_limitError = nullptr;
    QWidget *m_customBox = nullptr;
    QVBoxLayout *m_customLayout = nullptr;
};

QCoro::Task<std::optional<Party>> openEditor(QWidget *context, ProviderContainer &container,
                                             std::optional<Party> party,
                                             std::optional<QString> initialName,
                                             std::optional<QString> initialType)
{
    auto result = std::make_shared<std::optional<Party>>();
    const QString title = party ? QStringLiteral("Edit party") : QStringLiteral("Add party");
    // Capturing by reference works because the coroutine frame, and with it these locals and
    // parameters, stays alive while the dialog is awaited.
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new PartyEditorBody(container, party, initialName, initialType, result, dialog);
    };
    // Anything but a finished save gives false, and the slot is not read.
    if (!co_await showFormDialog(context, title, "partyEditorDialog", form))
        co_return std::nullopt;
    co_return *result;
}

} // namespace

// The optional values are moved into the editor's own frame, but context and container are not
// owned and have to stay alive while the dialog is open.
QCoro::Task<std::optional<Party>> showPartyEditorDialog(QWidget *context,
                                                        ProviderContainer &container,
                                                        std::optional<QString> initialName,
                                                        std::optional<QString> initialType)
{
    co_return co_await openEditor(context, container, std::nullopt, std::move(initialName),
                                  std::move(initialType));
}

QCoro::Task<std::optional<Party>> showEditPartyDialog(QWidget *context,
                                                      ProviderContainer &container, Party party)
{
    co_return co_await openEditor(context, container, std::move(party), std::nullopt, std::nullopt);
}

} // namespace tarsin

/*
 * Builds the dialogs for adding or editing a money account, adjusting a balance and transferring
 * between accounts. Each opener at the end places a form in a dialog and waits; each form derives
 * from AccountForm, which supplies the buttons, error line, date box and busy state. Every save
 * takes the same path: ignore a repeat press, check the typed text, go busy, await the repository,
 * then either show the failure and stay open or finish the dialog with true. Only the editor
 * passes data back, through a pointer shared with its opener.
 */
#include "money/ui/money_account_dialogs.h"

#include "money/money_account_forms.h"
#include "money/money_input.h"
#include "money/money_providers.h"
#include "money/ui/money_ui_parts.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"
#include "shared/validators.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace tarsin {

namespace {

// Gives the start of the current day in India as epoch millis, whatever the machine's time zone.
// At 20:00 UTC on 31 March it is already 01:30 on 1 April in IST, so the result is midnight of 1
// April.
std::int64_t todayIstMoneyAccountDialogs()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

// A line edit with the "₹ " prefix before it, as one row.
QWidget *rupeeRow(QLineEdit *field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sign is a separate label, so the field's text holds just what was typed and goes to the
    // amount checks as it is.
    layout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, row));
    layout->addWidget(field, 1);
    // This guides on-screen keyboards and rejects nothing; the text is judged when the form is
    // saved.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return row;
}

QLineEdit *lineEdit(QWidget *parent, const char *objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

// What the three forms share: the column, the error line, the Cancel and confirm pair with
// its busy state, and the date box.
class AccountForm : public QWidget
{
public:
    // The buttons go into the dialog's own action area, while the form holds the column of fields.
    // A subclass adds its rows in the order they should appear and then connects m_actions.confirm
    // to its save.
    AccountForm(ProviderContainer &container, AppDialog *dialog, const QString &confirmText,
                const QString &objectName)
        : QWidget(dialog)
        , m_container(container)
        , m_dialog(dialog)
        , m_confirmText(confirmText)
    {
        setObjectName(objectName);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(12);
        m_actions = addCancelConfirmActions(dialog, QStringLiteral("accountDialogCancel"),
                                            confirmText, QStringLiteral("accountDialogConfirm"));
    }

protected:
    // Must run in the subclass constructor before setError() or showFailure() can be used, as
    // m_error is null until then. The line sits wherever the call falls among the rows; the forms
    // here make it the last.
    void addErrorLine()
    {
        m_error = makeErrorLine(this, QStringLiteral("accountDialogError"), TextSlot::BodyMedium);
        m_layout->addWidget(m_error);
    }

    // Starts the date at today. The account editor has no date and does not call this, so its
    // m_date stays 0 and its m_dateButton null.
    void addDateBox()
    {
        m_date = todayIstMoneyAccountDialogs();
        m_dateButton = makeButton(formatIstDate(m_date), ButtonVariant::Outlined, this,
                                  QStringLiteral("accountDialogDate"));
        connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
        m_layout->addWidget(makeFormField(QStringLiteral("Date"), m_dateButton, this));
    }

    // Passing nothing clears the text and hides the line, so an old complaint is gone while a new
    // attempt runs.
    void setError(const std::optional<QString> &text)
    {
        m_error->setText(text.value_or(QString()));
        m_error->setVisible(text.has_value());
    }

    // Sets the flag that the save methods test as well as the look of the buttons. Cancel is off
    // while a write is under way, and the stored confirm text lets the button get its label back
    // afterwards.
    void setSaving(bool saving)
    {
        m_saving = saving;
        setButtonBusy(m_actions.confirm, saving, m_confirmText);
        m_actions.cancel->setEnabled(!saving);
    }

    // Shows what a failed write says: the closed-year snack, else the error line.
    void showFailure(std::exception_ptr error, const QString &lead)
    {
        // Leaving the busy state first lets the user correct the form and try again. The error
        // must not be null, since rethrowing a null pointer is undefined; callers come here only
        // after testing it.
        setSaving(false);
        try {
            // Rethrown so that the catch clauses can sort it by type.
            std::rethrow_exception(error);
        } catch (const ClosedFinancialYearException &closed) {
            showFyClosedSnack(this, closed);
        } catch (...) {
            setError(lead + failureMessage(std::current_exception()));
        }
    }

    // Opens the picker on the date now held and keeps that date if nothing is picked. The form may
    // be destroyed while the picker is open, hence the test of self before the members are
    // written.
    QCoro::Task<> pickDate()
    {
        QPointer<AccountForm> self(this);
        const DayPickerSetup setup =
            moneyUi::dayPickerSetup(QStringLiteral("Date"), QStringLiteral("account"), m_date);
        const std::optional<std::int64_t> picked = co_await pickIstDay(this, setup, m_date);
        if (!self || !picked)
            co_return;
        m_date = *picked;
        m_dateButton->setText(formatIstDate(m_date));
    }

    ProviderContainer &m_container;
    AppDialog *m_dialog;
    // Kept because setButtonBusy() is given the label on every change of state.
    QString m_confirmText;
    QVBoxLayout *m_layout = nullptr;
    CancelConfirmActions m_actions;
    QLabel *m_error = nullptr;
    QPushButton *m_dateButton = nullptr;
    // Epoch millis of the chosen day; the button only shows it as text, and the save methods read
    // it from here.
    std::int64_t m_date = 0;
    // True from the moment a save passes its checks until it fails. A successful save leaves it
    // set, as the dialog is finishing.
    bool m_saving = false;
};

// Adds a bank account or edits an existing account, depending on whether m_account is set.
class EditorForm final : public AccountForm
{
public:
    EditorForm(ProviderContainer &container, AppDialog *dialog, std::optional<MoneyAccount> account,
               std::shared_ptr<std::optional<MoneyAccount>> result)
        : AccountForm(container, dialog, QStringLiteral("Save"),
                      QStringLiteral("moneyAccountEditor"))
        , m_account(std::move(account))
        , m_result(std::move(result))
    {
        // Reads the member, because the account parameter has been moved from by now.
        const MoneyAccountEditorTexts texts = moneyAccountEditorTexts(m_account);
        m_name = lineEdit(this, "accountDisplayName");
        m_name->setText(texts.displayName);
        capitaliseWhileTyping(m_name, false);
        m_layout->addWidget(makeFormField(QStringLiteral("Display name *"), m_name, this));

        auto *bank = new QWidget(this);
        bank->setObjectName(QStringLiteral("accountBankFields"));
        auto *bankLayout = new QVBoxLayout(bank);
        bankLayout->setContentsMargins(0, 0, 0, 0);
        bankLayout->setSpacing(12);
        m_bankName = lineEdit(bank, "accountBankName");
        m_bankName->setText(texts.bankName);
        capitaliseWhileTyping(m_bankName, false);
        bankLayout->addWidget(makeFormField(QStringLiteral("Bank name"), m_bankName, bank));
        m_last4 = lineEdit(bank, "accountLast4");
        m_last4->setText(texts.accountNumberLast4);
        // Limits the length, while the digits hint below only steers on-screen keyboards. The
        // content is looked at by checkMoneyAccountEditor() on saving.
        m_last4->setMaxLength(4);
        m_last4->setInputMethodHints(Qt::ImhDigitsOnly);
        m_ifsc = lineEdit(bank, "accountIfsc");
        m_ifsc->setText(texts.ifsc);
        capitaliseWhileTyping(m_ifsc, true);
        auto *pair = new QHBoxLayout;
        pair->addWidget(makeFormField(QStringLiteral("A/c no. last 4"), m_last4, bank), 1);
        pair->addWidget(makeFormField(QStringLiteral("IFSC"), m_ifsc, bank), 1);
        bankLayout->addLayout(pair);
        m_upi = lineEdit(bank, "accountUpiId");
        m_upi->setText(texts.upiId);
        m_upi->setPlaceholderText(QStringLiteral("shop@okhdfc"));
        bankLayout->addWidget(makeFormField(QStringLiteral("UPI ID"), m_upi, bank));
        // For a cash account the group is hidden but its fields still exist, so save() can read
        // them without a special case; the check is told that the account is cash.
        bank->setVisible(!isCashAccount());
        m_layout->addWidget(bank);

        m_opening = lineEdit(this, "accountOpeningBalance");
        m_opening->setText(texts.openingBalance);
        m_layout->addWidget(
            makeFormField(QStringLiteral("Opening balance"), rupeeRow(m_opening, this), this));
        addErrorLine();
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        m_name->setFocus();
    }

private:
    // A new account has no kind yet and counts as not cash, which is why the bank fields show when
    // adding.
    bool isCashAccount() const { return m_account && m_account->kind == QLatin1StringView("cash"); }

    // Turns the field texts into a BankAccountInput or a complaint, then writes it. A complaint
    // leaves the form open and never reaches the busy state.
    QCoro::Task<> save()
    {
        // Stops a second press from starting another write while the first is pending.
        if (m_saving)
            co_return;
        const MoneyAccountEditorTexts texts{m_name->text(), m_bankName->text(), m_last4->text(),
                                            m_ifsc->text(), m_upi->text(),      m_opening->text()};
        // Holds either a message for the user or the cleaned input, so the std::get below is valid
        // only once the message has been ruled out.
        const auto checked = checkMoneyAccountEditor(texts, isCashAccount());
        if (const auto *complaint = std::get_if<QString>(&checked)) {
            setError(*complaint);
            co_return;
        }
        const BankAccountInput input = std::get<BankAccountInput>(checked);
        setSaving(true);
        setError(std::nullopt);
        // Taken before the wait; if the form is gone when the write ends, neither the result nor
        // the dialog is touched.
        QPointer<EditorForm> self(this);
        CashBankRepository &accounts = m_container.read(cashBankRepositoryProvider);
        // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
        QFuture<MoneyAccount> pending = m_account ? accounts.editMoneyAccount(m_account->id, input)
                                                  : accounts.addBankAccount(input);
        const auto saved = co_await featureUi::outcomeOf(std::move(pending));
        if (!self)
            co_return;
        if (saved.error) {
            showFailure(saved.error, QStringLiteral("Could not save: "));
            co_return;
        }
        *m_result = *saved.value;
        // Comes after the result is stored, because the opener reads it as soon as the dialog has
        // finished with true.
        m_dialog->finishWith(true);
    }

    std::optional<MoneyAccount> m_account;
    // Owned jointly with showMoneyAccountEditor(), so the saved account outlives this form.
    std::shared_ptr<std::optional<MoneyAccount>> m_result;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_bankName = nullptr;
    QLineEdit *m_last4 = nullptr;
    QLineEdit *m_ifsc = nullptr;
    QLineEdit *m_upi = nullptr;
    QLineEdit *m_opening = nullptr;
};

// Books a correction to one account's balance. The amount is typed without a sign and the Add or
// Reduce choice gives the direction.
class AdjustForm final : public AccountForm
{
public:
    AdjustForm(ProviderContainer &container, AppDialog *dialog, MoneyAccount account)
        : AccountForm(container, dialog, QStringLiteral("Save"),
                      QStringLiteral("adjustBalanceForm"))
        , m_account(std::move(account))
    {
        m_choice = new SegmentedControl(this, QStringLiteral("adjustChoice"));
        // The segment ids stand for the direction: save() compares the current id with 1, so Add
        // must keep 1 and Reduce any other value.
        m_choice->addSegment(QStringLiteral("Add"), 1, QStringLiteral("adjustAdd"));
        m_choice->addSegment(QStringLiteral("Reduce"), 0, QStringLiteral("adjustReduce"));
        m_choice->setCurrentId(1);
        m_layout->addWidget(m_choice);
        m_amount = lineEdit(this, "adjustAmount");
        m_layout->addWidget(
            makeFormField(QStringLiteral("Amount *"), rupeeRow(m_amount, this), this));
        m_reason = lineEdit(this, "adjustReason");
        m_layout->addWidget(makeFormField(QStringLiteral("Reason"), m_reason, this));
        addDateBox();
        addErrorLine();
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        m_amount->setFocus();
    }

private:
    // Sends the direction as a bool beside a positive amount: 500 with Reduce chosen goes out as
    // false and a positive figure, not as a negative one.
    QCoro::Task<> save()
    {
        if (m_saving)
            co_return;
        const auto checked = checkPositiveAmount(m_amount->text());
        if (const auto *complaint = std::get_if<QString>(&checked)) {
            setError(*complaint);
            co_return;
        }
        setSaving(true);
        setError(std::nullopt);
        QPointer<AdjustForm> self(this);
        // The fields are read while the call is being built, before the coroutine suspends, so
        // typing during the write does not alter what is booked.
        const auto booked = co_await featureUi::outcomeOf(
            m_container.read(cashBankRepositoryProvider)
                .adjustBalance(m_account.uuid, m_choice->currentId() == 1,
                               std::get<std::int64_t>(checked), m_date,
                               trimToNull(m_reason->text())));
        if (!self)
            co_return;
        if (booked.error) {
            showFailure(booked.error, QStringLiteral("Could not save: "));
            co_return;
        }
        // No account is handed back; finishing with true is the whole result.
        m_dialog->finishWith(true);
    }

    MoneyAccount m_account;
    SegmentedControl *m_choice = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_reason = nullptr;
};

// Moves an amount between two accounts. The accounts are copied into the boxes as name and uuid,
// so the form keeps no reference to the list it was given.
class TransferForm final : public AccountForm
{
public:
    TransferForm(ProviderContainer &container, AppDialog *dialog,
                 const std::vector<MoneyAccount> &accounts,
                 const std::optional<MoneyAccount> &initialFrom)
        : AccountForm(container, dialog, QStringLiteral("Transfer"),
                      QStringLiteral("transferMoneyForm"))
    {
        m_from = accountBox("transferFrom");
        m_to = accountBox("transferTo");
        for (const MoneyAccount &account : accounts) {
            m_from->addItem(account.displayName, account.uuid);
            m_to->addItem(account.displayName, account.uuid);
        }
        // The source is the account asked for, else the first in the list, else none. With
        // accounts A, B and C and B asked for, From shows B and the loop below sets To to A, the
        // first that differs.
        const QString from = initialFrom        ? initialFrom->uuid
                             : accounts.empty() ? QString()
                                                : accounts.front().uuid;
        // findData() gives -1 for a uuid that is not in the box, which leaves From unselected, the
        // same as having no account at all.
        m_from->setCurrentIndex(from.isEmpty() ? -1 : m_from->findData(from));
        // A combo box selects its first item by itself once one is added, so To is cleared before
        // the loop. With a single account it stays cleared and the user sees no false choice.
        m_to->setCurrentIndex(-1);
        for (const MoneyAccount &account : accounts) {
            if (account.uuid != from) {
                m_to->setCurrentIndex(m_to->findData(account.uuid));
                break;
            }
        }
        m_layout->addWidget(makeFormField(QStringLiteral("From"), m_from, this));
        m_layout->addWidget(makeFormField(QStringLiteral("To"), m_to, this));
        m_amount = lineEdit(this, "transferAmount");
        m_layout->addWidget(
            makeFormField(QStringLiteral("Amount *"), rupeeRow(m_amount, this), this));
        m_amountInWords = makeMutedLabel(QString(), TextSlot::BodySmall, this,
                                         QStringLiteral("transferAmountText"));
        m_layout->addWidget(m_amountInWords);
        // Repeats the amount in formatted form as it is typed, so a slip in the zeros is easy to
        // spot. Below 1 paisa the line goes blank. This only informs; save() checks the text on
        // its own.
        connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) {
            const std::int64_t paise = parseRupeesOrZero(text);
            m_amountInWords->setText(paise >= 1 ? formatMoney(paise) : QString());
        });
        m_note = lineEdit(this, "transferNote");
        m_layout->addWidget(makeFormField(QStringLiteral("Note"), m_note, this));
        addDateBox();
        addErrorLine();
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        m_amount->setFocus();
    }

private:
    QComboBox *accountBox(const char *objectName)
    {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(objectName));
        return box;
    }

    // Keeps an unselected box apart from a selected one, so checkTransfer() is told of a missing
    // choice and not given an empty uuid.
    static std::optional<QString> chosen(const QComboBox *box)
    {
        if (box->currentIndex() < 0)
            return std::nullopt;
        return box->currentData().toString();
    }

    // After opening, the two boxes are not tied to each other, so whatever pair was picked is put
    // to checkTransfer() here.
    QCoro::Task<> save()
    {
        if (m_saving)
            co_return;
        const std::optional<QString> from = chosen(m_from);
        const std::optional<QString> to = chosen(m_to);
        const auto checked = checkTransfer(from, to, m_amount->text());
        if (const auto *complaint = std::get_if<QString>(&checked)) {
            setError(*complaint);
            co_return;
        }
        setSaving(true);
        setError(std::nullopt);
        QPointer<TransferForm> self(this);
        // Dereferencing from and to relies on checkTransfer() having complained when either is
        // missing. Keep that rule if the check is changed.
        const auto booked = co_await featureUi::outcomeOf(
            m_container.read(cashBankRepositoryProvider)
                .transferMoney(*from, *to, std::get<std::int64_t>(checked), m_date,
                               trimToNull(m_note->text())));
        if (!self)
            co_return;
        if (booked.error) {
            showFailure(booked.error, QStringLiteral("Could not transfer: "));
            co_return;
        }
        m_dialog->finishWith(true);
    }

    QComboBox *m_from = nullptr;
    QComboBox *m_to = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountInWords = nullptr;
    QLineEdit *m_note = nullptr;
};

} // namespace

// Gives the account as the repository returned it, or nothing if the dialog closed without a save.
QCoro::Task<std::optional<MoneyAccount>> showMoneyAccountEditor(QWidget *context,
                                                                ProviderContainer &container,
                                                                std::optional<MoneyAccount> account)
{
    auto result = std::make_shared<std::optional<MoneyAccount>>();
    const QString title = moneyAccountEditorTitle(account);
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        // The account is copied and not moved, since it is captured by reference from this
        // coroutine's frame. That frame stays alive until the dialog is done.
        return new EditorForm(container, dialog, account, result);
    };
    if (!co_await showFormDialog(context, title, "moneyAccountEditorDialog", form))
        co_return std::nullopt;
    co_return *result;
}

// The answer is true or nothing; false is not used, so callers should test whether there is a
// value.
QCoro::Task<std::optional<bool>>
showAdjustBalanceDialog(QWidget *context, ProviderContainer &container, MoneyAccount account)
{
    const QString title = QStringLiteral("Adjust · ") + account.displayName;
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new AdjustForm(container, dialog, account);
    };
    if (!co_await showFormDialog(context, title, "adjustBalanceDialog", form))
        co_return std::nullopt;
    co_return true;
}

// Takes the accounts by value so that they last through the wait, whatever the caller does with
// its own list. As with the balance dialog, the answer is true or nothing.
QCoro::Task<std::optional<bool>> showTransferMoneyDialog(QWidget *context,
                                                         ProviderContainer &container,
                                                         std::vector<MoneyAccount> accounts,
                                                         std::optional<MoneyAccount> initialFrom)
{
    const QString title = QStringLiteral("Transfer money");
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new TransferForm(container, dialog, accounts, initialFrom);
    };
    if (!co_await showFormDialog(context, title, "transferMoneyDialog", form))
        co_return std::nullopt;
    co_return true;
}

} // namespace tarsin

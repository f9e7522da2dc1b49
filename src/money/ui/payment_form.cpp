/*
 * Collects a payment for either an invoice or a party and books it through the payment repository.
 * The constructor builds the fields, then the dialog's buttons, and then starts loading the
 * accounts, which appear once they arrive. Edits run through refresh(), which derives error lines,
 * cheque fields and button states from the current input, while preselect() suggests an account
 * for the method until the user picks one. save() leaves the booked row in the shared results and
 * closes the dialog, or reopens the form for another try after a failure. Each coroutine checks
 * that the form still exists after a wait.
 */
#include "money/ui/payment_form.h"

#include "money/invoice_payment_form.h"
#include "money/money_providers.h"
#include "money/payment_input.h"
#include "money/ui/money_ui_parts.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/day_picker.h"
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
#include <QVBoxLayout>

namespace tarsin {

namespace {

constexpr int kReceived = 0;
constexpr int kPaidOut = 1;

// The day is taken in IST, not UTC: at 20:00 UTC on 4 May it is already 01:30 on 5 May in India,
// so the result is the midnight that starts 5 May.
std::int64_t todayIstPaymentForm()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

// Keeps blank input out of the stored payment: "  " gives nothing, and " AB " gives "AB".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

PaymentForm::PaymentForm(ProviderContainer &container, Invoice invoice, QString direction,
                         std::shared_ptr<Results> results, AppDialog *dialog)
    : PaymentForm(container, std::optional<Invoice>(std::move(invoice)), std::nullopt,
                  std::move(direction), std::move(results), dialog)
{
}

PaymentForm::PaymentForm(ProviderContainer &container, Party party, QString direction,
                         std::shared_ptr<Results> results, AppDialog *dialog)
    : PaymentForm(container, std::nullopt, std::optional<Party>(std::move(party)),
                  std::move(direction), std::move(results), dialog)
{
}

// Both public constructors end here with exactly one of invoice and party set. save() relies on
// that, since it reads the party unchecked when there is no invoice.
PaymentForm::PaymentForm(ProviderContainer &container, std::optional<Invoice> invoice,
                         std::optional<Party> party, QString direction,
                         std::shared_ptr<Results> results, AppDialog *dialog)
    : QWidget(dialog)
    , m_container(container)
    , m_invoice(std::move(invoice))
    , m_party(std::move(party))
    , m_direction(std::move(direction))
    , m_results(std::move(results))
    , m_dialog(dialog)
{
    setObjectName(isForInvoice() ? QStringLiteral("invoicePaymentForm")
                                 : QStringLiteral("partyPaymentForm"));
    m_date = todayIstPaymentForm();
    build();
    // The buttons must exist before refresh(), which sets their state, and build() must have run
    // before loadAccounts(), which fills the account box.
    m_record = addCancelConfirmActions(dialog, QStringLiteral("paymentCancel"),
                                       QStringLiteral("Record"), QStringLiteral("paymentRecord"));
    connect(m_record.confirm, &QPushButton::clicked, this, [this] { save(); });
    refresh();
    loadAccounts();
}

// Enter alone in any field records, as the Record button does.
bool PaymentForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, so that flag is ignored. Shift+Enter
        // does not match and goes on to the field, where it can still start a new line in the
        // notes.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            save();
            // Returning true consumes the key, so the field does not handle it as well and the
            // notes get no line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// In paise: a total of 50000 with 12000 paid leaves 38000, which is ₹380. An on-account payment
// has no invoice and gives 0.
std::int64_t PaymentForm::outstanding() const
{
    return m_invoice ? m_invoice->totalPaise - m_invoice->paidPaise : 0;
}

QString PaymentForm::method() const
{
    const QString chosen = m_method->currentData().toString();
    return chosen.isEmpty() ? QStringLiteral("cash") : chosen;
}

void PaymentForm::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (isForInvoice()) {
        auto *strip = new QFrame(this);
        strip->setObjectName(QStringLiteral("paymentOutstandingStrip"));
        strip->setProperty("card", true);
        auto *stripRow = new QHBoxLayout(strip);
        stripRow->addWidget(
            makeMutedLabel(QStringLiteral("Outstanding"), TextSlot::BodyMedium, strip));
        stripRow->addStretch();
        QLabel *owed = makeLabel(formatMoney(outstanding()), TextSlot::TitleMedium, strip,
                                 QStringLiteral("paymentOutstanding"));
        QFont bold = owed->font();
        bold.setWeight(QFont::Bold);
        owed->setFont(bold);
        stripRow->addWidget(owed);
        layout->addWidget(strip);
    } else {
        m_directionChoice = new SegmentedControl(this, QStringLiteral("paymentDirection"));
        m_directionChoice->addSegment(QStringLiteral("Received"), kReceived,
                                      QStringLiteral("paymentDirectionIn"));
        m_directionChoice->addSegment(QStringLiteral("Paid out"), kPaidOut,
                                      QStringLiteral("paymentDirectionOut"));
        // The starting segment is set before the handler is connected, because relabelAccount()
        // needs the account widgets that are built further down.
        m_directionChoice->setCurrentId(m_direction == QLatin1StringView("out") ? kPaidOut
                                                                                : kReceived);
        connect(m_directionChoice, &SegmentedControl::picked, this, [this](int id) {
            m_direction = id == kPaidOut ? QStringLiteral("out") : QStringLiteral("in");
            relabelAccount();
        });
        layout->addWidget(m_directionChoice);
    }

    m_amount = new QLineEdit(m_invoice ? outstandingAmountText(*m_invoice) : QString(), this);
    m_amount->setObjectName(QStringLiteral("paymentAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *amountRow = new QWidget(this);
    auto *amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    amountLayout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, amountRow));
    amountLayout->addWidget(m_amount, 1);
    layout->addWidget(makeFormField(QStringLiteral("Amount *"), amountRow, this));
    // A disabled Record button alone does not say what is wrong with the figure.
    m_amountError = makeErrorLine(this, QStringLiteral("paymentAmountError"));
    layout->addWidget(m_amountError);
    m_remaining =
        makeLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("paymentRemaining"));
    m_remaining->setVisible(isForInvoice());
    layout->addWidget(m_remaining);
    connect(m_amount, &QLineEdit::textChanged, this, [this] { refresh(); });

    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("paymentMethod"));
    const std::pair<const char *, const char *> methods[] = {
        {"Cash", "cash"}, {"UPI", "upi"},       {"Card", "card"},
        {"Bank", "bank"}, {"Cheque", "cheque"}, {"Other", "other"}};
    // The item's data, not its label, is what method() reads and what gets stored with the
    // payment.
    for (const auto &[label, value] : methods)
        m_method->addItem(QString::fromLatin1(label), QString::fromLatin1(value));
    m_dateButton = makeButton(formatIstDate(m_date), ButtonVariant::Outlined, this,
                              QStringLiteral("paymentDate"));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    auto *pair = new QHBoxLayout;
    pair->addWidget(makeFormField(QStringLiteral("Method"), m_method, this), 1);
    pair->addWidget(makeFormField(QStringLiteral("Date"), m_dateButton, this), 1);
    layout->addLayout(pair);
    // Connected only after the items are in: adding the first one already changes the index, and
    // refresh() would then reach for buttons that do not exist yet.
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] {
        refresh();
        preselect();
    });

    m_accountBox = new QWidget(this);
    auto *accountLayout = new QVBoxLayout(m_accountBox);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    m_account = new QComboBox(m_accountBox);
    m_account->setObjectName(QStringLiteral("paymentAccount"));
    accountLayout->addWidget(makeFormField(QString(), m_account, m_accountBox, &m_accountLabel));
    relabelAccount();
    m_chequeNote = makeMutedLabel(QStringLiteral("Cheque stays pending until it clears"),
                                  TextSlot::BodySmall, m_accountBox);
    accountLayout->addWidget(m_chequeNote);
    // Stays hidden until loadAccounts() has found at least one account, and takes the cheque note
    // inside it along.
    m_accountBox->hide();
    layout->addWidget(m_accountBox);
    // QComboBox emits activated only for a choice by the user, so the index changes made by
    // loadAccounts() and preselect() do not count as picked by hand.
    connect(m_account, &QComboBox::activated, this, [this] { m_pickedByHand = true; });

    m_chequeBox = new QWidget(this);
    auto *chequeRow = new QHBoxLayout(m_chequeBox);
    chequeRow->setContentsMargins(0, 0, 0, 0);
    m_chequeNumber = new QLineEdit(m_chequeBox);
    m_chequeNumber->setObjectName(QStringLiteral("paymentChequeNumber"));
    m_chequeNumber->setPlaceholderText(QStringLiteral("e.g. 000123"));
    m_chequeNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    m_chequeDateButton = makeButton(QString(), ButtonVariant::Outlined, m_chequeBox,
                                    QStringLiteral("paymentChequeDate"));
    connect(m_chequeDateButton, &QPushButton::clicked, this, [this] { pickDate(true); });
    chequeRow->addWidget(makeFormField(QStringLiteral("Cheque no."), m_chequeNumber, m_chequeBox),
                         1);
    chequeRow->addWidget(
        makeFormField(QStringLiteral("Cheque date"), m_chequeDateButton, m_chequeBox), 1);
    layout->addWidget(m_chequeBox);

    m_reference = new QLineEdit(this);
    m_reference->setObjectName(QStringLiteral("paymentReference"));
    layout->addWidget(makeFormField(QStringLiteral("Reference"), m_reference, this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("paymentNotes"));
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    layout->addWidget(makeFormField(QStringLiteral("Notes"), m_notes, this));

    // Only the text fields are watched; the combo boxes and buttons keep their own handling of
    // Enter.
    for (QWidget *field : {static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_chequeNumber),
                           static_cast<QWidget *>(m_reference), static_cast<QWidget *>(m_notes)})
        field->installEventFilter(this);
    m_amount->setFocus();
    // With the outstanding amount selected, typing a part payment replaces it at once.
    m_amount->selectAll();
}

// Has to run again whenever the direction changes, since money leaves the account for "out" and
// enters it otherwise.
void PaymentForm::relabelAccount()
{
    m_accountLabel->setText(m_direction == QLatin1StringView("out") ? QStringLiteral("From")
                                                                    : QStringLiteral("Deposit to"));
    m_account->setAccessibleName(m_accountLabel->text());
}

// Safe to call at any time after construction, as it recomputes everything from the fields and
// m_busy instead of tracking what changed.
void PaymentForm::refresh()
{
    const std::optional<std::int64_t> entered = readAmountToPaise(m_amount->text());
    // An empty field is not an error and shows no message, though Record stays disabled for it.
    const bool unreadable = !entered && !m_amount->text().trimmed().isEmpty();
    m_amountError->setText(unreadable
                               ? unreadableFigureMessage(QStringLiteral("Amount"), m_amount->text())
                               : QString());
    m_amountError->setVisible(unreadable);
    if (isForInvoice()) {
        const RemainingLine line = remainingLine(outstanding(), entered);
        m_remaining->setText(line.text);
        // Qt style sheets do not re-evaluate a rule when a dynamic property changes, hence the
        // repolish.
        m_remaining->setProperty("role", line.isExcess ? QStringLiteral("error") : QString());
        repolish(m_remaining);
    }
    const bool cheque = method() == QLatin1StringView("cheque");
    m_chequeBox->setVisible(cheque);
    m_chequeNote->setVisible(cheque);
    // Until a cheque date is picked it follows the payment date: moving the payment from 5 to 7
    // May shows 7 May here too. save() uses the same fallback.
    m_chequeDateButton->setText(formatIstDate(m_chequeDate.value_or(m_date)));
    m_reference->setPlaceholderText(cheque ? QStringLiteral("Bank / branch (optional)")
                                           : QStringLiteral("UPI / cheque / txn no."));
    setButtonBusy(m_record.confirm, m_busy, QStringLiteral("Record"));
    // Set after setButtonBusy() so that this condition has the last word. The smallest amount
    // accepted is 1 paisa.
    m_record.confirm->setEnabled(!m_busy && entered && *entered >= 1);
    m_record.cancel->setEnabled(!m_busy);
}

// When loading fails, the account box stays hidden and the form remains usable; the payment is
// then recorded without an account.
QCoro::Task<> PaymentForm::loadAccounts()
{
    QPointer<PaymentForm> self(this);
    const auto loaded = co_await featureUi::outcomeOf(
        m_container.read(paymentRepositoryProvider).getMoneyAccounts());
    if (!self || loaded.error)
        co_return;
    m_accounts = *loaded.value;
    for (const MoneyAccount &account : m_accounts)
        m_account->addItem(account.displayName, account.uuid);
    // The combo box selects its first item by itself when filled. Clearing that keeps an arbitrary
    // account from being booked if preselect() finds no candidate.
    m_account->setCurrentIndex(-1);
    m_accountBox->setVisible(!m_accounts.empty());
    preselect();
}

// For cash it suggests the default account. For another method it tries the account last used with
// that method, then the sole bank account, then the default. With UPI never used before, one bank
// account among the accounts is chosen; with two, the default is. A failed lookup leaves the
// selection as it is.
QCoro::Task<> PaymentForm::preselect()
{
    if (m_pickedByHand || m_accounts.empty())
        co_return;
    QPointer<PaymentForm> self(this);
    const QString chosenMethod = method();
    CashBankRepository &accounts = m_container.read(cashBankRepositoryProvider);
    std::optional<MoneyAccount> candidate;
    if (chosenMethod == QLatin1StringView("cash")) {
        const auto found = co_await featureUi::outcomeOf(accounts.getDefaultMoneyAccount());
        if (!self || found.error)
            co_return;
        candidate = *found.value;
    } else {
        const auto last =
            co_await featureUi::outcomeOf(accounts.lastAccountForMethod(chosenMethod));
        if (!self || last.error)
            co_return;
        candidate = *last.value;
        if (!candidate) {
            // The pointer goes into m_accounts and is copied from before the next wait, so a later
            // change to the list cannot leave it dangling.
            const MoneyAccount *onlyBank = nullptr;
            int banks = 0;
            for (const MoneyAccount &account : m_accounts) {
                if (account.kind == QLatin1StringView("bank")) {
                    ++banks;
                    onlyBank = &account;
                }
            }
            if (banks == 1) {
                candidate = *onlyBank;
            } else {
                const auto fallback =
                    co_await featureUi::outcomeOf(accounts.getDefaultMoneyAccount());
                if (!self || fallback.error)
                    co_return;
                candidate = *fallback.value;
            }
        }
    }
    // Checked again because the user may have picked an account while the lookup was running, and
    // that choice wins.
    if (m_pickedByHand || !candidate)
        co_return;
    // findData gives -1 for an account that is not in the loaded list, and the selection then
    // stays unchanged.
    const int index = m_account->findData(candidate->uuid);
    if (index >= 0)
        m_account->setCurrentIndex(index);
}

// Serves both date buttons. Closing the picker without a choice changes nothing, so an unpicked
// cheque date goes on following the payment date.
QCoro::Task<> PaymentForm::pickDate(bool cheque)
{
    QPointer<PaymentForm> self(this);
    const std::int64_t current = cheque ? m_chequeDate.value_or(m_date) : m_date;
    const DayPickerSetup setup =
        moneyUi::dayPickerSetup(cheque ? QStringLiteral("Cheque date") : QStringLiteral("Date"),
                                QStringLiteral("payment"), current);
    const std::optional<std::int64_t> picked = co_await pickIstDay(this, setup, current);
    if (!self || !picked)
        co_return;
    if (cheque) {
        m_chequeDate = *picked;
    } else {
        m_date = *picked;
        m_dateButton->setText(formatIstDate(m_date));
    }
    refresh();
}

QCoro::Task<> PaymentForm::save()
{
    // The checks behind the Record button are repeated here because Enter calls save() directly,
    // even while the button is disabled.
    const std::optional<std::int64_t> amount = readAmountToPaise(m_amount->text());
    if (m_busy || !amount || *amount <= 0)
        co_return;
    // Set before the first wait, so a second Enter or click during the booking returns early
    // instead of recording the payment twice.
    m_busy = true;
    refresh();
    PaymentInput input;
    input.direction = m_direction;
    input.amountPaise = *amount;
    input.paymentDate = m_date;
    input.method = method();
    // No selection leaves the account unset rather than sending an empty uuid.
    if (m_account->currentIndex() >= 0)
        input.accountUuid = m_account->currentData().toString();
    input.reference = trimmedOrNone(m_reference->text());
    input.notes = trimmedOrNone(m_notes->toPlainText());
    // Cheque details go along only for a cheque, so a number typed before switching to another
    // method is not booked.
    if (input.method == QLatin1StringView("cheque")) {
        input.chequeNumber = trimmedOrNone(m_chequeNumber->text());
        input.chequeDate = m_chequeDate.value_or(m_date);
    }
    QPointer<PaymentForm> self(this);
    PaymentRepository &payments = m_container.read(paymentRepositoryProvider);
    try {
        if (m_invoice) {
            const auto saved =
                co_await featureUi::outcomeOf(payments.recordInvoicePayment(*m_invoice, input));
            if (!self)
                co_return;
            // Written before the dialog is finished, because the code that opened it reads the
            // results as soon as it closes. The check for a deleted form comes first, so neither
            // the results nor the dialog is reached through a form that is gone.
            m_results->invoice = saved.get();
        } else {
            const auto saved =
                co_await featureUi::outcomeOf(payments.recordOnAccountPayment(m_party->id, input));
            if (!self)
                co_return;
            m_results->payment = saved.get();
        }
        // m_busy stays set on success, so nothing more can be recorded while the dialog closes.
        m_dialog->finishWith(true);
    } catch (const ClosedFinancialYearException &closed) {
        // Handled ahead of the general case because a closed financial year has its own message.
        // Clearing m_busy before refresh() is what enables the buttons again, with all input kept.
        m_busy = false;
        refresh();
        showFyClosedSnack(this, closed);
    } catch (...) {
        m_busy = false;
        refresh();
        featureUi::showFailureSnack(this, isForInvoice()
                                              ? QStringLiteral("Could not record payment: ")
                                              : QStringLiteral("Could not record advance: "));
    }
}

} // namespace tarsin

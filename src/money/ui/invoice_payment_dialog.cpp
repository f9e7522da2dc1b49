#include "money/ui/invoice_payment_dialog.h"

#include "money/invoice_payment_form.h"
#include "money/money_providers.h"
#include "money/payment_input.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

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

#include <memory>

namespace tarsin {

namespace {

std::int64_t todayIst()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

QDate istDate(std::int64_t millis)
{
    return istDateTimeFromMillis(millis).date();
}

// The dialog's state and controls; it lives as long as the dialog.
class PaymentForm final : public QWidget
{
public:
    PaymentForm(ProviderContainer &container, Invoice invoice, QString direction,
                std::shared_ptr<std::optional<Invoice>> result, AppDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_invoice(std::move(invoice))
        , m_direction(std::move(direction))
        , m_result(std::move(result))
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("invoicePaymentForm"));
        m_date = todayIst();
        build();
        m_record =
            addCancelConfirmActions(dialog, QStringLiteral("paymentCancel"),
                                    QStringLiteral("Record"), QStringLiteral("paymentRecord"));
        connect(m_record.confirm, &QPushButton::clicked, this, [this] { save(); });
        update();
        loadAccounts();
    }

protected:
    // Enter alone in any field records, as the Record button does.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier) {
                save();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::int64_t outstanding() const { return m_invoice.totalPaise - m_invoice.paidPaise; }
    QString method() const { return m_method->currentData().toString(); }

    void build()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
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

        m_amount = new QLineEdit(outstandingAmountText(m_invoice), this);
        m_amount->setObjectName(QStringLiteral("paymentAmount"));
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *amountRow = new QWidget(this);
        auto *amountLayout = new QHBoxLayout(amountRow);
        amountLayout->setContentsMargins(0, 0, 0, 0);
        amountLayout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, amountRow));
        amountLayout->addWidget(m_amount, 1);
        layout->addWidget(makeFormField(QStringLiteral("Amount *"), amountRow, this));
        m_remaining =
            makeLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("paymentRemaining"));
        layout->addWidget(m_remaining);
        connect(m_amount, &QLineEdit::textChanged, this, [this] { update(); });

        m_method = new QComboBox(this);
        m_method->setObjectName(QStringLiteral("paymentMethod"));
        const std::pair<const char *, const char *> methods[] = {
            {"Cash", "cash"}, {"UPI", "upi"},       {"Card", "card"},
            {"Bank", "bank"}, {"Cheque", "cheque"}, {"Other", "other"}};
        for (const auto &[label, value] : methods)
            m_method->addItem(QString::fromLatin1(label), QString::fromLatin1(value));
        m_dateButton = makeButton(formatIstDate(m_date), ButtonVariant::Outlined, this,
                                  QStringLiteral("paymentDate"));
        connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(false); });
        auto *pair = new QHBoxLayout;
        pair->addWidget(makeFormField(QStringLiteral("Method"), m_method, this), 1);
        pair->addWidget(makeFormField(QStringLiteral("Date"), m_dateButton, this), 1);
        layout->addLayout(pair);
        connect(m_method, &QComboBox::currentIndexChanged, this, [this] {
            update();
            preselect();
        });

        m_accountBox = new QWidget(this);
        auto *accountLayout = new QVBoxLayout(m_accountBox);
        accountLayout->setContentsMargins(0, 0, 0, 0);
        m_account = new QComboBox(m_accountBox);
        m_account->setObjectName(QStringLiteral("paymentAccount"));
        accountLayout->addWidget(makeFormField(m_direction == QLatin1StringView("out")
                                                   ? QStringLiteral("From")
                                                   : QStringLiteral("Deposit to"),
                                               m_account, m_accountBox));
        m_chequeNote = makeMutedLabel(QStringLiteral("Cheque stays pending until it clears"),
                                      TextSlot::BodySmall, m_accountBox);
        accountLayout->addWidget(m_chequeNote);
        m_accountBox->hide();
        layout->addWidget(m_accountBox);
        connect(m_account, &QComboBox::activated, this, [this] { m_pickedByHand = true; });

        m_chequeBox = new QWidget(this);
        auto *chequeRow = new QHBoxLayout(m_chequeBox);
        chequeRow->setContentsMargins(0, 0, 0, 0);
        m_chequeNumber = new QLineEdit(m_chequeBox);
        m_chequeNumber->setObjectName(QStringLiteral("paymentChequeNumber"));
        m_chequeNumber->setPlaceholderText(QStringLiteral("e.g. 000123"));
        m_chequeDateButton = makeButton(QString(), ButtonVariant::Outlined, m_chequeBox,
                                        QStringLiteral("paymentChequeDate"));
        connect(m_chequeDateButton, &QPushButton::clicked, this, [this] { pickDate(true); });
        chequeRow->addWidget(
            makeFormField(QStringLiteral("Cheque no."), m_chequeNumber, m_chequeBox), 1);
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

        for (QWidget *field :
             {static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_chequeNumber),
              static_cast<QWidget *>(m_reference)})
            field->installEventFilter(this);
        m_amount->setFocus();
        m_amount->selectAll();
    }

    void update()
    {
        const std::optional<std::int64_t> entered = parseRupeesToPaise(m_amount->text());
        const RemainingLine line = remainingLine(outstanding(), entered);
        m_remaining->setText(line.text);
        m_remaining->setProperty("role", line.isExcess ? QStringLiteral("error") : QString());
        repolish(m_remaining);
        const bool cheque = method() == QLatin1StringView("cheque");
        m_chequeBox->setVisible(cheque);
        m_chequeNote->setVisible(cheque);
        m_chequeDateButton->setText(formatIstDate(m_chequeDate.value_or(m_date)));
        m_reference->setPlaceholderText(cheque ? QStringLiteral("Bank / branch (optional)")
                                               : QStringLiteral("UPI / cheque / txn no."));
        m_record.confirm->setEnabled(!m_busy && entered && *entered >= 1);
        m_record.cancel->setEnabled(!m_busy);
    }

    QCoro::Task<> loadAccounts()
    {
        QPointer<PaymentForm> self(this);
        const auto loaded = co_await featureUi::outcomeOf(
            m_container.read(paymentRepositoryProvider).getMoneyAccounts());
        if (!self || loaded.error)
            co_return;
        m_accounts = *loaded.value;
        for (const MoneyAccount &account : m_accounts)
            m_account->addItem(account.displayName, account.uuid);
        m_account->setCurrentIndex(-1);
        m_accountBox->setVisible(!m_accounts.empty());
        preselect();
    }

    QCoro::Task<> preselect()
    {
        if (m_pickedByHand || m_accounts.empty())
            co_return;
        QPointer<PaymentForm> self(this);
        CashBankRepository &accounts = m_container.read(cashBankRepositoryProvider);
        std::optional<MoneyAccount> candidate;
        if (method() == QLatin1StringView("cash")) {
            const auto found = co_await featureUi::outcomeOf(accounts.getDefaultMoneyAccount());
            if (!self || found.error)
                co_return;
            candidate = *found.value;
        } else {
            const auto last =
                co_await featureUi::outcomeOf(accounts.lastAccountForMethod(method()));
            if (!self || last.error)
                co_return;
            candidate = *last.value;
            if (!candidate) {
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
        if (m_pickedByHand || !candidate)
            co_return;
        const int index = m_account->findData(candidate->uuid);
        if (index >= 0)
            m_account->setCurrentIndex(index);
    }

    QCoro::Task<> pickDate(bool cheque)
    {
        QPointer<PaymentForm> self(this);
        const std::int64_t current = cheque ? m_chequeDate.value_or(m_date) : m_date;
        const DayPickerSetup setup{cheque ? QStringLiteral("Cheque date") : QStringLiteral("Date"),
                                   QStringLiteral("paymentDatePicker"),
                                   QStringLiteral("paymentCalendar"),
                                   QStringLiteral("OK"),
                                   QStringLiteral("paymentDateOk"),
                                   QString(),
                                   QDate(2015, 1, 1),
                                   QDate(istDate(current).year() + 1, 12, 31),
                                   0,
                                   false};
        const std::optional<std::int64_t> picked = co_await pickIstDay(this, setup, current);
        if (!self || !picked)
            co_return;
        if (cheque) {
            m_chequeDate = *picked;
        } else {
            m_date = *picked;
            m_dateButton->setText(formatIstDate(m_date));
        }
        update();
    }

    QCoro::Task<> save()
    {
        const std::optional<std::int64_t> amount = parseRupeesToPaise(m_amount->text());
        if (m_busy || !amount || *amount <= 0)
            co_return;
        m_busy = true;
        update();
        PaymentInput input;
        input.direction = m_direction;
        input.amountPaise = *amount;
        input.paymentDate = m_date;
        input.method = method();
        if (m_account->currentIndex() >= 0)
            input.accountUuid = m_account->currentData().toString();
        const auto trimmedOrNone = [](const QString &text) -> std::optional<QString> {
            const QString trimmed = text.trimmed();
            return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        };
        input.reference = trimmedOrNone(m_reference->text());
        input.notes = trimmedOrNone(m_notes->toPlainText());
        if (input.method == QLatin1StringView("cheque")) {
            input.chequeNumber = trimmedOrNone(m_chequeNumber->text());
            input.chequeDate = m_chequeDate.value_or(m_date);
        }
        QPointer<PaymentForm> self(this);
        const auto saved = co_await featureUi::outcomeOf(
            m_container.read(paymentRepositoryProvider).recordInvoicePayment(m_invoice, input));
        if (!self)
            co_return;
        try {
            *m_result = saved.get();
            m_dialog->finishWith(true);
        } catch (const ClosedFinancialYearException &closed) {
            m_busy = false;
            update();
            showFyClosedSnack(this, closed);
        } catch (...) {
            m_busy = false;
            update();
            featureUi::showFailureSnack(this, QStringLiteral("Could not record payment: "));
        }
    }

    ProviderContainer &m_container;
    Invoice m_invoice;
    QString m_direction;
    std::shared_ptr<std::optional<Invoice>> m_result;
    AppDialog *m_dialog;
    CancelConfirmActions m_record;
    std::vector<MoneyAccount> m_accounts;
    std::int64_t m_date = 0;
    std::optional<std::int64_t> m_chequeDate;
    bool m_busy = false;
    bool m_pickedByHand = false;

    QLineEdit *m_amount = nullptr;
    QLabel *m_remaining = nullptr;
    QComboBox *m_method = nullptr;
    QPushButton *m_dateButton = nullptr;
    QWidget *m_accountBox = nullptr;
    QComboBox *m_account = nullptr;
    QLabel *m_chequeNote = nullptr;
    QWidget *m_chequeBox = nullptr;
    QLineEdit *m_chequeNumber = nullptr;
    QPushButton *m_chequeDateButton = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace

QCoro::Task<std::optional<Invoice>> showInvoicePaymentDialog(QWidget *context,
                                                             ProviderContainer &container,
                                                             Invoice invoice, QString direction)
{
    auto result = std::make_shared<std::optional<Invoice>>();
    const QString title = invoicePaymentTitle(direction, invoice.invoiceNumber);
    const DialogBuilder build = [&](QWidget *window) {
        auto *dialog = new AppDialog(title, window);
        dialog->setObjectName(QStringLiteral("invoicePaymentDialog"));
        dialog->setContent(new PaymentForm(container, invoice, direction, result, dialog), true);
        return dialog;
    };
    const std::optional<QVariant> closed = co_await showResponsiveDialog(context, build);
    if (!closed)
        co_return std::nullopt;
    co_return *result;
}

} // namespace tarsin

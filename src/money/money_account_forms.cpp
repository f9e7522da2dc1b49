/*
 * Turns an account into the texts its editor shows, and turns typed texts back into values that
 * can be saved. Each check returns a variant that holds either the message for the user or the
 * accepted value, and it stops at the first problem, so the order of the tests decides which
 * message appears. Amounts are handed on in paise.
 */
#include "money/money_account_forms.h"

#include "money/invoice_payment_form.h"
#include "money/money_input.h"
#include "shared/money_format.h"
#include "shared/validators.h"

#include <QRegularExpression>

namespace tarsin {

MoneyAccountEditorTexts moneyAccountEditorTexts(const std::optional<MoneyAccount> &account)
{
    if (!account)
        return {};
    // The values follow the order in which MoneyAccountEditorTexts declares its fields; reordering
    // that struct would silently put texts into the wrong boxes, as they are all strings.
    return {account->displayName,
            account->bankName.value_or(QString()),
            account->accountNumberLast4.value_or(QString()),
            account->ifsc.value_or(QString()),
            account->upiId.value_or(QString()),
            plainRupees(account->openingBalancePaise)};
}

QString moneyAccountEditorTitle(const std::optional<MoneyAccount> &account)
{
    if (!account)
        return QStringLiteral("Add bank account");
    return account->kind == QLatin1StringView("cash") ? QStringLiteral("Edit Cash account")
                                                      : QStringLiteral("Edit bank account");
}

std::variant<QString, BankAccountInput>
checkMoneyAccountEditor(const MoneyAccountEditorTexts &texts, bool isCashAccount)
{
    BankAccountInput input;
    input.displayName = texts.displayName.trimmed();
    if (input.displayName.isEmpty())
        return QStringLiteral("A display name is required.");
    const QString ifsc = texts.ifsc.trimmed();
    if (!ifsc.isEmpty() && !isValidIfsc(ifsc))
        return QStringLiteral("IFSC must be 11 characters (e.g. HDFC0001234).");
    // Static, so the pattern is compiled once. The text is trimmed before matching, so " 1234 "
    // passes while "123" and "12a4" do not.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const QString last4 = texts.accountNumberLast4.trimmed();
    if (!last4.isEmpty() && !fourDigits.match(last4).hasMatch())
        return QStringLiteral("Account last-4 must be 4 digits.");
    const QString upi = texts.upiId.trimmed();
    // A cash account's UPI text is not checked, since it is not copied into the input below.
    if (!isCashAccount && !upi.isEmpty() && !isValidUpiId(upi))
        return QStringLiteral("Enter a valid UPI ID like name@bank.");
    // An empty box skips the reading and leaves the input's initial opening balance in place.
    if (!texts.openingBalance.trimmed().isEmpty()) {
        const std::optional<std::int64_t> opening = readAmountToPaise(texts.openingBalance);
        if (!opening)
            return unreadableFigureMessage(QStringLiteral("Opening balance"), texts.openingBalance);
        input.openingBalancePaise = *opening;
    }
    // For a cash account these fields keep their initial values, whatever the texts held. For a
    // bank account blank texts become none, and the IFSC is stored in capitals.
    if (!isCashAccount) {
        input.bankName = trimToNull(texts.bankName);
        input.accountNumberLast4 = trimToNull(last4);
        input.ifsc = ifsc.isEmpty() ? std::nullopt : std::optional<QString>(ifsc.toUpper());
        input.upiId = trimToNull(upi);
    }
    return input;
}

std::variant<QString, std::int64_t> checkPositiveAmount(const QString &text)
{
    const std::optional<std::int64_t> amount = readAmountToPaise(text);
    // Separates unreadable text from an empty box: "abc" gets the message about the figure, while
    // "" and "0" both get the request for an amount above zero.
    if (!amount && !text.trimmed().isEmpty())
        return unreadableFigureMessage(QStringLiteral("Amount"), text);
    if (!amount || *amount <= 0)
        return QStringLiteral("Enter an amount greater than zero.");
    return *amount;
}

std::variant<QString, std::int64_t> checkTransfer(const std::optional<QString> &fromUuid,
                                                  const std::optional<QString> &toUuid,
                                                  const QString &amountText)
{
    // Must come before the comparison below, which dereferences both uuids.
    if (!fromUuid || !toUuid)
        return QStringLiteral("Pick both accounts.");
    if (*fromUuid == *toUuid)
        return QStringLiteral("Choose two different accounts.");
    return checkPositiveAmount(amountText);
}

} // namespace tarsin

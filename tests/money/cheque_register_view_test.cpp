/*
 * Checks the texts and choices behind the cheque register's screen and the expense category
 * prompts, using values built in memory and no database. Register entries are put open first and
 * added one by one to a summary, from which the section subtitles are made. Other checks cover the
 * deposit account offered, the menu by state, and the wording for a category that is in use.
 */
#include "money/cheque_register_view.h"
#include "money/expense_category_prompts.h"
#include "shared/money_format.h"

#include <gtest/gtest.h>

using namespace tarsin;
namespace view = chequeRegisterView;

namespace {

// Fills only what the checks need. The last argument is the uuid of the deposit account; its name
// stays unset, as for an account that no longer exists.
ChequeRegisterEntry cheque(std::int64_t id, const char *status, std::int64_t amount,
                           std::optional<QString> accountChequeRegisterView = std::nullopt)
{
    ChequeRegisterEntry entry;
    entry.paymentId = id;
    entry.status = QString::fromUtf8(status);
    entry.amount = amount;
    entry.depositAccountUuid = std::move(accountChequeRegisterView);
    return entry;
}

MoneyAccount accountChequeRegisterView(const char *uuid)
{
    MoneyAccount a;
    a.uuid = QString::fromUtf8(uuid);
    return a;
}

} // namespace

// The pending sum takes the open cheques alone: 100000 + 200000 + 50000 = 350000. The closed ones
// are worth 1 each, so a stray one would change the text.
TEST(ChequeRegisterView, OpenFirstAndTheSummaryOfWhatIsShown)
{
    std::vector<ChequeRegisterEntry> entries{cheque(5, "open", 100000), cheque(4, "bounced", 1),
                                             cheque(3, "open", 200000), cheque(2, "cleared", 1),
                                             cheque(1, "open", 50000)};
    view::openFirst(entries);
    std::vector<std::int64_t> ids;
    view::Summary summary;
    for (const ChequeRegisterEntry &entry : entries) {
        // Collects ids and summary in the same pass, as the summary covers whatever entries are
        // added to it.
        ids.push_back(entry.paymentId);
        view::add(summary, entry);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 3, 1, 4, 2})); // each part keeps its order
    EXPECT_EQ(view::openSubtitle(summary), QStringLiteral("3 pending \u00b7 ") +
                                               formatMoney(350000) +
                                               QStringLiteral(" not yet in any account"));
    EXPECT_EQ(view::closedSubtitle(summary), QStringLiteral("2 cleared / bounced"));
    EXPECT_EQ(view::openSubtitle({}), QStringLiteral("No uncleared cheques"));
    EXPECT_EQ(view::closedSubtitle({}), QStringLiteral("No cleared or bounced cheques yet"));

    ChequeRegisterEntry cleared = cheque(7, "cleared", 1);
    EXPECT_EQ(view::depositedTo(cleared), QString()); // its account is gone
    cleared.depositAccountName = QStringLiteral("Bank B");
    EXPECT_EQ(view::depositedTo(cleared), QStringLiteral("Bank B"));
    // An account name on an open cheque must not be shown as a deposit, since nothing has been
    // deposited yet.
    ChequeRegisterEntry open = cheque(8, "open", 1);
    open.depositAccountName = QStringLiteral("Bank B");
    EXPECT_EQ(view::depositedTo(open), QString());
}

TEST(ChequeRegisterView, DepositChoiceAndConfirmation)
{
    const std::vector<MoneyAccount> accounts = {accountChequeRegisterView("cash"),
                                                accountChequeRegisterView("b")};
    // The cheque's own account is offered if it is in the list, otherwise the first one listed;
    // with no accounts there is nothing to offer.
    EXPECT_EQ(view::initialDepositAccount(cheque(1, "open", 1, QStringLiteral("b")), accounts),
              QStringLiteral("b"));
    EXPECT_EQ(view::initialDepositAccount(cheque(1, "open", 1, QStringLiteral("gone")), accounts),
              QStringLiteral("cash"));
    EXPECT_EQ(view::initialDepositAccount(cheque(1, "open", 1), accounts), QStringLiteral("cash"));
    EXPECT_EQ(view::initialDepositAccount(cheque(1, "open", 1), {}), std::nullopt);
    EXPECT_FALSE(
        view::bounceConfirmText(cheque(1, "open", 1)).contains(QStringLiteral("deposit account")));
    // An open cheque offers two actions, while a bounced one offers none, as no transition leads
    // out of that state.
    EXPECT_EQ(view::menuItems(QStringLiteral("open")).size(), 2);
    EXPECT_TRUE(view::menuItems(QStringLiteral("bounced")).isEmpty());
}

// The stored kind other_income is worded as "income", and the noun takes its plural from the
// count.
TEST(ExpenseCategoryPrompts, KindWordAndPlural)
{
    EXPECT_EQ(
        expenseCategoryPrompts::inUseText(QStringLiteral("Rent"), 3, QStringLiteral("expense")),
        QStringLiteral("\u201cRent\u201d is used on 3 expenses \u2014 can\u2019t delete it."));
    EXPECT_EQ(
        expenseCategoryPrompts::inUseText(QStringLiteral("Interest"), 1,
                                          QStringLiteral("other_income")),
        QStringLiteral("\u201cInterest\u201d is used on 1 income \u2014 can\u2019t delete it."));
    EXPECT_EQ(
        expenseCategoryPrompts::stillInUseText(QStringLiteral("Interest"),
                                               QStringLiteral("other_income")),
        QStringLiteral(
            "\u201cInterest\u201d couldn\u2019t be deleted \u2014 it\u2019s in use by a income."));
}

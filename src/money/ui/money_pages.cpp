/*
 * Picks the money page for a matched route by comparing the route's pattern rather than the
 * visited path, so an account page is found whatever uuid the path holds. Patterns without a uuid
 * are settled first; the two account pages then share one uuid and one way back.
 */
#include "money/ui/money_pages.h"

#include "money/ui/account_detail_page.h"
#include "money/ui/account_statement_page.h"
#include "money/ui/cash_bank_screen.h"
#include "money/ui/cheque_register_screen.h"
#include "money/ui/expenses_screen.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

QWidget *buildMoneyPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1StringView("/cheques"))
        return new ChequeRegisterScreen(container, parent);
    if (pattern == QLatin1StringView("/expenses"))
        return new ExpensesScreen(container, expensesConfig(), parent);
    if (pattern == QLatin1StringView("/other-income"))
        return new ExpensesScreen(container, otherIncomeConfig(), parent);
    if (pattern == QLatin1StringView("/cash-bank"))
        return new CashBankScreen(container, parent);
    const QString uuid = match.params.value(QStringLiteral("uuid"));
    AppRouter &router = container.read(routerProvider);
    // Falls back to the account list when pop() returns false, so Back still leads somewhere. The
    // router is held by reference and must outlive the page that keeps this callback.
    const auto back = [&router] {
        if (!router.pop())
            router.go(QStringLiteral("/cash-bank"));
    };
    if (pattern == QLatin1StringView("/cash-bank/:uuid"))
        return new AccountDetailPage(container, uuid, back, parent);
    if (pattern == QLatin1StringView("/cash-bank/:uuid/statement"))
        return new AccountStatementPage(container, uuid, back, parent);
    return nullptr;
}

} // namespace tarsin

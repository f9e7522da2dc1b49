#include "safety/ui/fy_lock_check.h"

#include "safety/closed_financial_year_exception.h"
#include "safety/fy_lock_guard.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

QCoro::Task<bool> dateIsOpenOrSay(QWidget *screen, ProviderContainer &container, std::int64_t date)
{
    QPointer<QWidget> self(screen);
    const auto open =
        co_await featureUi::outcomeOf(container.read(fyLockGuardProvider).assertDateOpen(date));
    if (!self)
        co_return false;
    try {
        open.get();
    } catch (const ClosedFinancialYearException &closed) {
        showFyClosedSnack(screen, closed);
        co_return false;
    } catch (...) {
        // The store checks again when it writes; a check that could not run stops nothing.
    }
    co_return true;
}

} // namespace tarsin

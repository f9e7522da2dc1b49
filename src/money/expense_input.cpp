#include "money/expense_input.h"

namespace tarsin {

std::int64_t gstIncludedPaise(std::int64_t amountPaise, std::int64_t rateBps)
{
    if (amountPaise <= 0 || rateBps <= 0)
        return 0;
    // amount * rate / (10000 + rate), split so that no product can overflow.
    const std::int64_t divisor = 10000 + rateBps;
    const std::int64_t whole = amountPaise / divisor;
    const std::int64_t rest = amountPaise % divisor;
    return whole * rateBps + (2 * rest * rateBps + divisor) / (2 * divisor);
}

} // namespace tarsin

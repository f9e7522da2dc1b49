/*
 * Turns an advance and a party's open invoices into starting amount texts, and turns the edited
 * texts back into allocations with a verdict. Texts and invoices are matched by index, so both
 * calls need the same invoices in the same order.
 */
#include "money/settlement_form.h"

#include "money/invoice_payment_form.h"
#include "money/money_input.h"
#include "shared/money_format.h"

#include <algorithm>

namespace tarsin {

namespace {

std::int64_t owed(const OpenInvoiceForSettlement &invoice)
{
    return std::max<std::int64_t>(invoice.outstandingPaise(), 0);
}

} // namespace

std::vector<QString> prefillSettlementTexts(std::int64_t unallocatedPaise,
                                            const std::vector<OpenInvoiceForSettlement> &invoices)
{
    std::vector<QString> texts;
    texts.reserve(invoices.size());
    std::int64_t left = std::max<std::int64_t>(unallocatedPaise, 0);
    for (const OpenInvoiceForSettlement &invoice : invoices) {
        // With 5000 left and invoices owing 3000 and 4000, the fills are 3000 and 2000; later rows
        // stay empty.
        const std::int64_t fill = left > 0 ? std::min(left, owed(invoice)) : 0;
        texts.push_back(fill == 0 ? QString() : plainRupees(fill));
        left -= fill;
    }
    return texts;
}

SettlementCheck checkSettlement(std::int64_t unallocatedPaise,
                                const std::vector<OpenInvoiceForSettlement> &invoices,
                                const std::vector<QString> &texts)
{
    SettlementCheck check;
    bool rowsFit = true;
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const std::optional<std::int64_t> read =
            i < texts.size() ? readAmountOrBlank(texts[i]) : std::optional<std::int64_t>(0);
        // Unreadable text adds 0 here but still fails the check through rowsFit. Allocations can
        // be filled even then, so isValid has to be read first.
        const std::int64_t amount = read.value_or(0);
        check.totalPaise += amount;
        if (!read || amount < 0 || amount > owed(invoices[i]))
            rowsFit = false;
        if (amount >= 1)
            check.allocations.push_back({invoices[i].invoiceId, amount});
    }
    check.leftPaise = unallocatedPaise - check.totalPaise;
    check.isValid = rowsFit && check.totalPaise > 0 && check.totalPaise <= unallocatedPaise;
    return check;
}

} // namespace tarsin

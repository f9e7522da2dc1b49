#pragma once

#include "database/tables/invoice_tables.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_kind_traits.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

class Connection;
class ItemBatchesDao;

// What one bill does to the rest of the books, line by line: the line and charge rows, the
// item's stock with its movement and batch quantity, and the serial numbers. Saving a bill and
// rewriting a purchase write their lines through the same code; deleting, editing and
// restoring move the stock of saved lines through it as well.
class InvoiceLineEffects final
{
public:
    InvoiceLineEffects(Connection &connection, const InvoiceKindTraits &traits,
                       std::int64_t invoiceId, QString invoiceUuid);

    // Inserts the line with its links and applies its stock, batch and serial effects.
    void writeLine(const InvoiceLinesCompanion &line,
                   const std::optional<LineBatchSelection> &batch,
                   const std::optional<LineSerialSelection> &serials);
    void writeCharge(const InvoiceChargesCompanion &charge);

    // Moves a saved line's stock quantity by `sign` (the bill's own sign re-applies it, the
    // opposite sign undoes it); reaches hidden items too, so a later deletion of the item never
    // leaves its stock unbalanced.
    void moveSavedLineStock(const InvoiceLine &line, int sign);

private:
    void refuseUnknownBatch(ItemBatchesDao &batches, std::int64_t itemId,
                            const LineBatchSelection &batch);
    void moveStock(std::int64_t itemId, std::int64_t deltaMilli,
                   const std::optional<QString> &batchUuid, bool requireLiveItem);
    void applySerials(std::int64_t itemId, const std::optional<QString> &itemUuid,
                      const LineSerialSelection &serials);

    Connection &m_connection;
    const InvoiceKindTraits &m_traits;
    std::int64_t m_invoiceId;
    QString m_invoiceUuid;
};

} // namespace tarsin

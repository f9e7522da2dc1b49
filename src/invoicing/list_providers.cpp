/*
 * Supplies the rows of the bill, document and template lists and the contents of the bill detail
 * pages. The list providers are live and hand over whole lists, while readFirstBills fetches a
 * limited number of bills once so that a list can show something early. Detail pages of both sides
 * share one builder and are also read once, so a change shows only after they are invalidated.
 */
#include "invoicing/list_providers.h"

#include "database/app_database_provider.h"
#include "database/live_list_provider.h"
#include "invoicing/invoice_templates_dao.h"

namespace tarsin {

namespace {

// Builds the detail provider for one side, keyed by bill id. The side is captured by value because
// the callback runs after this function has returned.
FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64> billDetailProvider(QString name,
                                                                                BillSide side)
{
    return FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64>(
        std::move(name), [side](ProviderContainer &c, const qint64 &id) {
            auto value = std::make_unique<LiveValue<std::optional<BillDetail>>>();
            // The id is copied into the inner callback: it arrives as a reference, and the read
            // may still be pending when the builder returns. bindFuture passes the result on to
            // the value already handed out.
            bindFuture(*value, c.read(appDatabaseProvider).run([id, side](Connection &connection) {
                return readBillDetail(connection, id, side);
            }));
            return value;
        });
}

} // namespace

// Unlike the live providers below, this passes a count to readBillList and returns a plain future,
// so the caller gets one result and no later updates.
QFuture<ListRows<BillListRow>> readFirstBills(ProviderContainer &container, BillSide side,
                                              int count)
{
    return container.read(appDatabaseProvider).run([side, count](Connection &c) {
        return ListRows<BillListRow>(
            std::make_shared<const std::vector<BillListRow>>(readBillList(c, side, count)));
    });
}

const Provider<LiveValue<ListRows<BillListRow>>> liveInvoicesProvider =
    liveListProvider<BillListRow>(QStringLiteral("liveInvoicesProvider"),
                                  [](Connection &c) { return readBillList(c, BillSide::Sales); });

const Provider<LiveValue<ListRows<BillListRow>>> livePurchasesProvider =
    liveListProvider<BillListRow>(QStringLiteral("livePurchasesProvider"), [](Connection &c) {
        return readBillList(c, BillSide::Purchases);
    });

// The document type is the key, so each type keeps its own rows.
const FamilyProvider<LiveValue<ListRows<DocumentListRow>>, PreSaleDocType>
    liveDocumentRowsProvider = liveListFamilyProvider<DocumentListRow, PreSaleDocType>(
        QStringLiteral("liveDocumentRowsProvider"),
        [](Connection &c, PreSaleDocType type) { return readDocumentList(c, type); });

const Provider<LiveValue<ListRows<InvoiceTemplate>>> liveTemplateRowsProvider =
    liveListProvider<InvoiceTemplate>(
        QStringLiteral("liveTemplateRowsProvider"),
        [](Connection &c) { return InvoiceTemplatesDao(c).liveTemplates(); });

// This and the purchase provider differ only in name and side, and each keeps its own values, so
// one id read through both gives two separate entries.
const FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64> invoiceDetailProvider =
    billDetailProvider(QStringLiteral("invoiceDetailProvider"), BillSide::Sales);

const FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64> purchaseDetailProvider =
    billDetailProvider(QStringLiteral("purchaseDetailProvider"), BillSide::Purchases);

} // namespace tarsin

#pragma once

#include "database/tables/invoice_tables.h"
#include "invoicing/bill_detail.h"
#include "invoicing/bill_list.h"
#include "invoicing/document_list.h"
#include "invoicing/pre_sale_doc_type.h"
#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QFuture>

#include <optional>

namespace tarsin {

class ProviderContainer;

// Live sales invoices and credit notes, newest first, as the sales list reads them.
extern const Provider<LiveValue<ListRows<BillListRow>>> liveInvoicesProvider;
// Live purchase bills and debit notes, newest first.
extern const Provider<LiveValue<ListRows<BillListRow>>> livePurchasesProvider;
// Live documents of one kind, newest first, as its list reads them.
extern const FamilyProvider<LiveValue<ListRows<DocumentListRow>>, PreSaleDocType>
    liveDocumentRowsProvider;

// The newest `count` bills of one side, read once: what a list shows before its whole rows.
QFuture<ListRows<BillListRow>> readFirstBills(ProviderContainer &container, BillSide side,
                                              int count);

// Live recurring templates, newest first, for the templates list.
extern const Provider<LiveValue<ListRows<InvoiceTemplate>>> liveTemplateRowsProvider;

// One read of a sales invoice or credit note page; the page invalidates it after a change.
extern const FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64> invoiceDetailProvider;
// One read of a purchase bill or debit note page.
extern const FamilyProvider<LiveValue<std::optional<BillDetail>>, qint64> purchaseDetailProvider;

} // namespace tarsin

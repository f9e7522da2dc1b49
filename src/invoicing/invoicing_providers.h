#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/invoice_tables.h"
#include "invoicing/documents_dao.h"
#include "invoicing/documents_repository.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/pre_sale_doc_type.h"
#include "invoicing/recurring_repository.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <optional>
#include <vector>

namespace tarsin {

extern const Provider<InvoiceRepository> invoiceRepositoryProvider;

extern const Provider<DocumentsRepository> documentsRepositoryProvider;
// Live documents of one kind, latest date first.
extern const FamilyProvider<LiveValue<std::vector<Document>>, PreSaleDocType> documentListProvider;
// One read of a document with its rows; screens that change it invalidate it.
extern const FamilyProvider<LiveValue<std::optional<DocumentWithLines>>, qint64>
    documentDetailProvider;

extern const Provider<RecurringRepository> recurringRepositoryProvider;
// The due list as of the moment it is read; the due queue invalidates it after each action.
extern const Provider<LiveValue<std::vector<RecurringDue>>> recurringDueProvider;
extern const Provider<LiveValue<std::vector<InvoiceTemplate>>> liveTemplatesProvider;

} // namespace tarsin

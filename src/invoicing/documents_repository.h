#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/documents_dao.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/pre_sale_doc_type.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// The fields only some kinds have; a save writes its own kind's and NULL in the others.
struct PreSaleExtras
{
    std::optional<std::int64_t> validUntil{};   // estimates, proforma invoices
    std::optional<QString> vehicleNumber{};     // delivery challans
    std::optional<QString> transportNote{};     // delivery challans
    std::optional<std::int64_t> deliveryBy{};   // sale and purchase orders
    std::optional<std::int64_t> advancePaise{}; // sale and purchase orders, for information only
};

struct DocumentInput
{
    BillInput bill; // batch and serial selections are ignored
    PreSaleExtras extras;
};

struct DocumentDraft
{
    DocumentsCompanion document;
    std::vector<DocumentLinesCompanion> lines;
    std::vector<DocumentChargesCompanion> charges;
};

// Validates and prices pre-sale documents before the store, and turns an open one into a bill.
// Every operation passes the financial-year lock inside the same worker job as its write.
class DocumentsRepository final
{
public:
    explicit DocumentsRepository(AppDatabase &db);

    QFuture<Document> createDocument(PreSaleDocType type, DocumentInput input);
    QFuture<Document> updateDocument(std::int64_t id, DocumentInput input);
    QFuture<bool> deleteDocument(std::int64_t id);
    QFuture<ConversionResult> convertDocument(std::int64_t id);
    QFuture<std::optional<DocumentWithLines>> getDocumentWithLines(std::int64_t id);

    static Document createDocument(Connection &connection, PreSaleDocType type,
                                   const DocumentInput &input);
    static Document updateDocument(Connection &connection, std::int64_t id,
                                   const DocumentInput &input);
    static bool deleteDocument(Connection &connection, std::int64_t id);
    static ConversionResult convertDocument(Connection &connection, std::int64_t id);

    // Every pre-sale kind is priced as a sale, purchase orders included.
    static DocumentDraft buildDocumentDraft(const CompanyProfileData &profile, PreSaleDocType type,
                                            const DocumentInput &input);
    // The bill a conversion writes, priced afresh with the settings in force now.
    static InvoiceDraft buildConvertedInvoiceDraft(const CompanyProfileData &profile,
                                                   const DocumentWithLines &document,
                                                   const QString &invoiceType, InvoiceKind kind);

private:
    AppDatabase &m_db;
};

} // namespace tarsin

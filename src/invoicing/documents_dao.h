#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/document_tables.h"
#include "database/tables/invoice_tables.h"
#include "invoicing/pre_sale_doc_type.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// A live pre-sale document with its live lines (by id) and live charges (by sort_order).
struct DocumentWithLines
{
    Document document;
    std::vector<DocumentLine> lines;
    std::vector<DocumentCharge> charges;
    // The bill a conversion made, while it is not deleted.
    std::optional<std::int64_t> convertedBillId;
    QString convertedBillNumber;
    bool convertedToPurchase = false;
};

// The bill a conversion made.
struct ConversionResult
{
    std::int64_t invoiceId = 0;

    bool operator==(const ConversionResult &) const = default;
};

// The pre-sale documents' tables. They never move stock, money, batches or serial numbers;
// each write is one transaction with its number allocation.
class DocumentsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Numbers and inserts a new open document; the header must carry doc_type and doc_date.
    Document insertDocument(const DocumentsCompanion &header,
                            const std::vector<DocumentLinesCompanion> &lines,
                            const std::vector<DocumentChargesCompanion> &charges);
    // Rewrites an open document (number, uuid and created_at kept; old rows soft-deleted).
    // DocumentStateException for a missing, deleted, converted or closed one.
    Document updateDocumentTransaction(std::int64_t id, const DocumentsCompanion &header,
                                       const std::vector<DocumentLinesCompanion> &lines,
                                       const std::vector<DocumentChargesCompanion> &charges);
    std::optional<DocumentWithLines> getDocumentWithLines(std::int64_t id);
    // Stamps the document and its live rows with one instant; false when none was live.
    bool deleteDocumentTransaction(std::int64_t id);
    // Writes the bill through the invoice save, links it and marks the document converted,
    // after checking again (by uuid) that it is still live and open.
    ConversionResult convertDocumentTransaction(const InvoicesCompanion &invoice,
                                                const std::vector<InvoiceLinesCompanion> &lines,
                                                const std::vector<InvoiceChargesCompanion> &charges,
                                                const QString &documentUuid);

    // Live documents of one kind, latest date first, then newest id.
    std::vector<Document> documentsOfType(PreSaleDocType type);
    static LiveQuery<std::vector<Document>> *
    watchDocumentsOfType(AppDatabase &db, PreSaleDocType type, QObject *parent = nullptr);

    // The uuid of the row with that id (deleted or not); nothing without an id or a row.
    std::optional<QString> partyUuidOf(const std::optional<std::int64_t> &id);
    std::optional<QString> itemUuidOf(const std::optional<std::int64_t> &id);

private:
    void insertRows(std::int64_t documentId, const QString &documentUuid,
                    const std::vector<DocumentLinesCompanion> &lines,
                    const std::vector<DocumentChargesCompanion> &charges);
};

} // namespace tarsin

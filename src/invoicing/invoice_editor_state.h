#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/editor_line_row.h"
#include "invoicing/gst_calculator.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_editor_mode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsin {

// What the line table and totals panel show: one result per row (none for rows that do not
// count) and the bill's figures when there is anything to price.
struct EditorTotals
{
    std::vector<std::optional<GstLineResult>> rows;
    std::optional<GstResult> bill;
    std::int64_t subtotalPaise = 0; // counted rows' quantity × rate, before discount
    std::int64_t discountPaise = 0; // counted rows' discounts

    bool operator==(const EditorTotals &) const = default;
};

// Where the keyboard focus should go next; the screen moves it after the next frame.
enum class EditorFocusTarget {
    Party,
    Scan,
    LineItem,
    LineQuantity,
    LineRate,
    LineDiscount,
    ChargeAmount,
    Advance,
};

enum class ScanOutcome {
    Unknown,
    AddLine,
    IncrementLine,
};

struct ScanResult
{
    ScanOutcome outcome = ScanOutcome::Unknown;
    std::optional<Item> item;
    int row = -1; // incrementLine: the row that holds the item
};

// The code of a scanned text: trailing carriage returns and line feeds dropped, then trimmed.
QString trimTrailingNewlines(const QString &text);
// The first item whose normalised barcode equals the code; a row already holding it (lowest
// index first) is raised instead of adding a line.
ScanResult resolveBarcodeScan(const std::vector<Item> &items,
                              const std::vector<EditorLineRow> &rows, const QString &scanned);

// The live items a bill picks from, with each one's place by id: made once per read of the
// list (away from the UI thread) and shared by every holder.
struct ActiveItems
{
    std::vector<Item> items;
    QHash<std::int64_t, std::size_t> places;
};
std::shared_ptr<const ActiveItems> indexActiveItems(std::vector<Item> items);

// Everything typed into the document editor, and the operations its controls call. Plain
// logic: the screen binds to it and follows changed() and focusRequested().
class InvoiceEditorState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceEditorState)

public:
    explicit InvoiceEditorState(InvoiceEditorMode mode,
                                std::optional<std::int64_t> purchaseId = std::nullopt,
                                std::optional<std::int64_t> documentId = std::nullopt,
                                QObject *parent = nullptr);

    InvoiceEditorMode mode() const { return m_mode; }
    const EditorModeTraits &traits() const { return editorModeTraits(m_mode); }
    std::optional<std::int64_t> purchaseId() const { return m_purchaseId; }
    std::optional<std::int64_t> documentId() const { return m_documentId; }
    bool isEditing() const;
    QString title() const { return editorModeTitle(m_mode, isEditing()); }

    // Context from the live lists.
    void setCompanyProfile(std::optional<CompanyProfileData> profile);
    const std::optional<CompanyProfileData> &companyProfile() const { return m_profile; }
    QString companyStateCode() const;
    // False for a shop not registered for GST: its bills carry no tax, so the editor shows none.
    bool gstApplies() const { return !m_profile || m_profile->gstEnabled; }
    void setActiveItems(std::vector<Item> items);
    // A new read of the list: only the lines whose item's stock reads differently change, and
    // only they are named in linesChanged(); the rest of the bill is not worked out again.
    // Scans made before the first list arrived are taken then.
    void setIndexedItems(std::shared_ptr<const ActiveItems> items);
    bool hasActiveItems() const { return m_itemsArrived; }
    const std::vector<Item> &activeItems() const { return m_items->items; }
    // The same list, for views that keep it: one copy serves every line.
    std::shared_ptr<const std::vector<Item>> sharedActiveItems() const
    {
        return {m_items, &m_items->items};
    }

    // Lines.
    const std::vector<EditorLineRow> &lineRows() const { return m_rows; }
    void addLineRow(bool focus = true);
    void removeLineRow(int row);
    void focusNextLineOrAdd(int row);
    void selectItemForLine(int row, const Item &item);
    void setLineItemText(int row, const QString &text);
    void setLineQuantityText(int row, const QString &text);
    // Typed by the user: the rate no longer follows the item's prices.
    void setLineRateText(int row, const QString &text);
    void setLineDiscountText(int row, const QString &text);
    void setLineGstRate(int row, std::int64_t bps);
    void switchLineUnit(int row, const QString &unit);
    QStringList lineUnitChoices(int row) const;
    bool isWholesaleBadgeShown(int row) const;
    void setLinePickedBatch(int row, std::optional<QString> batchUuid);
    void setLineBatchNumberText(int row, const QString &text);
    void setLineBatchExpiry(int row, std::optional<std::int64_t> expiry);
    void setLineSerialNumbersText(int row, const QString &text);
    void setLinePickedSerials(int row, const QStringList &uuids);
    void applyWholesaleRate(int row);
    void recalculateAllLines();

    // Charges.
    const std::vector<EditorChargeRow> &chargeRows() const { return m_charges; }
    void addChargeRow();
    void removeChargeRow(int index);
    void setChargeName(int index, const QString &text);
    void setChargeAmount(int index, const QString &text);
    void setChargeSac(int index, const QString &text);
    void setChargeGstRate(int index, std::int64_t bps);

    // Party.
    const std::optional<Party> &party() const { return m_party; }
    bool isWalkIn() const { return m_walkIn; }
    const QString &partyText() const { return m_partyText; }
    // Typed into the party field. Emptying it lets go of the chosen party.
    void setPartyText(const QString &text);
    // What the party field shows for the current choice: the party's name, the walk-in text, or
    // nothing.
    QString chosenPartyText() const;
    // The field names what will be billed; otherwise the save refuses.
    bool partyTextMatchesChoice() const;
    // Focus left the party field without a choice: it shows the chosen party again.
    void leavePartyField();
    void selectParty(const Party &party);
    void setWalkIn();
    void focusPartyField();
    std::optional<QString> editorPartyStateCode() const;
    std::optional<bool> editorInterState() const;

    // Header fields.
    std::int64_t documentDate() const { return m_documentDate; }
    void setDocumentDate(std::int64_t millis);
    std::optional<std::int64_t> billDate() const { return m_billDate; }
    void setBillDate(std::optional<std::int64_t> millis);
    std::optional<std::int64_t> validUntilDate() const { return m_validUntil; }
    void setValidUntilDate(std::optional<std::int64_t> millis);
    std::optional<std::int64_t> deliveryByDate() const { return m_deliveryBy; }
    void setDeliveryByDate(std::optional<std::int64_t> millis);
    const QString &againstInvoiceText() const { return m_againstInvoice; }
    void setAgainstInvoiceText(const QString &text);
    const QString &supplierBillNumberText() const { return m_supplierBillNumber; }
    void setSupplierBillNumberText(const QString &text);
    const QString &vehicleNumberText() const { return m_vehicleNumber; }
    void setVehicleNumberText(const QString &text);
    const QString &transportNoteText() const { return m_transportNote; }
    void setTransportNoteText(const QString &text);
    const QString &advanceText() const { return m_advance; }
    void setAdvanceText(const QString &text);
    const QString &scanText() const { return m_scanText; }
    void setScanText(const QString &text) { m_scanText = text; }

    // Flags.
    bool isSaving() const { return m_saving; }
    void setEditorSaving() { setSaving(true); }
    void clearEditorSaving() { setSaving(false); }
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    std::optional<bool> cashPaidOverride() const { return m_cashPaidOverride; }
    void setCashPaidOverride(bool cashPaid);
    bool pricesIncludeGst() const { return m_pricesIncludeGst; }
    void setPricesIncludeGst(bool inclusive);
    bool isCashPaidSale() const;
    bool isPurchaseSide() const { return traits().purchaseSide; }
    // Beside the totals of a purchase whose supplier has no valid GSTIN: the tax is worked
    // out as the supplier's bill shows it, but the law gives no credit for it. Empty otherwise.
    QString inputTaxNote() const;
    // Nothing chosen and nothing typed: Close needs no question.
    bool isUntouched() const;

    // The figures of the current rows, kept up to date by every change.
    const EditorTotals &totals() const { return m_totals; }
    // When the bill sells more of the row's item than is in stock: what the row warns. The
    // save goes ahead all the same, since stock may go below zero.
    QString lineStockWarning(int row) const;
    // Priced like the save prices them: while GST is switched off every rate counts as 0.
    EditorTotals computeEditorTotals() const;

    std::vector<InvoiceLineDraft> collectLineDrafts() const;
    std::vector<InvoiceChargeDraft> collectChargeDrafts() const;

    // Barcode scans; ignored while saving. A new item goes to the first row without content, or
    // to a new row.
    void handleBarcodeScan(const QString &scanned);

    // After Save & New: a fresh document of the same kind.
    void resetForNextDocument();

    // A stored purchase bill or pre-sale document, replacing everything in one step. Items are
    // looked up among the active items; a missing one leaves the line without an item.
    struct LoadedLine
    {
        std::optional<std::int64_t> itemId;
        std::optional<Item> item; // when the reader found it live; else looked up by id
        QString description;
        std::optional<QString> hsnCode;
        QString unit;
        std::int64_t quantityMilli = 0;
        std::int64_t ratePaise = 0;
        std::int64_t discountPaise = 0;
        std::int64_t taxRateBps = 0;
        std::int64_t cessRateBps = 0;
        bool priceIsInclusive = false;
        QString batchNumber;
        std::optional<std::int64_t> batchExpiry;
        QString serialNumbers;
    };
    struct LoadedCharge
    {
        QString label;
        std::int64_t amountPaise = 0;
        std::int64_t taxRateBps = 0;
        std::optional<QString> sacCode;
    };
    struct LoadedRecord
    {
        std::optional<Party> party;
        std::int64_t date = 0;
        std::optional<std::int64_t> billDate;
        QString supplierBillNumber;
        std::optional<std::int64_t> validUntil;
        QString vehicleNumber;
        QString transportNote;
        std::optional<std::int64_t> deliveryBy;
        std::optional<std::int64_t> advancePaise;
        std::vector<LoadedLine> lines;
        std::vector<LoadedCharge> charges;
    };
    void applyLoadedRecord(const LoadedRecord &record);

Q_SIGNALS:
    // Any change: views rebuild from the state.
    void changed();
    // These lines show something else; nothing else did change.
    void linesChanged(const QList<int> &rows);
    void focusRequested(tarsin::EditorFocusTarget target, int row);
    void snackRequested(const QString &message, int millis);

private:
    EditorLineRow newRow();
    EditorChargeRow newCharge();
    bool validRow(int row) const { return row >= 0 && row < int(m_rows.size()); }
    bool validCharge(int index) const { return index >= 0 && index < int(m_charges.size()); }
    void setSaving(bool saving);
    void rebuild();
    void recalculateRows();
    std::vector<QString> computeStockWarnings() const;

    InvoiceEditorMode m_mode;
    std::optional<std::int64_t> m_purchaseId;
    std::optional<std::int64_t> m_documentId;
    std::optional<CompanyProfileData> m_profile;
    std::shared_ptr<const ActiveItems> m_items = std::make_shared<ActiveItems>();
    bool m_itemsArrived = false;
    QStringList m_pendingScans; // scanned before the list arrived
    std::uint64_t m_nextKey = 1;

    std::vector<EditorLineRow> m_rows;
    std::vector<EditorChargeRow> m_charges;
    QString m_partyText;
    QString m_scanText;
    QString m_againstInvoice;
    QString m_supplierBillNumber;
    std::optional<Party> m_party;
    bool m_walkIn = false;
    std::int64_t m_documentDate = 0;
    std::optional<std::int64_t> m_billDate;
    bool m_saving = false;
    std::optional<std::int64_t> m_validUntil;
    QString m_vehicleNumber;
    QString m_transportNote;
    std::optional<std::int64_t> m_deliveryBy;
    QString m_advance;
    bool m_loading = false;
    std::optional<bool> m_cashPaidOverride;
    bool m_pricesIncludeGst = true;
    EditorTotals m_totals;
    std::vector<QString> m_stockWarnings;
};

} // namespace tarsin

/*
 * Pins down what the editor does differently per mode, using tables of cases checked in a loop.
 * The first table covers titles, party types, serial and batch handling and the print route; a
 * second maps route patterns to the mode they open. Between them, a test builds editor states to
 * show which id turns a title into its edit form. Nothing here touches a database, and the states
 * are never saved.
 */
#include "invoicing/invoice_editor_mode.h"
#include "invoicing/invoice_editor_state.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using M = InvoiceEditorMode;

TEST(EditorModeTable, EveryModeHasItsTitlesPartiesSerialsAndPrintRoute)
{
    // One row holds the full expectation for a mode, so a new mode needs one new row here rather
    // than a test of its own.
    struct Case
    {
        M mode;
        const char *newTitle;
        const char *editTitle;
        bool vendors, customers, both;
        SerialCaptureMode serials;
        BatchFieldKind batches;
        bool purchaseSide, cashToggle;
        const char *printRoute;
    };
    using S = SerialCaptureMode;
    using B = BatchFieldKind;
    // Being on the purchase side does not decide how serials and batches are entered: a purchase
    // order captures new numbers, while a debit note is purchase side too and picks from stock.
    // The four bill modes share the /invoices print route; the other five put their document type
    // into the path.
    const Case cases[] = {
        {M::Sale, "Sales Invoice", "Sales Invoice", true, true, true, S::PickInStock,
         B::PickExisting, false, true, "/invoices/7/preview"},
        {M::Purchase, "Purchase Bill", "Edit Purchase Bill", true, false, true, S::CaptureNumbers,
         B::EnterNumber, true, false, "/invoices/7/preview"},
        {M::CreditNote, "Credit Note", "Credit Note", true, true, true, S::PickSold,
         B::PickExisting, false, false, "/invoices/7/preview"},
        // Returning goods to a vendor takes them out of a batch the item already has.
        {M::DebitNote, "Debit Note", "Debit Note", true, false, true, S::PickInStock,
         B::PickExisting, true, false, "/invoices/7/preview"},
        {M::Estimate, "Quotation / Estimate", "Edit Estimate", false, true, true, S::PickInStock,
         B::PickExisting, false, false, "/documents/estimate/7/preview"},
        {M::Proforma, "Proforma Invoice", "Edit Proforma Invoice", false, true, true,
         S::PickInStock, B::PickExisting, false, false, "/documents/proforma/7/preview"},
        {M::DeliveryChallan, "Delivery Challan", "Edit Delivery Challan", true, true, true,
         S::PickInStock, B::PickExisting, false, false, "/documents/delivery_challan/7/preview"},
        {M::SaleOrder, "Sale Order", "Edit Sale Order", false, true, true, S::PickInStock,
         B::PickExisting, false, false, "/documents/sale_order/7/preview"},
        {M::PurchaseOrder, "Purchase Order", "Edit Purchase Order", true, false, true,
         S::CaptureNumbers, B::EnterNumber, true, false, "/documents/purchase_order/7/preview"},
    };
    for (const Case &c : cases) {
        // Names the mode in a failure message, since the checks below fail at the same place for
        // each row.
        SCOPED_TRACE(editorModeText(c.mode).toStdString());
        EXPECT_EQ(editorModeTitle(c.mode, false), QString::fromUtf8(c.newTitle));
        EXPECT_EQ(editorModeTitle(c.mode, true), QString::fromUtf8(c.editTitle));
        EXPECT_EQ(editorOffersPartyType(c.mode, QStringLiteral("vendor")), c.vendors);
        EXPECT_EQ(editorOffersPartyType(c.mode, QStringLiteral("customer")), c.customers);
        // A party of type "both" is offered in all nine modes, even where plain vendors or plain
        // customers are left out.
        EXPECT_EQ(editorOffersPartyType(c.mode, QStringLiteral("both")), c.both);
        EXPECT_EQ(serialCaptureModeFor(c.mode), c.serials);
        EXPECT_EQ(batchFieldKindFor(c.mode), c.batches);
        EXPECT_EQ(isPurchaseSideMode(c.mode), c.purchaseSide);
        EXPECT_EQ(editorModeTraits(c.mode).cashCreditToggle, c.cashToggle);
        // The id 7 must turn up inside the path, as in "/documents/estimate/7/preview".
        EXPECT_EQ(editorPrintRoute(c.mode, 7), QString::fromUtf8(c.printRoute));
    }
    // The loop uses this text just as a trace label, so one value is checked here by itself.
    EXPECT_EQ(editorModeText(M::DeliveryChallan),
              QStringLiteral("InvoiceEditorMode.deliveryChallan"));
}

TEST(EditorModeTable, EditTitleNeedsTheRecordOfItsOwnKind)
{
    // The second argument is a purchase id and the third a document id; the edit title appears
    // when the id given is the one the mode works with.
    EXPECT_EQ(InvoiceEditorState(M::Purchase, 4).title(), QStringLiteral("Edit Purchase Bill"));
    EXPECT_EQ(InvoiceEditorState(M::Estimate, std::nullopt, 4).title(),
              QStringLiteral("Edit Estimate"));
    // A document id means nothing to a bill, a purchase id nothing to a pre-sale document.
    EXPECT_EQ(InvoiceEditorState(M::Sale, std::nullopt, 4).title(),
              QStringLiteral("Sales Invoice"));
    EXPECT_EQ(InvoiceEditorState(M::Estimate, 4).title(), QStringLiteral("Quotation / Estimate"));
    // With a purchase id the state starts out as loading, before anything has been read; without
    // one it is ready at once.
    EXPECT_TRUE(InvoiceEditorState(M::Purchase, 4).isLoading());
    EXPECT_FALSE(InvoiceEditorState(M::Purchase).isLoading());
}

} // namespace
} // namespace tarsin

namespace tarsin {
namespace {

using M = InvoiceEditorMode;

TEST(EditorModeTable, RoutesOpenTheirMode)
{
    // An empty mode means that the pattern must not open the editor at all, as with a preview or a
    // list.
    struct Case
    {
        const char *pattern;
        std::optional<InvoiceEditorMode> mode;
        bool purchaseId, documentId;
    };
    const Case cases[] = {
        {"/invoices/new", M::Sale, false, false},
        {"/credit-notes/new", M::CreditNote, false, false},
        {"/debit-notes/new", M::DebitNote, false, false},
        {"/purchases/new", M::Purchase, false, false},
        {"/purchases/:id/edit", M::Purchase, true, false},
        {"/documents/estimate/new", M::Estimate, false, false},
        {"/documents/delivery_challan/:id/edit", M::DeliveryChallan, false, true},
        {"/documents/purchase_order/:id/edit", M::PurchaseOrder, false, true},
        {"/documents/sale_order/:id/preview", std::nullopt, false, false},
        {"/invoices", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto route = editorRouteFor(QString::fromUtf8(c.pattern));
        // Stops the test when just one side has a value. Past this point both are set or both are
        // empty, so the check of route below also covers the dereference of c.mode.
        ASSERT_EQ(route.has_value(), c.mode.has_value());
        if (!route)
            continue;
        EXPECT_EQ(route->mode, *c.mode);
        // The two flags tell whether the ":id" in the pattern is a purchase id or a document id;
        // both stay false for the "new" routes.
        EXPECT_EQ(route->idIsPurchase, c.purchaseId);
        EXPECT_EQ(route->idIsDocument, c.documentId);
    }
}

} // namespace
} // namespace tarsin

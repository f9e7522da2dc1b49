/*
 * Checks the bill and document lists from the database query to the text on screen, and the
 * reading of a typed payment amount. The query tests write through a Shop's repositories and read
 * the rows back on the worker; the filter, total and text tests build rows by hand and need no
 * database. Two more groups cover the machinery under the lists: choosing which rows pass a test,
 * whether by narrowing or in slices, and freeing a long list away from the thread that drops it.
 * Tests share no state, since each one makes its own shop or rows.
 */
#include "invoicing/bill_detail.h"
#include "invoicing/bill_list.h"
#include "invoicing/document_list.h"
#include "invoicing/documents_repository.h"
#include "money/invoice_payment_form.h"
#include "shared/list_rows.h"
#include "shared/money_format.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Builds a list row without a database, setting just what the filters and labels look at. Money
// fields are left for the test to fill in.
BillListRow row(const char *number, BillStatus status, bool isReturn = false,
                const char *party = "", std::optional<std::int64_t> partyId = std::nullopt,
                const char *supplierBill = "")
{
    BillListRow r;
    r.invoiceNumber = QString::fromUtf8(number);
    r.status = status;
    r.isReturn = isReturn;
    r.partyName = QString::fromUtf8(party);
    r.partyId = partyId;
    r.supplierBillNumber = QString::fromUtf8(supplierBill);
    return r;
}

// Reduces rows to their numbers in the order given, so one comparison checks both which rows came
// back and how they are sorted.
QStringList numbers(const std::vector<BillListRow> &rows)
{
    QStringList shown;
    for (const BillListRow &r : rows)
        shown << r.invoiceNumber;
    return shown;
}

} // namespace

// What the lists read: one side of the books, newest first, the live party's name joined in
// and the tax without cess, deleted bills and parties left out.
TEST(BillListQuery, ReadsOneSideNewestFirstWithLivePartyNames)
{
    Shop shop;
    const std::int64_t asha = shop.addParty(QStringLiteral("Asha Stores"));
    const std::int64_t gone = shop.addParty(QStringLiteral("Gone Traders"));
    // Cess of 12 % on top of the 18 % GST, so that a tax figure which wrongly took it in would
    // differ from the GST parts alone.
    auto cessLine = lineOf(std::nullopt, 1000, 10000);
    cessLine.cessRateBps = 1200;
    const Invoice older = shop.wait(shop.invoices().createSale(
        billOf(istDay(2025, 5, 1), {lineOf(std::nullopt, 1000, 10000)}, asha)));
    const Invoice newer =
        shop.wait(shop.invoices().createSale(billOf(istDay(2025, 6, 1), {cessLine}, gone)));
    const Invoice walkIn = shop.wait(
        shop.invoices().createSale(billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 500)})));
    // Created after both bills of 1 June but dated 20 May, so its place below them shows that the
    // date ranks before the id.
    const Invoice note = shop.wait(shop.invoices().createSalesReturn(
        billOf(istDay(2025, 5, 20), {lineOf(std::nullopt, 1000, 10000)}, asha),
        older.invoiceNumber));
    const Invoice bill = shop.wait(shop.invoices().createPurchase(
        billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 10000)}, asha),
        QStringLiteral("SUP-77"), std::nullopt));
    // Dated a day after the other sales, so it would head the list if deletion did not hide it.
    const Invoice deleted = shop.wait(
        shop.invoices().createSale(billOf(istDay(2025, 6, 2), {lineOf(std::nullopt, 1000, 100)})));
    ASSERT_TRUE(shop.wait(shop.invoices().deleteInvoice(deleted.id)));
    // Any non-null deleted_at marks the party deleted. It is set after the sale, so the bill keeps
    // a party id that no longer leads to a live name.
    shop.run([gone](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {gone});
    });

    const std::vector<BillListRow> sales =
        shop.run([](Connection &c) { return readBillList(c, BillSide::Sales); });
    // Same day: the later id first.
    EXPECT_EQ(numbers(sales), QStringList({walkIn.invoiceNumber, newer.invoiceNumber,
                                           note.invoiceNumber, older.invoiceNumber}));
    EXPECT_EQ(billPartyLabel(sales[0], BillSide::Sales), QStringLiteral("Walk-in"));
    // The party id is still on the bill, so the label falls back to the number rather than to
    // "Walk-in", which is for bills with no party at all.
    EXPECT_EQ(billPartyLabel(sales[1], BillSide::Sales), QStringLiteral("Party #%1").arg(gone));
    EXPECT_EQ(billPartyLabel(sales[3], BillSide::Sales), QStringLiteral("Asha Stores"));
    EXPECT_EQ(sales[1].taxPaise, newer.cgstPaise + newer.sgstPaise + newer.igstPaise);
    // Without some cess on the bill, the tax check above could not tell whether cess is left out.
    EXPECT_GT(newer.cessPaise, 0);
    EXPECT_TRUE(sales[2].isReturn);
    EXPECT_EQ(sales[2].totalPaise, note.totalPaise);
    EXPECT_LT(sales[2].totalPaise, 0);
    // The credit note for the same amount names this invoice, yet the invoice's own status stays
    // unpaid.
    EXPECT_EQ(sales[3].status, BillStatus::Unpaid);
    EXPECT_EQ(billBalanceText(sales[2]), QStringLiteral("—")); // a credit note owes nothing

    const std::vector<BillListRow> purchases =
        shop.run([](Connection &c) { return readBillList(c, BillSide::Purchases); });
    ASSERT_EQ(numbers(purchases), QStringList({bill.invoiceNumber}));
    EXPECT_EQ(purchases[0].supplierBillNumber, QStringLiteral("SUP-77"));
    EXPECT_EQ(billPartyLabel(purchases[0], BillSide::Purchases), QStringLiteral("Asha Stores"));

    // The detail of each side refuses the other's bills.
    EXPECT_TRUE(
        shop.run([&](Connection &c) { return readBillDetail(c, bill.id, BillSide::Purchases); }));
    EXPECT_FALSE(
        shop.run([&](Connection &c) { return readBillDetail(c, bill.id, BillSide::Sales); }));
    // A deleted sale is refused even on its own side.
    EXPECT_FALSE(
        shop.run([&](Connection &c) { return readBillDetail(c, deleted.id, BillSide::Sales); }));
}

TEST(BillListFilter, StatusChipsAndSearch)
{
    // The rows mix bills and returns from both sides on purpose. The filter does not drop rows of
    // the other side, as PB-001 passing under Sales shows; picking the side is the work of
    // readBillList.
    const std::vector<BillListRow> rows = {
        row("INV-001", BillStatus::Unpaid, false, "Asha Stores", 1),
        row("inv-002", BillStatus::Draft),
        row("INV-003", BillStatus::Partial, false, "Ravi", 2),
        row("INV-004", BillStatus::Paid, false, "", 9), // a party no longer live
        row("CN-001", BillStatus::Unpaid, true, "Asha Stores", 1),
        row("PB-001", BillStatus::Unpaid, false, "Kiran", 3, "SUP-9981"),
        row("DN-001", BillStatus::Unpaid, true, "Kiran", 3),
    };
    // The expected lists hold these rules: a draft counts as unpaid; under Sales, returns appear
    // with "All" but not with the "Unpaid" chip; the search ignores case and looks at the bill
    // number, party name and supplier's bill number. "walk" and "party" find nothing, because the
    // labels shown in place of a missing name are not searched.
    struct Case
    {
        BillSide side;
        BillStatusFilter filter;
        const char *query;
        QStringList shown;
    } cases[] = {
        {BillSide::Sales, BillStatusFilter::Unpaid, "", {"INV-001", "inv-002", "PB-001"}},
        {BillSide::Sales,
         BillStatusFilter::All,
         "",
         {"INV-001", "inv-002", "INV-003", "INV-004", "CN-001", "PB-001", "DN-001"}},
        {BillSide::Sales, BillStatusFilter::Partial, "", {"INV-003"}},
        {BillSide::Sales, BillStatusFilter::Paid, "", {"INV-004"}},
        {BillSide::Sales,
         BillStatusFilter::All,
         "inv",
         {"INV-001", "inv-002", "INV-003", "INV-004"}},
        {BillSide::Sales, BillStatusFilter::All, "asha", {"INV-001", "CN-001"}},
        {BillSide::Sales, BillStatusFilter::All, "walk", {}},
        {BillSide::Sales, BillStatusFilter::All, "party", {}},
        // Debit notes take part in the purchases' status chips like bills.
        {BillSide::Purchases, BillStatusFilter::Unpaid, "kiran", {"PB-001", "DN-001"}},
        {BillSide::Purchases, BillStatusFilter::All, "9981", {"PB-001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        QStringList shown;
        for (const BillListRow &r : rows) {
            if (billMatchesFilter(r, c.side, c.filter, QString::fromUtf8(c.query)))
                shown << r.invoiceNumber;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(BillListTotals, SumTheRowsShownReturnsIncluded)
{
    BillListRow bill = row("PB-1", BillStatus::Unpaid);
    bill.subtotalPaise = 100000;
    bill.taxPaise = 18000;
    bill.totalPaise = 118000;
    bill.paidPaise = 50000;
    BillListRow note = row("DN-1", BillStatus::Unpaid, true);
    note.subtotalPaise = -10000;
    note.taxPaise = -1800;
    note.totalPaise = -11800;
    // Left out of the indexes passed below. If it were counted, the subtotal would be 90999
    // instead of 90000.
    BillListRow hidden = row("PB-2", BillStatus::Paid);
    hidden.subtotalPaise = 999;
    const std::vector<BillListRow> rows = {bill, note, hidden};
    // The second argument holds positions in rows, not ids. Returns carry negative amounts, so
    // plain addition takes them off: 100000 - 10000 = 90000 and 18000 - 1800 = 16200.
    const BillTotals totals = billTotals(rows, {0, 1});
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.subtotalPaise, 90000);
    EXPECT_EQ(totals.taxPaise, 16200);
    // The balance is total less paid: 118000 - 50000 = 68000 paise.
    EXPECT_EQ(billBalanceText(bill), formatMoney(68000));
    EXPECT_EQ(billCountText(1, BillSide::Purchases), QStringLiteral("1 purchase"));
    EXPECT_EQ(billCountText(0, BillSide::Sales), QStringLiteral("0 invoices"));
    // A return gets a fixed key in place of its stored status; "zz" sorts after words such as
    // "paid" and "unpaid".
    EXPECT_EQ(billStatusSortKey(note), QStringLiteral("zz"));
    // The amount due is worked out from the total and the paid sum, here 120000 - 50000 = 70000
    // paise.
    EXPECT_EQ(paymentOutcomeText(QStringLiteral("INV-1"), QStringLiteral("partial"), 120000, 50000),
              QStringLiteral("INV-1 — ") + formatMoney(70000) + QStringLiteral(" still due."));
    EXPECT_EQ(paymentOutcomeText(QStringLiteral("INV-1"), QStringLiteral("paid"), 100, 100),
              QStringLiteral("INV-1 settled in full."));
}

// Typing one more letter tests only the rows already shown; it must show what a full pass
// over all rows shows.
TEST(ListSelectionTest, NarrowingMatchesAFullPass)
{
    auto rows = std::make_shared<std::vector<BillListRow>>();
    // Numbers are padded to four digits, INV-0000 to INV-0499, so the final query "inv-01" still
    // fits INV-0100 to INV-0199. The remainders by 4, 7 and 3 spread statuses, returns and party
    // names unevenly over the rows.
    for (int i = 0; i < 500; ++i)
        rows->push_back(
            row(QStringLiteral("INV-%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8().constData(),
                BillStatus(i % 4), i % 7 == 0, i % 3 ? "Asha" : "Ravi"));
    ListSelection<BillListRow> narrowing;
    narrowing.setRows(rows);
    QString query;
    for (const QChar letter : QStringLiteral("inv-01")) {
        query += letter;
        // The query is captured by value, so a test that a selection keeps does not change when
        // the next letter is added.
        const auto test = [query](const BillListRow &r) {
            return billMatchesFilter(r, BillSide::Sales, BillStatusFilter::Unpaid, query);
        };
        // True promises that the new test passes no row the previous one refused. That holds here
        // because each query extends the last; a shortened query would need false, or rows dropped
        // earlier would stay missing.
        narrowing.setTest(test, true);
        // A fresh selection has no earlier result to lean on, which makes it a fair reference.
        ListSelection<BillListRow> full;
        full.setRows(rows);
        full.setTest(test, false);
        EXPECT_EQ(narrowing.shown(), full.shown()) << query.toStdString();
    }
    // The total counts all rows held, not the ones shown.
    EXPECT_EQ(narrowing.total(), 500u);
    // Two empty selections would also be equal, so the last query has to leave something to
    // compare.
    EXPECT_FALSE(narrowing.shown().empty());
}

// A long list is tested in slices on several threads at once: the same rows pass, in row
// order, over the whole list and over an earlier test's rows alone, whether the slices come
// out even or not.
TEST(ListSelectionTest, TestingInSlicesAtOnceMatchesOnePass)
{
    std::vector<BillListRow> rows;
    // The odd count cannot be split evenly into an even number of slices, so a last partial slice
    // that was dropped or read twice would show up.
    for (int i = 0; i < 200'001; ++i)
        rows.push_back(row(QStringLiteral("INV-%1").arg(i).toUtf8().constData(), BillStatus(i % 4),
                           i % 7 == 0, i % 3 ? "Asha" : "Ravi"));
    const std::function<bool(const BillListRow &)> test = [](const BillListRow &r) {
        return billMatchesFilter(r, BillSide::Sales, BillStatusFilter::Unpaid,
                                 QStringLiteral("ravi"));
    };
    // The single pass is the reference. It gives row positions in ascending order, which the
    // checks below depend on.
    const std::vector<int> whole = passingRows(rows, test);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(passingRowsAtOnce(rows, test), whole);
    // Stands for the rows an earlier test let through: the even positions, 100001 of them. The
    // expected result is therefore the even part of the whole pass.
    std::vector<int> within;
    for (int i = 0; i < int(rows.size()); i += 2)
        within.push_back(i);
    std::vector<int> expected;
    std::copy_if(whole.begin(), whole.end(), std::back_inserter(expected),
                 [](int i) { return i % 2 == 0; });
    EXPECT_EQ(passingRowsAtOnce(rows, test, &within), expected);
    // The first ten even positions are 0 to 18, so the expected rows are those before the first
    // position of 20 or more. This covers a list far too short to be worth many slices.
    const std::vector<int> few(within.begin(), within.begin() + 10);
    EXPECT_EQ(passingRowsAtOnce(rows, test, &few),
              std::vector<int>(expected.begin(), std::find_if(expected.begin(), expected.end(),
                                                              [](int i) { return i >= 20; })));
}

// A list read again lets go of its old rows wherever the last holder is, often the UI thread:
// many rows are freed on a pool thread, a few where they go.
TEST(ListRowsTest, ManyRowsAreFreedAwayFromTheThreadThatLetsGo)
{
    // Counts its own destruction, but only when that happens on the thread that built it. The
    // counter is shared and atomic because destructors may run on a pool thread.
    struct Noted
    {
        std::shared_ptr<std::atomic<int>> freedHere;
        Qt::HANDLE thread = QThread::currentThreadId();
        ~Noted()
        {
            // The counter is null until the test sets it, so an element destroyed before then is
            // not counted.
            if (freedHere && QThread::currentThreadId() == thread)
                ++*freedHere;
        }
    };
    // Ten rows must all be freed by the thread that lets go, and six thousand must not be freed
    // there at all. The point where the behaviour switches lies somewhere between and is not
    // pinned down.
    const struct Case
    {
        int rows;
        int freedHere;
    } cases[] = {{10, 10}, {6'000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        auto freedHere = std::make_shared<std::atomic<int>>(0);
        // The vector is sized in one go and later moved as a whole, so no element is copied. A
        // copy destroyed on this thread would count too and push the result above the expected
        // number.
        std::vector<Noted> rows(std::size_t(c.rows));
        for (Noted &row : rows)
            row.freedHere = freedHere;
        ListRows<Noted> shared = shareRows(std::move(rows));
        ASSERT_EQ(shared->size(), std::size_t(c.rows));
        // Drops the test's handle, which is what sets off the freeing.
        shared.reset();
        // Rows handed to the pool must be gone before the count is read and the next case starts.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(freedHere->load(), c.freedHere);
    }
}

TEST(DocumentListQuery, ReadsOneKindWithItsExtraDate)
{
    Shop shop;
    const std::int64_t asha = shop.addParty(QStringLiteral("Asha Stores"));
    // Each kind keeps its second date in a field of its own, validUntil for the estimate and
    // deliveryBy for the purchase order. The list returns either one as extraDate.
    DocumentInput estimate;
    estimate.bill = billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 10000)}, asha);
    estimate.extras.validUntil = istDay(2025, 6, 30);
    DocumentInput order;
    order.bill = billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 2000, 10000)});
    order.extras.deliveryBy = istDay(2025, 7, 1);
    const Document quote = shop.run([&](Connection &c) {
        return DocumentsRepository::createDocument(c, PreSaleDocType::Estimate, estimate);
    });
    const Document po = shop.run([&](Connection &c) {
        return DocumentsRepository::createDocument(c, PreSaleDocType::PurchaseOrder, order);
    });
    const auto estimates =
        shop.run([](Connection &c) { return readDocumentList(c, PreSaleDocType::Estimate); });
    // Both documents are in the database with the same date, so a single row shows that the query
    // selects by kind. The assertion also guards the indexing that follows.
    ASSERT_EQ(estimates.size(), 1u);
    EXPECT_EQ(estimates[0].docNumber, quote.docNumber);
    EXPECT_EQ(estimates[0].extraDate, istDay(2025, 6, 30));
    EXPECT_EQ(estimates[0].partyName, QStringLiteral("Asha Stores"));
    EXPECT_EQ(estimates[0].taxPaise, quote.cgstPaise + quote.sgstPaise + quote.igstPaise);
    const auto orders =
        shop.run([](Connection &c) { return readDocumentList(c, PreSaleDocType::PurchaseOrder); });
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].extraDate, istDay(2025, 7, 1));
    // The order was made without a party, and the label for that depends on the kind: "No vendor"
    // here, "Walk-in" for an estimate.
    EXPECT_EQ(documentPartyLabel(orders[0], PreSaleDocType::PurchaseOrder),
              QStringLiteral("No vendor"));
    EXPECT_EQ(orders[0].docNumber, po.docNumber);

    shop.run([&](Connection &c) { DocumentsRepository::deleteDocument(c, quote.id); });
    EXPECT_TRUE(
        shop.run([](Connection &c) { return readDocumentList(c, PreSaleDocType::Estimate); })
            .empty());
}

TEST(DocumentListFilter, ChipsSearchAndTexts)
{
    DocumentListRow open;
    open.docNumber = QStringLiteral("EST2025-26/0042");
    open.status = QStringLiteral("open");
    open.partyId = 1;
    open.partyName = QStringLiteral("Meena Textiles");
    // A copy with its party removed, so the label must fall back to "Walk-in" while a search for
    // "walk" still finds nothing, as in the bill list.
    DocumentListRow converted = open;
    converted.docNumber = QStringLiteral("EST2025-26/0043");
    converted.status = QStringLiteral("converted");
    converted.partyId.reset();
    converted.partyName.clear();
    EXPECT_TRUE(documentMatchesFilter(open, DocumentStatusFilter::All, QStringLiteral("0042")));
    EXPECT_TRUE(documentMatchesFilter(open, DocumentStatusFilter::Open, QStringLiteral("meena")));
    EXPECT_FALSE(documentMatchesFilter(open, DocumentStatusFilter::Converted, QString()));
    EXPECT_FALSE(
        documentMatchesFilter(converted, DocumentStatusFilter::All, QStringLiteral("walk")));
    EXPECT_TRUE(documentMatchesFilter(converted, DocumentStatusFilter::Converted, QString()));
    EXPECT_EQ(documentPartyLabel(converted, PreSaleDocType::Estimate), QStringLiteral("Walk-in"));

    // The count only picks singular or plural and is not part of the text; zero takes the plural.
    EXPECT_EQ(documentNoun(PreSaleDocType::Estimate, 1), QStringLiteral("estimate"));
    EXPECT_EQ(documentNoun(PreSaleDocType::Proforma, 3), QStringLiteral("proforma invoices"));
    EXPECT_EQ(documentNoun(PreSaleDocType::DeliveryChallan, 0),
              QStringLiteral("delivery challans"));
    // The target depends on the kind: a purchase order becomes a purchase bill, while a delivery
    // challan becomes an invoice.
    EXPECT_EQ(documentConvertTitle(PreSaleDocType::PurchaseOrder, QStringLiteral("PO2025-26/0001")),
              QStringLiteral("Convert PO2025-26/0001 to a purchase bill?"));
    EXPECT_EQ(documentConvertText(PreSaleDocType::DeliveryChallan),
              QStringLiteral("This creates a real invoice — with its own number and stock "
                             "movement — and marks the delivery challan converted."));
}

TEST(InvoicePaymentForm, ReadsTypedRupees)
{
    // Commas are dropped wherever they group digits, outer spaces are trimmed and a minus sign is
    // kept. An inner space, a currency sign, "NaN" and "inf" give no amount. Fractions of a paisa
    // are rounded, so 12.345 becomes 1235. 1.005 gives 100 and not 101, because a binary double
    // holds it slightly low and 1.005 * 100 comes to just under 100.5.
    struct Case
    {
        const char *text;
        std::optional<std::int64_t> paise;
    } cases[] = {
        {"1,180.50", 118050},    {"1,00,000", 10000000},
        {"12.345", 1235},        {"0.005", 1},
        {"1.005", 100},          {"-5", -500},
        {"1e3", 100000},         {" 7 ", 700},
        {"", std::nullopt},      {"₹100", std::nullopt},
        {"1 000", std::nullopt}, {"NaN", std::nullopt},
        {"inf", std::nullopt},   {".", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readAmountToPaise(QString::fromUtf8(c.text)), c.paise);
    }
    Invoice invoice;
    invoice.totalPaise = 118050;
    // Plain digits without a currency sign or grouping, a form that readAmountToPaise accepts.
    EXPECT_EQ(outstandingAmountText(invoice), QStringLiteral("1180.50"));
    // The first argument is the balance and the second the amount typed: 1200 against 1000 is 200
    // over.
    EXPECT_EQ(remainingLine(1000, 1200).text,
              formatMoney(200) + QStringLiteral(" over the balance"));
    EXPECT_TRUE(remainingLine(1000, 1200).isExcess);
    EXPECT_EQ(remainingLine(1000, 1000).text, QStringLiteral("Settles the invoice in full"));
    // With no readable amount, the whole balance is shown as still due.
    EXPECT_EQ(remainingLine(1000, std::nullopt).text,
              formatMoney(1000) + QStringLiteral(" will remain due"));
}

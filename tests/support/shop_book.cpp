/*
 * Fills a database with a fixed set of shop records, built from two constant seed tables and a few
 * loops, so that names, dates and amounts repeat from run to run. The company profile, parties and
 * items go in first, because the bills, payments, estimates and the template refer to them or copy
 * their prices. Later steps pick parties and items by their position in the seed tables, so
 * reordering a table changes who buys what. Money is in paise, quantities are in thousandths of a
 * unit and tax rates in basis points. The ids worth looking up afterwards are collected in the
 * returned book.
 */
#include "support/shop_book.h"

#include "company/company_profile_dao.h"
#include "database/change_set_writer.h"
#include "invoicing/documents_repository.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/invoices_dao.h"
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "money/expenses_dao.h"
#include "money/money_accounts_dao.h"
#include "money/payment_repository.h"
#include "money/payments_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_repository.h"
#include "shared/ist_date.h"

#include <vector>

namespace tarsin::test {

namespace {

std::int64_t june(int day)
{
    return istMidnightMillis(2025, 6, day);
}

// A null gstin or phone makes fill leave that input field untouched. The other members are
// converted without a check, and the state is also copied to the party's bills.
struct PartySeed
{
    const char *name;
    const char *type;
    const char *gstin;
    const char *state;
    const char *phone;
};

// The order matters. Positions 0 to 4 are the customers the sales loop rotates through, 5 and 6
// are the suppliers of the purchases, and 3 also gets the large bill and the monthly template. New
// rows belong at the end.
const PartySeed kParties[] = {
    {"Sri Venkateshwara Agencies and General Merchants", "customer", "29AAGCS1234K1Z5", "29",
     "9845012345"},
    {"\u0CB6\u0CCD\u0CB0\u0CC0 \u0CB2\u0C95\u0CCD\u0CB7\u0CCD\u0CAE\u0CBF \u0C9F\u0CCD\u0CB0\u0CC7"
     "\u0CA1\u0CB0\u0CCD\u0CB8\u0CCD",
     "customer", nullptr, "29", "9900112233"},
    {"\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 \u0915\u093F\u0930\u093E\u0928\u093E "
     "\u092D\u0902\u0921\u093E\u0930",
     "both", nullptr, "29", "9740098765"},
    {"Agarwal Hotel & Caterers", "customer", "29ABCPA5678L1Z2", "29", "8025561234"},
    {"\u0B9A\u0BB0\u0BB5\u0BA3\u0BBE \u0BB8\u0BCD\u0B9F\u0BCB\u0BB0\u0BCD\u0BB8\u0BCD", "customer",
     "33AAFCS4321M1Z9", "33", "9443012345"},
    {"Karnataka Wholesale Provisions Distributors Private Limited", "vendor", "29AADCK9876N1Z3",
     "29", "8022223333"},
    {"Nandini Milk Products", "vendor", "29AAACK1111P1Z6", "29", nullptr},
};

// The digit separators mark the units: 485'00 is 48,500 paise or 485 rupees, 42'000 is 42 pieces,
// and 500 basis points are 5 percent.
struct ItemSeed
{
    const char *name;
    const char *hsn;
    const char *unit;
    int gstBps;
    std::int64_t salePaise;
    std::int64_t purchasePaise;
    std::int64_t stockMilli;
    bool service;
};

// Positions 0 to 6 are goods, the range the sales loop picks from with its modulo 7. Position 7 is
// a service and is billed once, by its index. The soap opens with 4 pieces, under the threshold of
// 5 that fill sets, and the biscuits open with none.
const ItemSeed kItems[] = {
    {"Aashirvaad Shudh Chakki Atta 10 kg", "11010000", "pcs", 500, 485'00, 440'00, 42'000, false},
    {"Fortune Sunflower Refined Oil 1 L Pouch", "15121110", "pcs", 500, 155'00, 138'00, 120'000,
     false},
    {"Tata Salt 1 kg", "25010020", "pcs", 0, 28'00, 24'50, 300'000, false},
    {"\u0CAE\u0CC8\u0CB8\u0CC2\u0CB0\u0CC1 \u0CB8\u0CCD\u0CAF\u0CBE\u0C82\u0CA1\u0CB2\u0CCD "
     "\u0CB8\u0CCB\u0CAA\u0CCD 150 g",
     "34011190", "pcs", 1800, 62'00, 51'00, 4'000, false},
    {"\u0BAA\u0BCA\u0BA9\u0BCD\u0BA9\u0BBF \u0B85\u0BB0\u0BBF\u0B9A\u0BBF 25 kg", "10063020", "bag",
     500, 1'450'00, 1'320'00, 18'000, false},
    {"Parle-G Original Glucose Biscuits 800 g Family Pack", "19053100", "pcs", 1800, 80'00, 68'00,
     0, false},
    {"Toor Dal (loose)", "07136000", "kg", 0, 168'00, 149'00, 75'500, false},
    {"Home delivery within 5 km", "996812", "nos", 1800, 40'00, 0, 0, true},
};

// Drafts a line in the item's own unit, which is why the base quantity equals the quantity. The
// rate is the sale price, so a purchase has to overwrite it.
InvoiceLineDraft line(const Item &item, std::int64_t quantityMilli)
{
    InvoiceLineDraft l;
    l.description = item.name;
    l.itemId = item.id;
    l.hsnCode = item.hsnCode;
    l.unit = item.unit;
    l.quantityMilli = quantityMilli;
    l.baseQuantityMilli = quantityMilli;
    l.ratePaise = item.salePricePaise;
    l.taxRateBps = item.taxRateBps;
    return l;
}

} // namespace

std::int64_t ShopBook::today()
{
    return june(15);
}

std::int64_t ShopBook::now()
{
    // Ten hours of 3,600,000 ms after midnight IST.
    return june(15) + 10 * 3'600'000;
}

// Needs a database that already has a default money account and at least one category of kind
// "expense", as both are used without a check. It does not look for rows of an earlier call, so
// call it once per database.
ShopBook ShopBook::fill(Connection &c)
{
    ShopBook book;
    CompanyProfileCompanion profile;
    profile.name = QStringLiteral("Sri Lakshmi Provision Stores");
    profile.gstEnabled = true;
    profile.gstin = QStringLiteral("29ABCDE1234F1Z5");
    profile.stateCode = QStringLiteral("29");
    profile.phone = QStringLiteral("9845098450");
    profile.address = QStringLiteral("No. 14, 3rd Cross, Gandhi Bazaar, Basavanagudi, Bengaluru");
    CompanyProfileDao(c).upsertCompanyProfile(profile);

    PartiesDao parties(c);
    std::vector<std::int64_t> partyIds;
    // Runs parallel to partyIds: the same index gives a party's id and the state code its bills
    // need.
    std::vector<QString> partyStates;
    for (const PartySeed &seed : kParties) {
        PartyInput input;
        // Names hold Indian scripts and need UTF-8; the other seed texts are plain ASCII, for
        // which Latin-1 is enough.
        input.name = QString::fromUtf8(seed.name);
        input.type = QString::fromLatin1(seed.type);
        if (seed.gstin)
            input.gstin = QString::fromLatin1(seed.gstin);
        input.stateCode = QString::fromLatin1(seed.state);
        if (seed.phone)
            input.phone = QString::fromLatin1(seed.phone);
        partyIds.push_back(parties.insertParty(PartyRepository::partyChanges(input)));
        partyStates.push_back(*input.stateCode);
    }
    book.customerId = partyIds[0];

    std::vector<Item> items;
    for (const ItemSeed &seed : kItems) {
        ItemFields fields;
        fields.name = QString::fromUtf8(seed.name);
        fields.hsnCode = QString::fromLatin1(seed.hsn);
        fields.unit = QString::fromLatin1(seed.unit);
        fields.taxRateBps = seed.gstBps;
        fields.salePricePaise = seed.salePaise;
        fields.purchasePricePaise = seed.purchasePaise;
        fields.openingStockMilli = seed.stockMilli;
        fields.lowStockThresholdMilli = 5'000;
        fields.isService = seed.service;
        items.push_back(ItemRepository::createItem(c, fields));
    }

    MoneyAccountsDao accounts(c);
    // The default account is not created here. Its uuid is what ties cash payments and expenses to
    // it.
    const QString cash = accounts.getDefaultMoneyAccount()->uuid;
    MoneyAccountsCompanion bank;
    bank.kind = QStringLiteral("bank");
    bank.displayName = QStringLiteral("Canara Bank Current A/c");
    // Grouped the Indian way: 3,45,000 rupees, or 34,500,000 paise.
    bank.openingBalancePaise = 3'45'000'00;
    book.bankUuid = accounts.getMoneyAccountById(accounts.insertMoneyAccount(bank))->uuid;

    PaymentsDao payments(c);
    // Records a payment dated like its bill and linked to it. Only the method "cash" goes to the
    // default account; "upi" and "bank" both go to the bank account, so that account must be
    // inserted before the first call.
    const auto pay = [&](const Invoice &bill, const QString &direction, std::int64_t amount,
                         const QString &method) {
        PaymentInput input;
        input.direction = direction;
        input.amountPaise = amount;
        input.paymentDate = bill.invoiceDate;
        input.method = method;
        input.accountUuid = method == QLatin1String("cash") ? cash : book.bankUuid;
        PaymentsCompanion changes = PaymentRepository::paymentChanges(input);
        changes.invoiceId = std::optional<std::int64_t>(bill.id);
        payments.insertInvoicePayment(changes);
    };

    // A month of counter and credit sales.
    for (int n = 0; n < 14; ++n) {
        BillInput bill;
        bill.date = june(1 + n);
        const std::size_t party = std::size_t(n % 5);
        // True for n = 3, 7 and 11. Those bills name no party and get no payment from the code
        // below.
        const bool walkIn = n % 4 == 3;
        if (!walkIn) {
            bill.partyId = partyIds[party];
            bill.partyStateCode = partyStates[party];
        }
        const int lines = 1 + n % 5;
        // At most five consecutive positions out of seven are taken, so no item repeats within a
        // bill. Quantities run from 1 to 6 units: for n = 4 the lines take items 4, 5, 6, 0 and 1
        // in quantities 1, 5, 3, 1 and 5.
        for (int k = 0; k < lines; ++k)
            bill.lines.push_back(line(items[std::size_t((n + k) % 7)], (1 + (n * k) % 6) * 1000));
        // One bill carries the special cases together: a line discount, a service line and two
        // extra charges. With n = 12 it starts with three goods lines of one unit each, has a
        // party, and is paid in full below; its id becomes saleId.
        if (n == 12) {
            bill.lines.front().discountPaise = 20'00;
            bill.lines.push_back(line(items[7], 1000));
            bill.charges.push_back({QStringLiteral("Packing"), 25'00, 0, false, std::nullopt});
            bill.charges.push_back({QStringLiteral("Freight"), 150'00, 1800, false, std::nullopt});
        }
        const Invoice sale = InvoiceRepository::createInvoiceDocument(
            c, InvoiceRepository::saleInput(bill, std::nullopt, walkIn));
        if (n == 12)
            book.saleId = sale.id;
        // Bills with a party end up in three states. n = 0, 6, 9 and 12 are paid in full, n = 1,
        // 4, 10 and 13 are half paid, and n = 2, 5 and 8 stay unpaid. The half is an integer
        // division, so an odd total leaves the larger part due.
        if (!walkIn && n % 3 == 0)
            pay(sale, QStringLiteral("in"), sale.totalPaise, QStringLiteral("upi"));
        else if (!walkIn && n % 3 == 1)
            pay(sale, QStringLiteral("in"), sale.totalPaise / 2, QStringLiteral("cash"));
    }
    // A large one, so that amounts run into lakhs.
    {
        BillInput bill;
        bill.date = june(14);
        bill.partyId = partyIds[3];
        bill.partyStateCode = partyStates[3];
        // 240 bags at 1,450 rupees come to 3,48,000 rupees before tax.
        bill.lines.push_back(line(items[4], 240'000));
        InvoiceRepository::createInvoiceDocument(
            c, InvoiceRepository::saleInput(bill, std::nullopt, false));
    }

    // Purchases from the two suppliers, one paid by bank.
    for (int n = 0; n < 3; ++n) {
        InvoiceDocumentInput input;
        input.bill.date = june(2 + 5 * n);
        // The first and third purchase come from position 5, the second from position 6, dated 2,
        // 7 and 12 June.
        const std::size_t supplier = n == 1 ? 6 : 5;
        input.bill.partyId = partyIds[supplier];
        input.bill.partyStateCode = partyStates[supplier];
        for (int k = 0; k < 3; ++k) {
            InvoiceLineDraft l = line(items[std::size_t(k + n)], 20'000);
            // Replaces the sale price that line() put in; the tax rate and unit of the item stay
            // as they are.
            l.ratePaise = items[std::size_t(k + n)].purchasePricePaise;
            input.bill.lines.push_back(l);
        }
        input.invoiceType = QStringLiteral("purchase");
        input.kind = InvoiceKind::Purchase;
        input.supplierBillNumber = QStringLiteral("KWP/25-26/%1").arg(311 + n);
        input.supplierBillDate = input.bill.date;
        const Invoice purchase = InvoiceRepository::createInvoiceDocument(c, input);
        if (n == 0) {
            // Only the first purchase is paid, in full and from the bank account; the other two
            // remain payable.
            book.purchaseId = purchase.id;
            pay(purchase, QStringLiteral("out"), purchase.totalPaise, QStringLiteral("bank"));
        }
    }

    // A credit note against an early sale.
    {
        InvoiceDocumentInput input;
        input.bill.date = june(10);
        input.bill.partyId = partyIds[0];
        input.bill.partyStateCode = partyStates[0];
        input.bill.lines.push_back(line(items[1], 2'000));
        input.invoiceType = QStringLiteral("sales_return");
        input.kind = InvoiceKind::SalesReturn;
        InvoiceRepository::createInvoiceDocument(c, input);
    }

    // Two estimates: one still open, one turned into a bill.
    for (int n = 0; n < 2; ++n) {
        DocumentInput input;
        input.bill.date = june(11 + n);
        // The first estimate goes to the party at position 3 and is converted, the second to the
        // one at position 2 and stays open.
        input.bill.partyId = partyIds[std::size_t(3 - n)];
        input.bill.partyStateCode = partyStates[std::size_t(3 - n)];
        input.bill.lines.push_back(line(items[0], 10'000));
        input.bill.lines.push_back(line(items[6], 25'000));
        const Document document =
            DocumentsRepository::createDocument(c, PreSaleDocType::Estimate, input);
        if (n == 0) {
            // The id kept is that of the estimate, not of what the conversion creates.
            book.convertedEstimateId = document.id;
            DocumentsRepository::convertDocument(c, document.id);
        } else {
            book.openEstimateId = document.id;
        }
    }

    // Expenses of the month.
    ExpensesDao expenses(c);
    const std::vector<ExpenseCategory> categories =
        expenses.categoriesByKind(QStringLiteral("expense"));
    const struct
    {
        int day;
        std::int64_t paise;
        const char *notes;
    } kExpenses[] = {{1, 18'000'00, "Shop rent for June, Gandhi Bazaar premises"},
                     {5, 2'340'00, "BESCOM electricity bill"},
                     {9, 450'00, "Tea and snacks for staff"}};
    for (std::size_t n = 0; n < std::size(kExpenses); ++n) {
        ExpensesCompanion expense;
        expense.kind = QStringLiteral("expense");
        // The modulo reuses categories when there are fewer than the three expenses.
        expense.categoryId = categories[n % categories.size()].id;
        expense.expenseDate = june(kExpenses[n].day);
        expense.amountPaise = kExpenses[n].paise;
        expense.notes = QString::fromUtf8(kExpenses[n].notes);
        expense.accountUuid = cash;
        expenses.insertExpense(expense);
    }

    // A monthly bill for the hotel.
    InvoiceTemplatesCompanion monthly;
    monthly.name = QStringLiteral("Agarwal Hotel monthly provisions");
    monthly.partyId = std::optional<std::int64_t>(partyIds[3]);
    monthly.frequency = QStringLiteral("monthly");
    monthly.dayOfMonth = std::optional<std::int64_t>(1);
    // Falls after today(), so on the book's own clock the template is not due yet.
    monthly.nextDueUtcMillis = istMidnightMillis(2025, 7, 1);
    book.templateId = insert(c, monthly);

    // Deleted records for the recycle bin.
    ItemFields gone;
    // Both records are created the normal way and then soft-deleted. They come last and are not
    // added to the lists above, so no bill can pick them by position.
    gone.name = QStringLiteral("Old stock \u2014 Amul Butter 500 g (discontinued)");
    gone.salePricePaise = 275'00;
    ItemsDao(c).softDelete(ItemRepository::createItem(c, gone).id);
    PartyInput left;
    left.name = QStringLiteral("Manjunatha Condiments (closed)");
    parties.softDeleteParty(parties.insertParty(PartyRepository::partyChanges(left)));
    return book;
}

} // namespace tarsin::test

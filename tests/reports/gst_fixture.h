/*
 * Fills a test database with one month of a shop's bills, returns, a purchase and an expense, so
 * that reports can be checked against figures known beforehand. The add functions each write one
 * row from amounts the caller supplies and calculate no tax themselves. GstShop owns the database
 * and writes the whole month on construction, keeping the ids of its parties and items for tests
 * that add further rows. Parents come before children: a party or item is inserted before the bill
 * that names it, and a bill before its lines and charges. Money is in paise, quantities in
 * thousandths and rates in hundredths of a percent.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "report_fixture.h"

// A Karnataka shop's June 2025, every figure of which the GST tests work out by hand:
//   INV2025-26/0001  2 Jun  Asha Traders (29…)  10 pcs soap 18%        1000.00 + 90.00 + 90.00
//                                               after a discount of 50.00
//   INV2025-26/0002  3 Jun  Delhi Mart (07…)    20 kg rice 5%          2000.00 + IGST 100.00
//                                               freight charge 18%      100.00 + IGST 18.00
//   INV2025-26/0003  4 Jun  no party            2 pcs soap 18%          200.00 + 18.00 + 18.00
//                                               repair (service) 18%    500.00 + 45.00 + 45.00
//   INV2025-26/0004  5 Jun  Ravi (no GSTIN, 27) 1000 pcs soap 18%    120000.00 + IGST 21600.00
//   INV2025-26/0005  6 Jun  Ravi (27)           5 kg rice 5%            500.00 + IGST 25.00
//   CN2025-26/0001  10 Jun  Asha Traders        1 pc soap back         −100.00 − 9.00 − 9.00
//   CN2025-26/0002  11 Jun  no party            1 pc soap back         −100.00 − 9.00 − 9.00
//   INV2025-26/0006 12 Jun  deleted
//   INV2025-26/0007 13 Jun  Asha Traders        1 pc soap 18%          1002.00 + 90.18 + 90.18,
//                                               rounded off by −0.36 to 1182.00
//   PB-1             8 Jun  Zed Supplies        50 pcs soap 18%        2000.00 + 180.00 + 180.00
//   an expense       9 Jun  Rent, by UPI        1180.00 with 180.00 input tax at 18%, of a
//                                               vendor of Karnataka (29…)
namespace tarsin::test::reports {

// The end is exclusive: 1 July is the first moment outside the period, so a bill of 30 June still
// counts.
inline ReportFilters june2025()
{
    return period(day(2025, 6, 1), day(2025, 7, 1));
}

// The callers fill this by position, and most fields share one integer type. Moving or inserting a
// field would still compile but shift amounts into the wrong columns, so new fields belong at the
// end.
struct GstLine
{
    std::optional<std::int64_t> itemId;
    QString hsn;
    QString unit = QStringLiteral("pcs");
    // Thousandths of the unit: 10 pcs is 10000. On a return it stays positive while the amounts
    // turn negative.
    std::int64_t quantityMilli = 0;
    // Hundredths of a percent, so 1800 is 18% and 500 is 5%.
    std::int64_t rateBps = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t discount = 0;
    QString description = QStringLiteral("line");
};

// Writes the figures as given, without checking that the tax fits the rate or that the lines add
// up to the bill's total.
inline std::int64_t addGstLine(Connection &c, std::int64_t invoiceId, const GstLine &spec)
{
    InvoiceLinesCompanion line;
    line.invoiceId = invoiceId;
    line.itemId = spec.itemId;
    line.description = spec.description;
    // A null string leaves the code unset, while an empty one is stored as an empty string.
    // Testing isEmpty() instead would merge two cases the edge-row test needs apart.
    if (!spec.hsn.isNull())
        line.hsnCode = std::optional<QString>(spec.hsn);
    line.unit = spec.unit;
    line.quantityMilli = spec.quantityMilli;
    // The same quantity goes in both fields, so these lines involve no unit conversion.
    line.baseQuantityMilli = spec.quantityMilli;
    line.ratePaise = std::int64_t{0};
    line.taxRateBps = spec.rateBps;
    line.taxablePaise = spec.taxable;
    line.cgstPaise = spec.cgst;
    line.sgstPaise = spec.sgst;
    line.igstPaise = spec.igst;
    line.cessPaise = spec.cess;
    line.discountPaise = spec.discount;
    // The discount is not subtracted, because the taxable value is already net of it: the first
    // soap line gives 100000 + 9000 + 9000 = 118000 with a discount of 5000.
    line.lineTotalPaise = spec.taxable + spec.cgst + spec.sgst + spec.igst + spec.cess;
    return insert(c, line);
}

// The taxable value doubles as the charge's amount, which holds because the price is marked as
// exclusive of tax. The caller must include the charge and its tax in the bill's total.
inline std::int64_t addGstCharge(Connection &c, std::int64_t invoiceId, std::int64_t rateBps,
                                 std::int64_t taxable, std::int64_t cgst, std::int64_t sgst,
                                 std::int64_t igst)
{
    InvoiceChargesCompanion charge;
    charge.invoiceId = invoiceId;
    charge.label = QStringLiteral("Freight");
    charge.amountPaise = taxable;
    charge.taxRateBps = rateBps;
    charge.priceIsInclusive = false;
    charge.taxablePaise = taxable;
    charge.cgstPaise = cgst;
    charge.sgstPaise = sgst;
    charge.igstPaise = igst;
    return insert(c, charge);
}

inline void setPlaceOfSupply(Connection &c, std::int64_t invoiceId, const QString &code)
{
    c.execute(QStringLiteral("UPDATE invoices SET place_of_supply_state_code = ? WHERE id = ?"),
              {code, invoiceId});
}

inline void addCompany(Connection &c, const QString &gstin, const QString &state, bool gstOn)
{
    CompanyProfileCompanion profile;
    profile.name = QStringLiteral("Kaveri Stores");
    profile.gstin = gstin;
    profile.stateCode = state;
    profile.gstEnabled = gstOn;
    insert(c, profile);
}

inline std::int64_t addGstParty(Connection &c, const QString &name, const QString &gstin,
                                const QString &type = QStringLiteral("customer"))
{
    PartiesCompanion party;
    party.name = name;
    party.type = type;
    // As with a line's code, null means no number at all and empty means a stored empty string;
    // the tests use both.
    if (!gstin.isNull())
        party.gstin = std::optional<QString>(gstin);
    return insert(c, party);
}

struct GstShop
{
    TestDatabase t;
    std::int64_t asha = 0, delhi = 0, ravi = 0, zed = 0;
    std::int64_t soap = 0, rice = 0, repair = 0;

    // The whole month is written in one run, so a constructed shop is ready for reports.
    GstShop()
    {
        t.run([this](Connection &c) { fill(c); });
    }

    // Ids are kept as rows are made, since the bills below refer to them.
    void fill(Connection &c)
    {
        addCompany(c, QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("29"), true);
        asha = addGstParty(c, QStringLiteral("Asha Traders"), QStringLiteral("29AAAPA1234B1Z6"));
        delhi = addGstParty(c, QStringLiteral("Delhi Mart"), QStringLiteral("07BBBPB5678C1Z2"));
        ravi = addGstParty(c, QStringLiteral("Ravi"), QString());
        zed = addGstParty(c, QStringLiteral("Zed Supplies"), QStringLiteral("29CCCPC9012D1Z8"),
                          QStringLiteral("vendor"));
        soap = addItem(c, QStringLiteral("Soap"), [](ItemSpec &s) {
            s.hsn = QStringLiteral("3401");
            s.taxRateBps = 1800;
        });
        rice = addItem(c, QStringLiteral("Rice"), [](ItemSpec &s) {
            s.unit = QStringLiteral("kg");
            s.hsn = QStringLiteral("1006");
            s.taxRateBps = 500;
        });
        // No tax rate is set on this item; its bill line brings 1800 itself.
        repair = addItem(c, QStringLiteral("Repair"), [](ItemSpec &s) {
            s.unit = QStringLiteral("");
            s.hsn = QStringLiteral("998729");
            s.isService = true;
        });
        const QString soapHsn = QStringLiteral("3401");
        const QString riceHsn = QStringLiteral("1006");
        const QString kg = QStringLiteral("kg");
        const QString pcs = QStringLiteral("pcs");

        // The total is passed separately and must be kept in step with the lines by hand.
        std::int64_t id = bill(c, "sales", "INV2025-26/0001", 2, asha, 118000, "29");
        addGstLine(c, id, {soap, soapHsn, pcs, 10000, 1800, 100000, 9000, 9000, 0, 0, 5000});

        id = bill(c, "sales", "INV2025-26/0002", 3, delhi, 221800, "07");
        // 200000 + 10000 for the rice and 10000 + 1800 for the freight make the 221800 of the
        // bill.
        addGstLine(c, id, {rice, riceHsn, kg, 20000, 500, 200000, 0, 0, 10000});
        addGstCharge(c, id, 1800, 10000, 0, 0, 1800);

        id = bill(c, "sales", "INV2025-26/0003", 4, {}, 82600, nullptr);
        addGstLine(c, id, {soap, soapHsn, pcs, 2000, 1800, 20000, 1800, 1800});
        addGstLine(c, id,
                   {repair, QStringLiteral("998729"), QStringLiteral("job"), 1000, 1800, 50000,
                    4500, 4500});

        id = bill(c, "sales", "INV2025-26/0004", 5, ravi, 14160000, "27");
        addGstLine(c, id, {soap, soapHsn, pcs, 1000000, 1800, 12000000, 0, 0, 2160000});

        id = bill(c, "sales", "INV2025-26/0005", 6, ravi, 52500, "27");
        addGstLine(c, id, {rice, riceHsn, kg, 5000, 500, 50000, 0, 0, 2500});

        // Returns carry negative amounts but a positive quantity, so sums of money net by
        // themselves while quantities must be subtracted by bill type.
        id = bill(c, "sales_return", "CN2025-26/0001", 10, asha, -11800, "29");
        addGstLine(c, id, {soap, soapHsn, pcs, 1000, 1800, -10000, -900, -900});

        id = bill(c, "sales_return", "CN2025-26/0002", 11, {}, -11800, nullptr);
        addGstLine(c, id, {soap, soapHsn, pcs, 1000, 1800, -10000, -900, -900});

        id = bill(c, "sales", "INV2025-26/0006", 12, asha, 59000, "29");
        addGstLine(c, id, {soap, soapHsn, pcs, 5000, 1800, 50000, 4500, 4500});
        // Deleted only after its line exists, leaving a complete bill that sums must skip but the
        // document count must include.
        softDelete(c, "invoices", id);

        id = bill(c, "sales", "INV2025-26/0007", 13, asha, 118200, "29");
        addGstLine(c, id, {soap, soapHsn, pcs, 1000, 1800, 100200, 9018, 9018});
        // 100200 + 9018 + 9018 = 118236, and −36 brings it to the billed 118200.
        c.execute(QStringLiteral("UPDATE invoices SET round_off_paise = -36 WHERE id = ?"), {id});

        id = bill(c, "purchase", "PB-1", 8, zed, 236000, "29");
        addGstLine(c, id, {soap, soapHsn, pcs, 50000, 1800, 200000, 18000, 18000});

        const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Rent"));
        const std::int64_t expense = addExpense(c, [rent](ExpenseSpec &e) {
            e.categoryId = rent;
            e.date = day(2025, 6, 9);
            e.amount = 118000;
            e.itcClaimed = true;
            e.gst = 18000;
            e.method = QStringLiteral("upi");
        });
        // The rate and the vendor's number are set by a separate update once the id is known. The
        // number starts with the company's own state code, so the 18000 splits into 9000 and 9000.
        c.execute(QStringLiteral("UPDATE expenses SET gst_rate_bps = 1800, "
                                 "vendor_gstin = '29DDDPD3456E1Z4' WHERE id = ?"),
                  {expense});
    }

    // Static, so tests can write bills into a database of their own without the shop's month. The
    // money fields passed as 0 stay 0 whatever lines are added later.
    static std::int64_t bill(Connection &c, const char *type, const char *number, int dayOfJune,
                             std::optional<std::int64_t> party, std::int64_t total,
                             const char *placeOfSupply)
    {
        const std::int64_t id = addInvoice(c, {QString::fromUtf8(type), QString::fromUtf8(number),
                                               day(2025, 6, dayOfJune), party, 0, 0, 0, 0, 0, total,
                                               0, QStringLiteral("unpaid")});
        // A null pointer leaves the place of supply as the insert left it.
        if (placeOfSupply)
            setPlaceOfSupply(c, id, QString::fromUtf8(placeOfSupply));
        return id;
    }
};

} // namespace tarsin::test::reports

#include "big_book.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/tables/all_tables.h"
#include "invoicing/invoice_repository.h"
#include "shared/ist_date.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace tarsin::bench {

namespace {

InvoiceDocumentInput billOf(int n, std::int64_t partyId)
{
    InvoiceDocumentInput input;
    const bool purchase = n % 20 == 19;
    const bool note = !purchase && n % 10 == 9;
    input.invoiceType = purchase
                            ? QStringLiteral("purchase")
                            : (note ? QStringLiteral("sales_return") : QStringLiteral("sales"));
    input.kind =
        purchase ? InvoiceKind::Purchase : (note ? InvoiceKind::SalesReturn : InvoiceKind::Sale);
    input.bill.date = istMidnightMillis(2024, 4, 1) + std::int64_t(n % 730) * kMillisPerDay;
    const bool walkIn = n % 7 == 0;
    if (!walkIn)
        input.bill.partyId = partyId;
    input.bill.partyStateCode = QStringLiteral("29");
    input.cashPaid = !purchase && !note && n % 3 == 0;
    if (purchase)
        input.supplierBillNumber = QStringLiteral("SUP/%1").arg(n);
    for (int j = 0; j < 2; ++j) {
        InvoiceLineDraft line;
        line.description = QStringLiteral("Goods %1").arg(j);
        line.quantityMilli = 1000 * (1 + (n + j) % 4);
        line.baseQuantityMilli = line.quantityMilli;
        line.ratePaise = 5000 + (n * 37 + j * 11) % 90000;
        line.taxRateBps = j == 0 ? 1800 : 500;
        input.bill.lines.push_back(line);
    }
    return input;
}

void build(const QString &folder, int bills)
{
    AppDatabase db([folder] { return folder; });
    std::fprintf(stderr, "Building a book of %d bills in %s (once)...\n", bills,
                 qPrintable(folder));
    db.run([bills](Connection &c) {
          CompanyProfileCompanion profile;
          profile.name = QStringLiteral("Big Book Traders");
          profile.gstEnabled = true;
          profile.stateCode = QStringLiteral("29");
          insert(c, profile);
          std::vector<std::int64_t> parties;
          c.transaction([&] {
              for (int i = 0; i < 500; ++i) {
                  PartiesCompanion party;
                  party.name = QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0'));
                  party.stateCode = std::optional<QString>(QStringLiteral("29"));
                  parties.push_back(insert(c, party));
              }
          });
          for (int start = 0; start < bills; start += 1000) {
              c.transaction([&] {
                  for (int n = start; n < std::min(bills, start + 1000); ++n)
                      InvoiceRepository::createInvoiceDocument(
                          c, billOf(n, parties[std::size_t(n % 500)]));
              });
          }
      }).waitForFinished();
    db.close().waitForFinished();
}

} // namespace

BigBook::BigBook(int bills)
    : m_bills(bills)
{
    const QString cache =
        QStringLiteral(TARSIN_BENCH_CACHE_DIR) + QStringLiteral("/big-book-%1").arg(bills);
    const QString cached = cache + QStringLiteral("/tarsin.sqlite");
    if (!QFile::exists(cached)) {
        const QString building = cache + QStringLiteral(".building");
        QDir(building).removeRecursively();
        QDir().mkpath(building);
        build(building, bills);
        QDir(cache).removeRecursively();
        QDir().rename(building, cache);
    }
    QFile::copy(cached, databasePath());
}

QString BigBook::databasePath() const
{
    return m_dir.filePath(QStringLiteral("tarsin.sqlite"));
}

} // namespace tarsin::bench

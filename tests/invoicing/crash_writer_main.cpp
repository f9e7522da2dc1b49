// Waits for a line on its input, then saves sales invoices through the real store, one after
// another, until it is killed; prints "<id> <number>" after each one has committed. The crash
// test reads these lines.
#include "database/app_database.h"
#include "invoicing/invoice_repository.h"
#include "shared/ist_date.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

using namespace tarsin;

namespace {

template <class T> T wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return future.result();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <seed>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QRandomGenerator random(QString::fromLatin1(argv[2]).toUInt());
    // Started ahead of its turn: the database is opened only once the test says so.
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 3;
    AppDatabase db([folder] { return folder; });
    InvoiceRepository invoices(db);
    const std::vector<std::int64_t> items = wait(db.run([](Connection &c) {
        std::vector<std::int64_t> ids;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM items ORDER BY id")))
            ids.push_back(row.intValue(u"id"));
        return ids;
    }));
    // Dates over two financial years, so both counters see use.
    const std::int64_t firstDay = istMidnightMillis(2025, 6, 1);

    for (;;) {
        BillInput bill;
        bill.date = firstDay + static_cast<std::int64_t>(random.bounded(400)) * 86'400'000;
        const int lineCount = 1 + static_cast<int>(random.bounded(8));
        for (int i = 0; i < lineCount; ++i) {
            InvoiceLineDraft line;
            const bool withItem = random.bounded(5) != 0;
            line.itemId = withItem ? std::optional<std::int64_t>(
                                         items[random.bounded(static_cast<quint32>(items.size()))])
                                   : std::nullopt;
            line.description = QStringLiteral("Line %1").arg(i);
            line.quantityMilli = 1000 * (1 + random.bounded(4));
            line.baseQuantityMilli = line.quantityMilli;
            line.ratePaise = 100 * (1 + random.bounded(5000));
            line.taxRateBps = 1800;
            bill.lines.push_back(line);
        }
        const int chargeCount = static_cast<int>(random.bounded(3));
        for (int i = 0; i < chargeCount; ++i)
            bill.charges.push_back({QStringLiteral("Freight"), 5000, 1800, false, std::nullopt});
        const QString notes = QStringLiteral("lines=%1 charges=%2").arg(lineCount).arg(chargeCount);
        const Invoice saved =
            wait(invoices.createSale(std::move(bill), notes, random.bounded(2) == 0));
        std::printf("%lld %s\n", static_cast<long long>(saved.id),
                    saved.invoiceNumber.toUtf8().constData());
        std::fflush(stdout);
    }
}

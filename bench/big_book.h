#pragma once

// The big book: two years of a busy shop (5,000 parties, 2,000 items, three storage
// locations, Cash and two banks, 100,000 bills with their payments, cheques, advances and
// stock movements), written once through the program's own store and kept in the build folder.
// Each benchmark program opens its own copy, so what one measures cannot change another's file.

#include "database/app_database.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <span>

#include "bench_support.h"

namespace tarsin::bench {

class BigBook final
{
public:
    static constexpr int kInvoices = 100'000;
    static constexpr int kParties = 5000;
    static constexpr int kItems = 2000;

    // A copy of the book of that many bills (the same parties and items at every size),
    // written to the cache first when it is not there yet.
    explicit BigBook(int invoices = kInvoices);
    ~BigBook();
    BigBook(const BigBook &) = delete;
    BigBook &operator=(const BigBook &) = delete;

    AppDatabase &db() { return *m_db; }
    // The application folder of the copy, holding "tarsin.sqlite", for a second opener.
    QString folder() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("tarsin.sqlite")); }
    int invoices() const { return m_invoices; }

    // The party with the most bills, and the one in the middle of the list by bill count.
    std::int64_t busiestParty() const { return m_busiestParty; }
    std::int64_t typicalParty() const { return m_typicalParty; }
    // The same for the items, by stock movements.
    const QString &busiestItemUuid() const { return m_busiestItem; }
    const QString &typicalItemUuid() const { return m_typicalItem; }

private:
    int m_invoices;
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::int64_t m_busiestParty = 0;
    std::int64_t m_typicalParty = 0;
    QString m_busiestItem;
    QString m_typicalItem;
};

// One open copy per size for the whole benchmark program.
BigBook &bigBook(int invoices = BigBook::kInvoices);

// Runs a benchmark of the big book on the book of a tenth of its bills and on the whole.
void bothSizes(benchmark::internal::Benchmark *benchmark);

// One read of the book: the program's benchmark, the bare statements' one and the target.
struct ReadLine
{
    const char *what;
    const char *ours;
    const char *bare;
    const char *target;
};

// Prints each read's medians at both sizes (wall time, processor time in brackets), beside
// its bare statements, and how much the whole book's figure grew over the tenth's.
void printReads(const RecordingReporter &reporter, std::span<const ReadLine> lines);

} // namespace tarsin::bench

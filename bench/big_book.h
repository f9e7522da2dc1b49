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
#include <vector>

#include "bench_support.h"

namespace tarsin::bench {

class BigBook final
{
public:
    static constexpr int kInvoices = 100'000;
    static constexpr int kParties = 5000;
    static constexpr int kItems = 2000;

    // A copy of the book of that many bills (the same parties and items at 10,000 and 100,000,
    // ten times as many at a million),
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

// The million-bill book (50,000 parties, 20,000 items) is measured too when the environment
// asks for it: TARSIN_BENCH_MILLION=1. Writing it the first time takes a good while.
inline constexpr int kMillionBills = 1'000'000;
bool millionAsked();
// The sizes every read runs on: 10,000 and 100,000 bills, and a million when asked.
std::vector<int> bookSizes();
// The one size the screens run on: 100,000 bills, or a million when asked.
int screenBookSize();

// The cached file of the book of that many bills, written first when it is not there yet
// (waiting on another writer's lock). Copy it before opening it: it is shared.
QString cachedBookFile(int invoices);

// One open copy per size for the whole benchmark program; 0 is the screens' size.
BigBook &bigBook(int invoices = 0);

// Runs a benchmark of the big book on every size of bookSizes().
void bothSizes(benchmark::internal::Benchmark *benchmark);

// One read of the book: the program's benchmark, the bare statements' one and the target.
struct ReadLine
{
    const char *what;
    const char *ours;
    const char *bare;
    const char *target;
};

// Prints each read's medians at every size (wall time, processor time in brackets), beside
// its bare statements, how much the biggest book's figure grew over the smallest's, the target
// and the verdict. A target reads "< N ms" and/or "<= Rx bare" (both must hold, on the biggest
// book); an empty one means "<= 1.3x bare", the goal of every read.
void printReads(const RecordingReporter &reporter, std::span<const ReadLine> lines);

} // namespace tarsin::bench

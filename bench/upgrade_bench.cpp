// Upgrading a version-6 file of a busy shop (20,000 invoices, 60,000 lines) to the current
// schema, against "PRAGMA integrity_check" of the same file, side by side.
#include "database/app_database.h"
#include "database/connection.h"
#include "database/migrations/schema_upgrade.h"
#include "support/old_schema_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "verdict.h"

using namespace tarsin;

namespace {

// The literals in fillShop depend on these counts: its modulo arithmetic picks ids from 1 to
// partyCount and 1 to itemCount, and the invoice totals assume three lines per invoice.
constexpr int invoiceCount = 20000;
constexpr int linesPerInvoice = 3;
constexpr int partyCount = 300;
constexpr int itemCount = 800;
// Odd, so that median() has a true middle value: index 2 of the five sorted ones.
constexpr int repetitions = 5;

// Handed to OldSchemaBuilder, so the statements must suit the tables as they were at version 6.
// Rows refer to each other by integer id, which works because the tables start empty and the nth
// insert gets id n. One transaction spares a commit for each of the 80,000 and more inserts.
void fillShop(Connection &c)
{
    c.transaction([&] {
        c.execute(QStringLiteral(
            "INSERT INTO company_profile (created_at, updated_at, name, state_code, gstin, "
            "current_fy, last_invoice_number) VALUES (1, 1, 'Shop', '27', '27AAAPL1234C1ZV', "
            "'2024-25', 19990)"));
        for (int i = 1; i <= partyCount; ++i)
            c.execute(QStringLiteral("INSERT INTO parties (created_at, updated_at, name) "
                                     "VALUES (1, 1, ?)"),
                      {QStringLiteral("Party %1").arg(i)});
        // The current stock varies with i % 7: item 1 gets 9000, item 6 gets 4000 and item 7 is
        // back at 10000.
        for (int i = 1; i <= itemCount; ++i)
            c.execute(QStringLiteral("INSERT INTO items (created_at, updated_at, name, "
                                     "opening_stock_milli, current_stock_milli, sale_price_paise) "
                                     "VALUES (1, 1, ?, 10000, ?, 5000)"),
                      {QStringLiteral("Item %1").arg(i), 10000 - (i % 7) * 1000});
        // Parties are taken in turn: invoice 299 goes to party 300 and invoice 300 to party 1.
        // Numbers are padded to at least four digits, so 1 becomes 0001 while 20000 keeps its
        // five. Invoice dates lie one second apart.
        for (int i = 1; i <= invoiceCount; ++i) {
            c.execute(QStringLiteral(
                          "INSERT INTO invoices (created_at, updated_at, invoice_number, party_id, "
                          "invoice_date, subtotal_paise, total_paise) VALUES (?, ?, ?, ?, ?, "
                          "15000, 17700)"),
                      {i, i, QStringLiteral("INV2024-25/%1").arg(i, 4, 10, QLatin1Char('0')),
                       1 + i % partyCount, 1711909800000LL + i * 1000LL});
            // The amounts agree with the header above: 1000 thousandths at 5000 paise is 5000, tax
            // of 1800 basis points is 900, split 450 and 450, so a line is 5900 and three make
            // 15000 and 17700. Items run on across invoices: invoice 266 takes items 799, 800 and
            // then 1.
            for (int l = 0; l < linesPerInvoice; ++l)
                c.execute(QStringLiteral(
                              "INSERT INTO invoice_lines (created_at, updated_at, invoice_id, "
                              "item_id, description, quantity_milli, rate_paise, tax_rate_bps, "
                              "taxable_paise, cgst_paise, sgst_paise, line_total_paise) VALUES "
                              "(?, ?, ?, ?, 'Line', 1000, 5000, 1800, 5000, 450, 450, 5900)"),
                          {i, i, i, 1 + (i * linesPerInvoice + l) % itemCount});
        }
    });
}

// Wall and processor time of one measurement, in milliseconds.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Processor time of the whole process, summed over its threads, so work on a database thread
// counts too and the figure can exceed wall time. The value means something only as a difference
// between two readings.
double cpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Starts on construction. Reading it does not stop it, so elapsed() can be called more than once.
class Stopwatch final
{
public:
    Stopwatch()
        : m_cpu(cpuMillis())
    {
        m_wall.start();
    }
    Timing elapsed() const
    {
        return {static_cast<double>(m_wall.nsecsElapsed()) / 1e6, cpuMillis() - m_cpu};
    }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; for an
// even count this gives the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Timing integrityCheck(const QString &path)
{
    // Opened before the watch starts, so the cost of opening is left out.
    Connection c(path);
    const Stopwatch watch;
    const SqlValue result = c.queryValue(QStringLiteral("PRAGMA integrity_check"));
    const Timing timing = watch.elapsed();
    // A failed check is reported on stderr, yet its time is still returned and enters the median.
    if (std::get<QString>(result) != QLatin1StringView("ok"))
        std::fprintf(stderr, "integrity check failed\n");
    return timing;
}

struct Run
{
    Timing upgrade;
    Timing checkBefore;
    Timing checkAfter;
    std::map<int, double> steps; // wall ms of each step; 0 holds what follows the last one
};

// One copy of the version-6 file: its integrity check, its upgrade through the program's own
// opening, then the integrity check of the upgraded file (which has every index to verify).
Run measure(const QString &source)
{
    QTemporaryDir dir;
    // AppDatabase below is told the folder and not the file, so the copy must bear the name it
    // opens there.
    const QString path = dir.filePath(QStringLiteral("tarsin.sqlite"));
    QFile::copy(source, path);
    Run run;
    run.checkBefore = integrityCheck(path);
    {
        QElapsedTimer clock;
        int current = -1;
        // Charges the time since the last restart to the step that was running. While current is
        // -1 no step has begun and the time is dropped: if step 7 is announced at 5 ms and step 8
        // at 12 ms, the first 5 ms go nowhere and step 7 gets 7 ms.
        const auto close = [&] {
            if (current >= 0)
                run.steps[current] += double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
        };
        // Must be set before the file is opened, or the first steps would pass unseen.
        setUpgradeStepHook([&](int step) {
            close();
            current = step;
        });
        AppDatabase db([folder = dir.path()] { return folder; });
        const Stopwatch watch;
        clock.start();
        // The job itself does no database work: it runs once the file is open and ends the last
        // step's time. Waiting for it keeps the captured locals alive while they are used.
        db.run([&](Connection &) {
              close();
              current = -1;
          }).waitForFinished();
        run.upgrade = watch.elapsed();
        // Closing comes after the reading, so it is not counted, and is waited for so that the
        // next check opens a file this database has let go.
        db.close().waitForFinished();
        // The hook refers to locals of this block and has to be removed before they go out of
        // scope.
        setUpgradeStepHook({});
    }
    run.checkAfter = integrityCheck(path);
    return run;
}

} // namespace

// Writes the old file once and measures a fresh copy of it in each repetition, since an upgrade
// can be done only once per file. The exit code is 0 even when the target is missed; the verdict
// is in the printed text.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("v6.sqlite"));
    test::OldSchemaBuilder(6).write(source, fillShop);

    std::vector<Run> runs;
    for (int i = 0; i < repetitions; ++i)
        runs.push_back(measure(source));
    // Each figure gets its own median, so the ratios printed below are ratios of medians, and the
    // two sides may come from different runs.
    const auto medianOf = [&](auto pick) {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(pick(run));
        return median(values);
    };
    std::printf("version-6 file: %d invoices, %d lines, %lld KiB; median of %d runs; "
                "target: upgrade <= 10x integrity check\n",
                invoiceCount, invoiceCount * linesPerInvoice,
                static_cast<long long>(QFile(source).size() / 1024), repetitions);
    std::printf("%-10s %-16s %-30s %-8s %-30s %s\n", "", "upgrade to 33", "integrity_check v6 file",
                "ratio", "integrity_check upgraded file", "ratio");
    const auto line = [&](const char *what, double Timing::*field) {
        const double upgrade = medianOf([&](const Run &r) { return r.upgrade.*field; });
        const double before = medianOf([&](const Run &r) { return r.checkBefore.*field; });
        const double after = medianOf([&](const Run &r) { return r.checkAfter.*field; });
        std::printf("%-10s %-16.1f %-30.1f %-8.1f %-30.1f %.1f\n", what, upgrade, before,
                    upgrade / before, after, upgrade / after);
    };
    line("wall (ms)", &Timing::wall);
    line("cpu (ms)", &Timing::cpu);
    // Where the time goes: the steps that take the most, from the median run.
    std::vector<std::pair<double, int>> steps;
    for (const auto &[step, millis] : runs[runs.size() / 2].steps)
        steps.emplace_back(millis, step);
    // Reverse iterators sort in descending order, by time first because it is the first member of
    // the pair.
    std::sort(steps.rbegin(), steps.rend());
    std::printf("slowest steps (ms):");
    for (std::size_t i = 0; i < std::min<std::size_t>(6, steps.size()); ++i)
        std::printf(" v%d %.1f", steps[i].second, steps[i].first);
    std::printf("\n");
    bench::printFigureHeading("medians, ms");
    bench::printRatio("upgrade beside an integrity check of the file",
                      medianOf([](const Run &r) { return r.upgrade.wall; }),
                      medianOf([](const Run &r) { return r.checkBefore.wall; }), 10);
    return 0;
}

#include "database/app_database.h"
#include "support/stock_invariant.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Reads the committed invoices the writer reported; a line cut off by the kill is left out.
void readReports(QProcess &writer, QByteArray &pending, std::map<std::int64_t, QString> &reported)
{
    pending += writer.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> parts = pending.left(end).split(' ');
        pending.remove(0, end + 1);
        if (parts.size() == 2)
            reported[parts[0].toLongLong()] = QString::fromUtf8(parts[1]);
    }
}

QStringList bookProblems(Connection &c, const std::map<std::int64_t, QString> &reported)
{
    QStringList problems;
    const QString integrity =
        c.queryOne(QStringLiteral("PRAGMA integrity_check"))->text(u"integrity_check");
    if (integrity != QLatin1StringView("ok"))
        problems << QStringLiteral("integrity: ") + integrity;

    for (const auto &[id, number] : reported) {
        const auto row =
            c.queryOne(QStringLiteral("SELECT invoice_number FROM invoices WHERE id = ?"), {id});
        if (!row || row->text(u"invoice_number") != number)
            problems << QStringLiteral("reported invoice %1 %2 missing").arg(id).arg(number);
    }

    static const QRegularExpression shape(QStringLiteral("^lines=(\\d+) charges=(\\d+)$"));
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT i.id AS id, i.uuid AS uuid, i.notes AS notes, i.status AS status, "
             "(SELECT COUNT(*) FROM invoice_lines l WHERE l.invoice_id = i.id) AS lines, "
             "(SELECT COUNT(*) FROM invoice_lines l JOIN items t ON t.id = l.item_id WHERE "
             "l.invoice_id = "
             "i.id AND t.is_service = 0) AS stocked, "
             "(SELECT COUNT(*) FROM invoice_charges h WHERE h.invoice_id = i.id) AS charges, "
             "(SELECT COUNT(*) FROM stock_movements m WHERE m.source_invoice_uuid = i.uuid) AS "
             "moves, "
             "(SELECT COUNT(*) FROM payments p WHERE p.invoice_id = i.id AND p.amount_paise = "
             "i.total_paise AND p.method = 'cash') AS cash "
             "FROM invoices i"))) {
        const auto match = shape.match(row.text(u"notes"));
        // Every bill has a positive total, so a cash bill is "paid" with its one payment.
        const bool paid = row.text(u"status") == QLatin1StringView("paid");
        if (!match.hasMatch() || match.captured(1).toLongLong() != row.intValue(u"lines") ||
            match.captured(2).toLongLong() != row.intValue(u"charges") ||
            row.intValue(u"stocked") != row.intValue(u"moves") ||
            row.intValue(u"cash") != (paid ? 1 : 0)) {
            problems << QStringLiteral("invoice %1 half written").arg(row.intValue(u"id"));
        }
    }

    // Every number drawn belongs to a committed invoice, and the counter stands at the last.
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT fy, last_number, (SELECT COUNT(*) FROM invoices WHERE invoice_number LIKE "
             "'INV' || fy || '/%') AS used, (SELECT MAX(CAST(substr(invoice_number, 12) AS "
             "INTEGER)) FROM invoices WHERE invoice_number LIKE 'INV' || fy || '/%') AS highest "
             "FROM document_counters WHERE doc_type = 'invoice'"))) {
        if (row.intValue(u"last_number") != row.intValue(u"used") ||
            row.intValue(u"last_number") != row.intValue(u"highest")) {
            problems << QStringLiteral("counter %1 at %2 but %3 numbers used, highest %4")
                            .arg(row.text(u"fy"))
                            .arg(row.intValue(u"last_number"))
                            .arg(row.intValue(u"used"))
                            .arg(row.intValue(u"highest"));
        }
    }
    problems << stockInvariantViolations(c);
    return problems;
}

} // namespace

TEST(InvoiceCrash, AKillAtAnyMomentLeavesWholeInvoicesAndBalancedBooks)
{
    TempAppFolder folder;
    QRandomGenerator random(20250601);
    // Writers start a few rounds ahead and wait for "go" before they open the database, so
    // their start-up overlaps the earlier rounds.
    constexpr int kRounds = 20;
    constexpr std::size_t kAhead = 4;
    int started = 0;
    std::deque<std::unique_ptr<QProcess>> waiting;
    const auto startWriters = [&] {
        while (started < kRounds && waiting.size() < kAhead) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(TARSIN_CRASH_WRITER),
                           {folder.path(), QString::number(random.generate())});
            waiting.push_back(std::move(process));
            ++started;
        }
    };
    startWriters();
    {
        AppDatabase db([path = folder.path()] { return path; });
        await(db.run([](Connection &c) {
            addCompanyProfile(c);
            for (int i = 0; i < 6; ++i) {
                ItemFields fields;
                fields.name = QStringLiteral("Item %1").arg(i);
                fields.openingStockMilli = 1'000'000'000;
                fields.isService = i == 5;
                ItemRepository::createItem(c, fields);
            }
        }));
        await(db.close());
    }

    std::map<std::int64_t, QString> reported;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::unique_ptr<QProcess> writer = std::move(waiting.front());
        waiting.pop_front();
        ASSERT_TRUE(writer->waitForStarted());
        writer->write("go\n");
        writer->waitForBytesWritten();
        QByteArray pending;
        const std::size_t before = reported.size();
        QElapsedTimer clock;
        clock.start();
        // Let it commit at least once, then kill it at a random moment of its saving.
        while (reported.size() == before && clock.elapsed() < 20'000) {
            writer->waitForReadyRead(5);
            readReports(*writer, pending, reported);
        }
        const qint64 killAt = clock.elapsed() + random.bounded(60);
        while (clock.elapsed() < killAt) {
            writer->waitForReadyRead(1);
            readReports(*writer, pending, reported);
        }
        writer->kill();
        ASSERT_TRUE(writer->waitForFinished());
        readReports(*writer, pending, reported);
        ASSERT_GT(reported.size(), before) << writer->readAllStandardError().toStdString();
        startWriters();

        AppDatabase db([path = folder.path()] { return path; });
        const QStringList problems =
            await(db.run([&](Connection &c) { return bookProblems(c, reported); }));
        EXPECT_EQ(problems.join(QLatin1Char('\n')), QString());
        await(db.close());
    }
}

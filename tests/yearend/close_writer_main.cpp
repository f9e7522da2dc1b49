// Opens the shop in the folder given as its argument, gives it a year of books when it has
// none, then closes and reopens that year over and over until it is killed. Before each step
// it prints "try close" or "try reopen", after it "closed" or "reopened", and in a close
// "backed up" once the backup is written and the closing write has begun; after "closed" it
// waits half a second. The kill test reads the lines to aim its kills.
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "safety/backup_service.h"
#include "shared/app_support_directory.h"
#include "shared/ist_date.h"
#include "sync/sync_device_files.h"
#include "yearend/fy_closure_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace tarsin;

namespace {

template <class T> T wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

void report(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Enough parties that the snapshot takes a while, so kills land inside the closing write.
void setUp(Connection &c)
{
    if (std::get<std::int64_t>(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM parties"))) > 0)
        return;
    c.transaction([&] {
        CompanyProfileCompanion profile;
        profile.name = QStringLiteral("Kill Test Traders");
        profile.stateCode = QStringLiteral("29");
        profile.createdAt = istMidnightMillis(2024, 5, 1);
        insert(c, profile);
        for (int i = 0; i < 1500; ++i) {
            PartiesCompanion party;
            party.name = QStringLiteral("Party %1").arg(i);
            party.openingBalancePaise = std::int64_t{100 + i};
            const std::int64_t id = insert(c, party);
            InvoicesCompanion sale;
            sale.invoiceType = QStringLiteral("sales");
            sale.invoiceNumber = QStringLiteral("S-%1").arg(i);
            sale.partyId = id;
            sale.invoiceDate = istMidnightMillis(2024, 6, 1) + i;
            sale.totalPaise = std::int64_t{1000 + i};
            insert(c, sale);
        }
    });
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The service records the backup's moment just before it hands the closing write to the
// database worker, and this thread comes back to its event loop only once it has: a change
// of the record seen from a timer means the close is past its backup and in its write.
class BackupWatch
{
public:
    explicit BackupWatch(QString statusFile)
        : m_statusFile(std::move(statusFile))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
    }
    void start()
    {
        m_before = readAll(m_statusFile);
        m_seen = false;
        m_timer.start();
    }
    void stop()
    {
        check();
        m_timer.stop();
    }

private:
    void check()
    {
        if (!m_seen && readAll(m_statusFile) != m_before) {
            m_seen = true;
            report("backed up");
        }
    }

    QString m_statusFile;
    QTimer m_timer;
    QByteArray m_before;
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    setAppSupportDirectoryOverride(folder);
    AppDatabase db([folder] { return folder; });
    wait(db.run([](Connection &c) { setUp(c); }));
    BackupService backups(db, folder);
    SyncRegistrationStore registration([folder] { return folder; });
    FyClosureService service(db, backups, registration);
    BackupWatch watch(backups.statusFile());
    const QString label = QStringLiteral("2024-25");
    const bool isClosed = wait(service.closedLabelSet()).contains(label);
    report(isClosed ? "ready closed" : "ready open");
    for (bool closed = isClosed;; closed = !closed) {
        if (closed) {
            report("try reopen");
            QCoro::waitFor(service.reopenFinancialYear(label));
            report("reopened");
        } else {
            report("try close");
            watch.start();
            QCoro::waitFor(service.closeFinancialYear(label));
            watch.stop();
            report("closed");
            // Room for kills after the commit, before the year is reopened.
            QThread::msleep(500);
        }
    }
}

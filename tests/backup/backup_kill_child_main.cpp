// The child process of the kill test. "backup <folder> <archive>": opens the shop in the folder
// and, until it is killed, writes a row and backs the shop up over the archive, again and
// again. "stage <folder> <archive> <archive>": stages the two archives as the pending restore
// in turn. Prints "ready" once the shop is open and "done" after each backup or staging.
// "swap <folder> <n>": runs the start's folder steps (a staged restore's swap) and dies by
// _exit(9) just before the n-th file operation, so every kill point can be tried in turn.
#include "database/app_database.h"
#include "database/database_file_steps.h"
#include "platform/file_ops.h"
#include "safety/backup_service.h"
#include "shared/app_support_directory.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace tarsin;

namespace {

template <class T> void wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    future.waitForFinished();
}

void report(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool backup = argc == 4 && std::strcmp(argv[1], "backup") == 0;
    const bool stage = argc == 5 && std::strcmp(argv[1], "stage") == 0;
    if (argc == 4 && std::strcmp(argv[1], "swap") == 0) {
        const int killAt = std::atoi(argv[3]);
        int operations = 0;
        setFileOpFaultHook([&operations, killAt](FileOp, const QString &) {
            if (++operations == killAt)
                ::_exit(9);
            return false;
        });
        prepareDatabaseFolder(QString::fromLocal8Bit(argv[2]));
        report("done");
        return 0;
    }
    if (!backup && !stage) {
        std::fprintf(stderr, "usage: %s backup <folder> <archive> | stage <folder> <a> <b>\n",
                     argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    setAppSupportDirectoryOverride(folder);
    AppDatabase db([folder] { return folder; });
    wait(db.run([](Connection &) {}));
    BackupService service(db, folder);
    report("ready");
    for (int round = 0;; ++round) {
        if (backup) {
            // The write runs on the worker while the archive is being built.
            QFuture<void> write = db.run([round](Connection &c) {
                c.execute(QStringLiteral("INSERT INTO item_categories(name, uuid, created_at, "
                                         "updated_at) VALUES (?, 'probe-' || "
                                         "lower(hex(randomblob(8))), 0, 0)"),
                          {QStringLiteral("child %1").arg(round)});
            });
            QCoro::waitFor(service.createBackupZip(QString::fromLocal8Bit(argv[3])));
            wait(write);
        } else {
            QCoro::waitFor(service.restoreFromFile(QString::fromLocal8Bit(argv[3 + round % 2])));
        }
        report("done");
    }
}

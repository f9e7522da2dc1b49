#pragma once

#include "safety/backup_service.h"
#include "support/test_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

namespace tarsin::test {

// QCoro::waitFor hangs on a task that throws here; the failure is caught inside a task and
// rethrown outside it.
struct TaskFailure
{
    std::exception_ptr error;
};

template <class T> QCoro::Task<TaskFailure> failureOf(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return TaskFailure{std::current_exception()};
    }
    co_return TaskFailure{};
}

template <class T> void waitOrThrow(QCoro::Task<T> task)
{
    const TaskFailure failure = QCoro::waitFor(failureOf(std::move(task)));
    if (failure.error)
        std::rethrow_exception(failure.error);
}

// Probes are item categories of their own kind, so a restore keeps them like any other row of
// the program's tables (it drops tables that are not the program's).
inline const QString probeInsert =
    QStringLiteral("INSERT INTO item_categories(name, uuid, created_at, updated_at) "
                   "VALUES (?, 'probe-' || lower(hex(randomblob(8))), 0, 0)");
inline const QString probeSelect =
    QStringLiteral("SELECT name AS v FROM item_categories WHERE uuid LIKE 'probe-%' ORDER BY id");
inline const QString probeDelete =
    QStringLiteral("DELETE FROM item_categories WHERE uuid LIKE 'probe-%'");

// A shop on a real database file with probe rows and photos, and its backup service.
class BackupFixture
{
public:
    BackupFixture()
        : service(database.db(), database.folder().path())
    {
    }

    QString support(const QString &name) const { return database.folder().filePath(name); }

    void addProbe(const QString &value)
    {
        database.run([value](Connection &c) { c.execute(probeInsert, {value}); });
    }
    QStringList probes()
    {
        return database.run([](Connection &c) {
            QStringList values;
            for (const SqlRow &row : c.query(probeSelect))
                values.append(row.text("v"));
            return values;
        });
    }
    void addPhoto(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(support(QStringLiteral("item_images")));
        writeFile(support(QStringLiteral("item_images/") + name), bytes);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Names in the folder, hidden ones included.
    static QStringList listing(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    TestDatabase database;
    BackupService service;
};

} // namespace tarsin::test

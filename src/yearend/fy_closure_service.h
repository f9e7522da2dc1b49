#pragma once

#include "database/tables/document_tables.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "yearend/fy_closing_snapshot.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class BackupService;
class Connection;
class FyClosureChangeLog;
class SyncRegistrationStore;

struct FinancialYearCloseResult
{
    QString label;
    FyClosingSnapshot snapshot;
    QString backupFileName; // the last path segment of the backup taken before closing
};

// Closes finished financial years in order, oldest first, and reopens the latest closed one.
// A close takes a full backup first, then writes the closure and its snapshot in one
// transaction that checks the order again, so the year is either closed with its snapshot or
// left as it was.
class FyClosureService final
{
public:
    // The change log, when given, hears of this device's own closes and reopens.
    FyClosureService(AppDatabase &db, BackupService &backups,
                     const SyncRegistrationStore &registration,
                     FyClosureChangeLog *changeLog = nullptr);

    // Fails with FyClosureException for a refused label, else with the backup's or the
    // database's error; nothing is written then.
    QCoro::Task<FinancialYearCloseResult> closeFinancialYear(QString label);
    // Fails with FyClosureException unless the label is the latest closed year.
    QCoro::Task<> reopenFinancialYear(QString label);

    QFuture<FyClosingSnapshot> computeClosingSnapshot(const QString &label) const;
    QFuture<std::optional<QString>> nextClosableLabel() const;
    QFuture<std::optional<QString>> earliestActivityFyLabel() const;
    QFuture<QStringList> closedLabelSet() const;
    QFuture<std::vector<FyClosure>> listAll() const;
    QFuture<QString> closedByText() const;
    // The organisation-wide identity on a registered device, else a fresh one.
    QString closureUuidFor(const QString &label) const;

    // On the worker: the platform's name, and the device's series when it has one.
    static QString closedByText(Connection &connection);
    // On the worker: throws FyClosureException unless the label may be closed at `now`.
    static void assertClosable(Connection &connection, const QString &label, std::int64_t now);

private:
    AppDatabase &m_db;
    BackupService &m_backups;
    const SyncRegistrationStore &m_registration;
    FyClosureChangeLog *m_changeLog;
};

extern const Provider<FyClosureService> fyClosureServiceProvider;
// One read of the live closures, label descending; the screens invalidate it after a change.
extern const Provider<LiveValue<std::vector<FyClosure>>> fyClosuresProvider;
// The year that may be closed now, read after the closures.
extern const Provider<LiveValue<std::optional<QString>>> nextClosableFyLabelProvider;
// The snapshot a close of that year would store.
extern const FamilyProvider<LiveValue<FyClosingSnapshot>, QString> fyClosurePreviewProvider;

} // namespace tarsin

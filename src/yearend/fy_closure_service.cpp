/*
 * Closes and reopens financial years, and offers the reads their screens need. Closing checks the
 * year, makes a backup, then checks again and writes the figures and the closure in one
 * transaction; reopening is a single transaction. Database work runs as jobs on the connection,
 * while the coroutines wait for them and keep the change log informed of this device's own steps.
 * The providers expose the list of closures, the next closable year and a preview of the figures.
 */
#include "yearend/fy_closure_service.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/live_provider.h"
#include "platform/platform_name.h"
#include "safety/backup_service.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/providers/provider_container.h"
#include "shared/uuid.h"
#include "sync/sync_device_files.h"
#include "yearend/fy_closure_change_log.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/fy_closures_dao.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>

namespace tarsin {

const Provider<FyClosureService>
    fyClosureServiceProvider(QStringLiteral("fyClosureServiceProvider"), [](ProviderContainer &c) {
        // Reading the change log here creates it along with the service, so it is already watching
        // when the first step is noted.
        return std::make_unique<FyClosureService>(
            c.read(appDatabaseProvider), c.read(backupServiceProvider),
            c.read(syncRegistrationStoreProvider), &c.read(fyClosureChangeLogProvider));
    });

const Provider<LiveValue<std::vector<FyClosure>>> fyClosuresProvider =
    futureProvider<std::vector<FyClosure>>(
        QStringLiteral("fyClosuresProvider"),
        [](ProviderContainer &c) { return c.read(fyClosureServiceProvider).listAll(); });

const Provider<LiveValue<std::optional<QString>>> nextClosableFyLabelProvider =
    futureProvider<std::optional<QString>>(
        QStringLiteral("nextClosableFyLabelProvider"), [](ProviderContainer &c) {
            // Read after the closures, so it is made again whenever they are.
            c.read(fyClosuresProvider);
            return c.read(fyClosureServiceProvider).nextClosableLabel();
        });

// The preview uses the same computation as the closing itself but stores nothing; closing computes
// the figures afresh.
const FamilyProvider<LiveValue<FyClosingSnapshot>, QString> fyClosurePreviewProvider(
    QStringLiteral("fyClosurePreviewProvider"), [](ProviderContainer &c, const QString &label) {
        auto value = std::make_unique<LiveValue<FyClosingSnapshot>>();
        bindFuture(*value, c.read(fyClosureServiceProvider).computeClosingSnapshot(label));
        return value;
    });

FyClosureService::FyClosureService(AppDatabase &db, BackupService &backups,
                                   const SyncRegistrationStore &registration,
                                   FyClosureChangeLog *changeLog)
    : m_db(db)
    , m_backups(backups)
    , m_registration(registration)
    , m_changeLog(changeLog)
{
}

// Tests from the most specific refusal to the most general, so the user gets the message that
// fits: not a year, not finished, nothing to close, or another year first. It throws on refusal,
// which also rolls back a transaction it runs in.
void FyClosureService::assertClosable(Connection &connection, const QString &label,
                                      std::int64_t now)
{
    const auto start = tryParseFyLabel(label);
    if (!start)
        throw FyClosureException(QStringLiteral("\"") + label +
                                 QStringLiteral("\" is not a financial year."));
    if (now < fyEndMillis(label)) {
        throw FyClosureException(
            QStringLiteral("Financial year ") + label +
            QStringLiteral(" has not finished yet \u2014 you can close it after 31 March ") +
            QString::number(*start + 1) + QStringLiteral("."));
    }
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    const auto next = nextClosableFyLabel(FyClosuresDao(connection).closedLabels(),
                                          tarsin::earliestActivityFyLabel(connection), now);
    if (!next)
        throw FyClosureException(QStringLiteral("There is no financial year to close right now."));
    // A year that is already closed is refused here as well, since the next closable year lies
    // after it.
    if (*next != label) {
        throw FyClosureException(QStringLiteral("Close ") + *next +
                                 QStringLiteral(" first \u2014 years are closed in order, oldest "
                                                "first."));
    }
}

// The device series is added only when the profile has one; otherwise the platform name stands
// alone.
QString FyClosureService::closedByText(Connection &connection)
{
    const auto profile = CompanyProfileDao(connection).getCompanyProfile();
    const QString series = profile ? profile->deviceSeries : QString();
    if (series.isEmpty())
        return platformName();
    return platformName() + QStringLiteral(" \u00b7 series ") + series;
}

// The label is taken by value because the coroutine still needs it after suspending, when a
// caller's string may be gone.
QCoro::Task<FinancialYearCloseResult> FyClosureService::closeFinancialYear(QString label)
{
    // Read once, so that both checks and the closing time use the same moment even if the backup
    // takes long.
    const std::int64_t now = nowUtcMillis();
    // Refused before the backup, so a wrong label costs nothing.
    auto check = m_db.run([label, now](Connection &c) { assertClosable(c, label, now); });
    co_await check;
    // Chosen once, outside the transaction, because without a registration each call makes a new
    // id.
    const QString uuid = closureUuidFor(label);

    auto backup = m_backups.backupToAppFolder(now);
    // A failed backup throws here, before anything is written, and the year stays open.
    const QString backupFile = co_await backup;

    // The check, the snapshot and the row in one transaction: nothing can be written into
    // the year between the figures and the lock, and a kill leaves all or nothing.
    auto write = m_db.transaction([label, now, uuid](Connection &c) {
        // Checked again because other writes may have run while the backup was awaited: an older
        // record or a closure arriving meanwhile can change which year is next.
        assertClosable(c, label, now);
        FyClosingSnapshot snapshot = tarsin::computeClosingSnapshot(c, label, nowUtcMillis());
        FyClosuresDao(c).upsertClosed(now, closedByText(c), label, snapshot.toJson(), uuid);
        return snapshot;
    });
    // Noted after the write is posted and with no suspension in between, so a read numbered to
    // include this step is queued behind the write. Noting it earlier would let a read claim a
    // step it cannot show.
    if (m_changeLog)
        m_changeLog->noteLocalChange(label, QStringLiteral("closed"));
    std::optional<FyClosingSnapshot> written;
    try {
        written = co_await write;
    } catch (...) {
        // Without taking the note back, a later closing of this year by another device could pass
        // for this device's own and go unreported.
        if (m_changeLog)
            m_changeLog->forgetLocalChange(label);
        throw;
    }
    FyClosingSnapshot snapshot = std::move(*written);

    const QString name = QFileInfo(backupFile).fileName();
    // A path that ends in a separator has no file name, and then the whole text is returned.
    co_return FinancialYearCloseResult{label, std::move(snapshot),
                                       name.isEmpty() ? backupFile : name};
}

// Allows only the latest closed year, because the next closable year is always sought after the
// latest one. With 2021 to 2023 closed, reopening 2021 would leave it open behind 2023, and it
// would not be offered for closing again until the later years were reopened.
QCoro::Task<> FyClosureService::reopenFinancialYear(QString label)
{
    auto reopen = m_db.transaction([label](Connection &c) {
        FyClosuresDao closures(c);
        const auto latest = latestClosedFyLabel(closures.closedLabels());
        if (!latest)
            throw FyClosureException(QStringLiteral("No financial year is closed."));
        if (*latest != label) {
            throw FyClosureException(QStringLiteral("Only the most recently closed year (") +
                                     *latest + QStringLiteral(") can be reopened."));
        }
        closures.reopen(label);
    });
    if (m_changeLog)
        m_changeLog->noteLocalChange(label, QStringLiteral("open"));
    try {
        co_await reopen;
    } catch (...) {
        // A refusal thrown inside the transaction arrives here too, so its note is withdrawn like
        // that of a failed write.
        if (m_changeLog)
            m_changeLog->forgetLocalChange(label);
        throw;
    }
}

QFuture<FyClosingSnapshot> FyClosureService::computeClosingSnapshot(const QString &label) const
{
    return m_db.run([label](Connection &c) {
        return tarsin::computeClosingSnapshot(c, label, nowUtcMillis());
    });
}

// Both reads share one job, and the clock is read when the job runs, not when it is posted.
QFuture<std::optional<QString>> FyClosureService::nextClosableLabel() const
{
    return m_db.run([](Connection &c) {
        const auto earliest = tarsin::earliestActivityFyLabel(c);
        return nextClosableFyLabel(FyClosuresDao(c).closedLabels(), earliest, nowUtcMillis());
    });
}

QFuture<std::optional<QString>> FyClosureService::earliestActivityFyLabel() const
{
    return m_db.run([](Connection &c) { return tarsin::earliestActivityFyLabel(c); });
}

QFuture<QStringList> FyClosureService::closedLabelSet() const
{
    return m_db.run([](Connection &c) { return FyClosuresDao(c).closedLabels(); });
}

QFuture<std::vector<FyClosure>> FyClosureService::listAll() const
{
    return m_db.run([](Connection &c) { return FyClosuresDao(c).listAll(); });
}

QFuture<QString> FyClosureService::closedByText() const
{
    return m_db.run([](Connection &c) { return closedByText(c); });
}

// With a registration the id is derived from the organisation and the label, so two devices of one
// organisation that close the same year write the same id. Without one there is nothing shared to
// derive it from, and the id is new each time.
QString FyClosureService::closureUuidFor(const QString &label) const
{
    const auto registration = m_registration.readSyncRegistration();
    if (registration && !registration->orgId.isEmpty())
        return uuidV5(registration->orgId + QStringLiteral(":fy:") + label);
    return newUuidV7();
}

} // namespace tarsin

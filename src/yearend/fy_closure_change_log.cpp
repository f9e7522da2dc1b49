/*
 * Compares the closure statuses before and after each change of their table, and reports the
 * differences this device did not cause. A table change posts a read to the database worker, and
 * its result is handled back on this object's thread, where the members are kept. The service
 * notes its own steps as it makes them, numbered in order, and a finished read consumes the notes
 * it already reflects.
 */
#include "yearend/fy_closure_change_log.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"

#include <QFutureWatcher>

namespace tarsin {

const Provider<FyClosureChangeLog> fyClosureChangeLogProvider(
    QStringLiteral("fyClosureChangeLogProvider"), [](ProviderContainer &c) {
        return std::make_unique<FyClosureChangeLog>(c.read(appDatabaseProvider));
    });

FyClosureChangeLog::FyClosureChangeLog(AppDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    connect(&db, &AppDatabase::tablesChanged, this, [this](const QSet<QString> &tables) {
        if (tables.contains(QStringLiteral("fy_closures")))
            reread();
    });
    reread();
}

void FyClosureChangeLog::noteLocalChange(const QString &fyLabel, const QString &status)
{
    m_local[fyLabel].append({status, ++m_noted});
}

// Takes back the newest note of the year. A finished read may have consumed it already, so finding
// none is normal.
void FyClosureChangeLog::forgetLocalChange(const QString &fyLabel)
{
    const auto it = m_local.find(fyLabel);
    if (it == m_local.end())
        return;
    if (!it->isEmpty())
        it->removeLast();
    if (it->isEmpty())
        m_local.erase(it);
}

bool FyClosureChangeLog::takeLocalChange(const QString &fyLabel, const QString &status,
                                         quint64 upTo)
{
    const auto it = m_local.find(fyLabel);
    if (it == m_local.end())
        return false;
    // With notes 1 closed, 2 open and 3 closed, a read with upTo 2 consumes the first two and
    // compares its status with open, the last step it can show; note 3 waits for a later read.
    qsizetype landed = 0;
    while (landed < it->size() && it->at(landed).order <= upTo)
        ++landed;
    const bool isOwn = landed > 0 && it->at(landed - 1).status == status;
    it->remove(0, landed);
    if (it->isEmpty())
        m_local.erase(it);
    return isOwn;
}

void FyClosureChangeLog::reread()
{
    // One read runs at a time; changes arriving meanwhile are merged into a single further read.
    if (m_isReading) {
        m_isStale = true;
        return;
    }
    m_isReading = true;
    // Taken before the read is posted, so steps noted later get higher numbers and are not matched
    // against this result.
    const quint64 upTo = m_noted;
    using Statuses = QHash<QString, QString>;
    auto *watcher = new QFutureWatcher<Statuses>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, upTo] {
        watcher->deleteLater();
        m_isReading = false;
        Statuses now;
        try {
            now = watcher->future().result();
        } catch (const std::exception &e) {
            appLog(QStringLiteral("Could not read the financial-year closures"), e);
            // A failed read leaves the known statuses and the notes as they were, so the next good
            // read is compared with the last good one.
            return;
        }
        // The first good read only sets the starting point; years closed before then are not
        // reported.
        if (m_isPrimed) {
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                // Called ahead of the comparison, because inside the condition short-circuiting
                // could skip it and leave used notes behind.
                const bool isOwn = takeLocalChange(it.key(), it.value(), upTo);
                if (m_status.value(it.key()) == it.value() || isOwn)
                    continue;
                const bool reopened = it.value() == QLatin1StringView("open");
                const QString message =
                    QStringLiteral("Financial year ") + it.key() +
                    (reopened ? QStringLiteral(" was reopened on another device; records dated "
                                               "in it can be changed here again.")
                              : QStringLiteral(" was closed on another device; records dated "
                                               "in it are locked here now."));
                appLog(message);
                emit logged(message);
            }
        }
        m_status = std::move(now);
        m_isPrimed = true;
        if (m_isStale) {
            m_isStale = false;
            reread();
        }
    });
    // Set after connecting, so that a read that finishes quickly is not missed.
    watcher->setFuture(m_db.run([](Connection &c) {
        Statuses statuses;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT fy_label, status FROM fy_closures WHERE deleted_at IS NULL")))
            statuses.insert(row.text("fy_label"), row.text("status"));
        return statuses;
    }));
}

} // namespace tarsin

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

void FyClosureChangeLog::noteLocalChange(const QString &fyLabel)
{
    m_local.insert(fyLabel);
}

void FyClosureChangeLog::forgetLocalChange(const QString &fyLabel)
{
    m_local.remove(fyLabel);
}

void FyClosureChangeLog::reread()
{
    if (m_isReading) {
        m_isStale = true;
        return;
    }
    m_isReading = true;
    using Statuses = QHash<QString, QString>;
    auto *watcher = new QFutureWatcher<Statuses>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_isReading = false;
        Statuses now;
        try {
            now = watcher->future().result();
        } catch (const std::exception &e) {
            appLog(QStringLiteral("Could not read the financial-year closures"), e);
            return;
        }
        if (m_isPrimed) {
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const QString before = m_status.value(it.key());
                if (before == it.value())
                    continue;
                if (m_local.remove(it.key()))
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
    watcher->setFuture(m_db.run([](Connection &c) {
        Statuses statuses;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT fy_label, status FROM fy_closures WHERE deleted_at IS NULL")))
            statuses.insert(row.text("fy_label"), row.text("status"));
        return statuses;
    }));
}

} // namespace tarsin

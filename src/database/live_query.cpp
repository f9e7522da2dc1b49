/*
 * Runs a query on the database worker while recording the tables it reads, then queues the outcome
 * to the database object's thread, where finished() stores it and emits changed(). tablesChanged()
 * compares a write's tables with that record to decide on a re-run. m_running keeps runs from
 * overlapping, and m_dirty remembers that another is wanted.
 */
#include "database/live_query.h"

#include "database/app_database.h"

#include <QTimer>

namespace tarsin {

LiveQueryBase::LiveQueryBase(AppDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(&db)
{
}

LiveQueryBase::~LiveQueryBase()
{
    *m_alive = false;
    if (m_db)
        m_db->unregisterLiveQuery(this);
}

void LiveQueryBase::close()
{
    m_closed = true;
    if (m_db)
        m_db->unregisterLiveQuery(this);
    m_db = nullptr;
}

void LiveQueryBase::start()
{
    if (m_closed || !m_db)
        return;
    if (m_running) {
        m_dirty = true;
        return;
    }
    m_running = true;
    m_dirty = false;
    auto tables = std::make_shared<QSet<QString>>();
    std::weak_ptr<bool> alive = m_alive;
    AppDatabase *db = m_db.data();
    auto job = makeJob();
    // The reply goes through the database object, which outlives its worker; the query
    // itself may have been deleted by then, which the alive flag tells on the UI thread.
    db->post(
        [job = std::move(job), tables](Connection &connection) {
            connection.startReadTracking(tables.get());
            try {
                job(connection);
            } catch (...) {
                // Tracking was given a bare pointer to this run's set, so it must end on a throw
                // too.
                connection.stopReadTracking();
                throw;
            }
            connection.stopReadTracking();
        },
        [this, db, tables, alive](std::exception_ptr error) {
            QMetaObject::invokeMethod(
                db,
                [this, tables, alive, error] {
                    const auto flag = alive.lock();
                    if (flag && *flag)
                        finished(*tables, error);
                },
                Qt::QueuedConnection);
        });
}

void LiveQueryBase::finished(QSet<QString> tables, std::exception_ptr error)
{
    m_running = false;
    if (m_closed)
        return;
    ++m_runCount;
    // A failed run that read no table keeps the earlier set, so a later write to those tables can
    // still trigger a retry.
    if (!tables.isEmpty() || !error)
        m_tables = std::move(tables);
    if (error) {
        m_error = error;
        m_state = State::Error;
    } else {
        publish();
        m_error = nullptr;
        m_state = State::Value;
    }
    emit changed();
    if (m_dirty)
        start();
}

void LiveQueryBase::tablesChanged(const QSet<QString> &tables)
{
    if (m_closed || !m_tables.intersects(tables))
        return;
    if (m_running) {
        m_dirty = true;
        return;
    }
    if (m_dirty)
        return; // a re-run is already scheduled for this burst
    m_dirty = true;
    // Three writes before the event loop turns give one run; if start() ran meanwhile, it cleared
    // m_dirty and the timer does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_dirty)
            start();
    });
}

} // namespace tarsin

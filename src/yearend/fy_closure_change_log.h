#pragma once

#include "shared/providers/provider.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace tarsin {

class AppDatabase;

// Writes to the log every close or reopen of a year that this device did not make itself,
// such as a year reopened on another device and arriving by sync, once it is applied here:
// from then on the lock lets writes into that year through, and the log says why.
class FyClosureChangeLog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FyClosureChangeLog)

public:
    explicit FyClosureChangeLog(AppDatabase &db, QObject *parent = nullptr);

    // A close or reopen this device is about to make, with the status it writes: not reported
    // as another device's.
    void noteLocalChange(const QString &fyLabel, const QString &status);
    // The last change noted for the year did not happen after all.
    void forgetLocalChange(const QString &fyLabel);

signals:
    // After each entry is queued for the log.
    void logged(const QString &message);

private:
    void reread();
    // Whether a read of the statuses posted after note `upTo` shows this device's own step
    // for the year; drops the notes that read reflects.
    bool takeLocalChange(const QString &fyLabel, const QString &status, quint64 upTo);

    AppDatabase &m_db;
    QHash<QString, QString> m_status; // label → status, as last seen
    struct LocalChange
    {
        QString status;
        quint64 order = 0;
    };
    // label → steps this device is writing, oldest first. Each step's write is posted to the
    // database worker before it is noted, and the worker runs jobs in order, so a read posted
    // after note N reflects exactly the steps noted up to N.
    QHash<QString, QList<LocalChange>> m_local;
    quint64 m_noted = 0;
    bool m_isPrimed = false;
    bool m_isReading = false;
    bool m_isStale = false;
};

extern const Provider<FyClosureChangeLog> fyClosureChangeLogProvider;

} // namespace tarsin

#pragma once

#include "shared/providers/provider.h"

#include <QHash>
#include <QObject>
#include <QSet>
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

    // A close or reopen this device is about to make: not reported as another device's.
    void noteLocalChange(const QString &fyLabel);
    // The change noted did not happen after all.
    void forgetLocalChange(const QString &fyLabel);

signals:
    // After each entry is queued for the log.
    void logged(const QString &message);

private:
    void reread();

    AppDatabase &m_db;
    QHash<QString, QString> m_status; // label → status, as last seen
    QSet<QString> m_local;
    bool m_isPrimed = false;
    bool m_isReading = false;
    bool m_isStale = false;
};

extern const Provider<FyClosureChangeLog> fyClosureChangeLogProvider;

} // namespace tarsin

#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

namespace tarsin {

// Whether this run staged a restore that waits for the restart, for the screens: every page's
// banner and the editor's read-only state follow it. A staging on any thread reports here.
class RestoreStaging final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestoreStaging)

public:
    // Lives on the application's thread.
    static RestoreStaging &instance();

    // True while the pending file a staging of this run left is there.
    bool isStaged() const;
    // `pendingFile` is staged (or, empty, no longer); announced on the application's thread.
    void setStaged(const QString &pendingFile);

signals:
    void changed(bool staged);

private:
    RestoreStaging() = default;

    mutable QMutex m_mutex;
    QString m_pendingFile;
};

} // namespace tarsin

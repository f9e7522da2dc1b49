#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tarsin::test {

// A fresh application-support folder for one test; installed as the folder that
// ensureAppSupportDirectory yields, and removed with the object.
class TempAppFolder final
{
public:
    TempAppFolder();
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder &) = delete;
    TempAppFolder &operator=(const TempAppFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace tarsin::test

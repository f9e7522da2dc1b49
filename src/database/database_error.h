#pragma once

#include <QString>

#include <stdexcept>

namespace tarsin {

// A failure reported by SQLite, with its primary and extended result codes, so callers can
// tell a UNIQUE or FOREIGN KEY violation from any other failure.
class DatabaseError final : public std::runtime_error
{
public:
    DatabaseError(int extendedCode, const QString &message, const QString &sql = {},
                  int systemErrno = 0)
        : std::runtime_error(message.toStdString())
        , m_extendedCode(extendedCode)
        , m_message(message)
        , m_sql(sql)
        , m_systemErrno(systemErrno)
    {
    }

    int primaryCode() const { return m_extendedCode & 0xff; }
    int extendedCode() const { return m_extendedCode; }
    const QString &message() const { return m_message; }
    const QString &sql() const { return m_sql; }
    // The operating system's error number behind a failed file operation (ENOSPC, EROFS ...),
    // 0 when SQLite reported none.
    int systemErrno() const { return m_systemErrno; }

    bool isUniqueViolation() const;
    bool isForeignKeyViolation() const;

private:
    int m_extendedCode;
    QString m_message;
    QString m_sql;
    int m_systemErrno;
};

} // namespace tarsin

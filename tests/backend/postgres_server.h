#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarsin::test {

// A PostgreSQL server of its own in a temporary folder, reached on a Unix socket there. Run as
// root, the server runs as the user nobody, since PostgreSQL refuses to run as root.
class PostgresServer final
{
public:
    // The one server of this test executable, started on first use; null with `startError`
    // set when it could not start.
    static PostgresServer *shared();
    static QString startError();

    ~PostgresServer();

    // Connection text for a database of this server, as its superuser.
    std::string connectionInfo(const std::string &database) const;

private:
    PostgresServer() = default;
    bool start(QString &error);
    bool runTool(const QString &program, const QStringList &args, QString &error);

    QTemporaryDir m_dir;
    QString m_binDir;
    std::optional<std::pair<uid_t, gid_t>> m_runAs;
    bool m_running = false;
};

// What one statement gave: its rows (null cells as nullopt), or the SQLSTATE and message of
// its failure.
struct SqlResult
{
    std::string sqlstate;
    std::string message;
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::vector<std::string> columns;
    int affected = 0;

    bool ok() const { return sqlstate.empty(); }
    std::optional<std::string> cell(size_t row, size_t column) const;
};

// Who a statement runs as: the platform's request role with the verified token's claims.
struct Caller
{
    std::string role = "authenticated";
    std::optional<std::string> userId;
    std::optional<std::string> orgId;
    std::optional<std::string> email;
};

// A fresh database of the shared server with the platform's roles and every migration
// applied, dropped again at the end of the test.
class BackendDatabase final
{
public:
    BackendDatabase();
    ~BackendDatabase();

    bool ready() const { return m_conn != nullptr; }
    const std::string &setupError() const { return m_error; }
    // For a further connection to the same database.
    std::string connectionInfo() const;

    // As the database's owner, outside the access rules.
    SqlResult admin(const std::string &sql, const std::vector<std::string> &params = {});
    // As the caller, in a transaction of its own, as the platform's REST layer runs a request.
    SqlResult as(const Caller &caller, const std::string &sql,
                 const std::vector<std::optional<std::string>> &params = {});

private:
    SqlResult exec(const std::string &sql, const std::vector<std::optional<std::string>> &params);

    std::string m_name;
    std::string m_error;
    PGconn *m_conn = nullptr;
};

// A request's transaction on a connection of its own, at the given isolation level, kept open
// so that a test can interleave two requests. It takes its snapshot when it is made (at
// REPEATABLE READ the whole transaction then sees the database as it was at that moment), and
// rolls back unless committed.
class BackendTransaction final
{
public:
    BackendTransaction(BackendDatabase &db, const Caller &caller, const std::string &isolation);
    ~BackendTransaction();
    BackendTransaction(const BackendTransaction &) = delete;
    BackendTransaction &operator=(const BackendTransaction &) = delete;

    const std::string &setupError() const { return m_error; }
    SqlResult run(const std::string &sql, const std::vector<std::optional<std::string>> &params);
    SqlResult commit();

private:
    PGconn *m_conn = nullptr;
    bool m_open = false;
    std::string m_error;
};

std::string readTextFile(const QString &path);

} // namespace tarsin::test

// Fails the test at once when the server or the migrations could not be set up.
#define ASSERT_BACKEND_READY(db) ASSERT_TRUE((db).ready()) << (db).setupError()

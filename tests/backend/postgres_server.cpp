/*
 * Runs one throwaway PostgreSQL server per test process and gives each test a cloned database to
 * run SQL in. The first use of shared() runs initdb and pg_ctl and builds a template database;
 * each BackendDatabase then copies that template, so the migrations run once. SQL goes through
 * libpq, and resultOf turns rows, counts and errors alike into a SqlResult, so callers check ok()
 * rather than catch exceptions. Statements for a Caller run in a transaction whose role and claims
 * are local to it. Databases and transactions must be gone before the global teardown stops the
 * server.
 */
#include "postgres_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tarsin::test {

namespace {

const char *const kSuperuser = "tarsin";
const char *const kTemplate = "backend_template";

// The first hit wins: the environment variable, taken as given, then the versioned folders, then
// the PATH. An empty result makes start give up with an error.
QString findBinDir()
{
    const QString fromEnv = qEnvironmentVariable("TARSIN_PG_BINDIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Debian keeps the server programs out of the PATH, one folder per major version.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    const QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Goes backwards through the sorted names, so 16 is tried before 15. A folder without initdb,
    // such as one holding only client programs, is passed over.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const QString bin = versions.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

// Takes the place of libpq's default processor, which prints notices to stderr.
void ignoreNotice(void *, const char *) {}

PGconn *connectTo(const std::string &info, std::string &error)
{
    PGconn *conn = PQconnectdb(info.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish, which libpq
        // requires even after a failed connect.
        error = PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    return conn;
}

// Takes ownership of res and clears it. Any status other than rows or a completed command counts
// as a failure, including an empty query and a null result, which libpq reports as a fatal error.
SqlResult resultOf(PGresult *res)
{
    SqlResult out;
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_TUPLES_OK) {
        for (int c = 0; c < PQnfields(res); ++c)
            out.columns.emplace_back(PQfname(res, c));
        for (int r = 0; r < PQntuples(res); ++r) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < PQnfields(res); ++c) {
                // PQgetvalue gives an empty string for NULL, so this check is what keeps the two
                // apart.
                if (PQgetisnull(res, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(PQgetvalue(res, r, c));
            }
            out.rows.push_back(std::move(row));
        }
        out.affected = PQntuples(res);
    } else if (status == PGRES_COMMAND_OK) {
        const char *tuples = PQcmdTuples(res);
        // The count arrives as text: an update of three rows gives "3", while begin gives an empty
        // string, which becomes 0.
        out.affected = tuples && *tuples ? std::atoi(tuples) : 0;
    } else {
        const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        const char *primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        // ok() looks at sqlstate alone, so a failure that carries no code, such as a lost
        // connection, needs this non-empty placeholder to be seen as one.
        out.sqlstate = state ? state : "?????";
        out.message = primary ? primary : PQresultErrorMessage(res);
    }
    PQclear(res);
    return out;
}

bool runSql(PGconn *conn, const std::string &sql, std::string &error)
{
    // PQexec accepts a whole file of statements in one call, which PQexecParams does not. It stops
    // at the first error and returns the last result.
    SqlResult r = resultOf(PQexec(conn, sql.c_str()));
    if (!r.ok())
        error = r.sqlstate + ": " + r.message;
    return r.ok();
}

// Builds the template database once: the platform's roles and grants, then every migration
// in name order.
bool buildTemplate(PostgresServer &server, std::string &error)
{
    PGconn *root = connectTo(server.connectionInfo("postgres"), error);
    if (!root)
        return false;
    const bool created = runSql(root, std::string("create database ") + kTemplate, error);
    PQfinish(root);
    if (!created)
        return false;
    PGconn *conn = connectTo(server.connectionInfo(kTemplate), error);
    if (!conn)
        return false;
    // An unreadable file comes back as an empty string, which the server answers as an empty
    // query; resultOf counts that as a failure, so a missing file stops the build.
    bool ok = runSql(conn, readTextFile(QStringLiteral(TARSIN_HOSTED_PLATFORM_SQL)), error);
    QDir migrations(QStringLiteral(TARSIN_BACKEND_DIR "/migrations"));
    const QStringList files =
        migrations.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        error = "no migrations found";
        ok = false;
    }
    for (const QString &file : files) {
        if (!ok)
            break;
        ok = runSql(conn, readTextFile(migrations.filePath(file)), error);
        if (!ok)
            error = file.toStdString() + ": " + error;
    }
    // PostgreSQL refuses to copy a database that has other connections, so this one must be closed
    // before a BackendDatabase clones the template.
    PQfinish(conn);
    return ok;
}

// What the platform's REST layer does first in each request's transaction.
const char *const kBecomeCaller = "select set_config('role', $1, true), "
                                  "set_config('request.jwt.claims', $2, true)";

// Claims that are not set are left out rather than written as null. A default Caller with userId
// "u1" gives {"aud":"authenticated","role":"authenticated","sub":"u1"}.
std::string claimsOf(const Caller &caller)
{
    nlohmann::json claims = {{"role", caller.role}, {"aud", caller.role}};
    if (caller.userId)
        claims["sub"] = *caller.userId;
    if (caller.orgId)
        claims["org_id"] = *caller.orgId;
    if (caller.email)
        claims["email"] = *caller.email;
    return claims.dump();
}

SqlResult execOn(PGconn *conn, const std::string &sql,
                 const std::vector<std::optional<std::string>> &params)
{
    // These pointers borrow from params, which must stay unchanged until the call returns. A null
    // pointer is sent as SQL NULL; the rest goes as text, with the server inferring the types.
    std::vector<const char *> values;
    for (const auto &p : params)
        values.push_back(p ? p->c_str() : nullptr);
    return resultOf(PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0));
}

} // namespace

std::string readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// A cell outside the result and a NULL cell both give nullopt; check rows.size() where the
// difference matters.
std::optional<std::string> SqlResult::cell(size_t row, size_t column) const
{
    if (row >= rows.size() || column >= rows[row].size())
        return std::nullopt;
    return rows[row][column];
}

namespace {

QString g_startError;
bool g_started = false;
std::unique_ptr<PostgresServer> g_server;

// Stops the server while the application object still lives, before static destruction.
class StopServerAtTheEnd final : public ::testing::Environment
{
public:
    void TearDown() override { g_server.reset(); }
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest owns
// and deletes the object.
[[maybe_unused]] ::testing::Environment *const g_stopper =
    ::testing::AddGlobalTestEnvironment(new StopServerAtTheEnd);

} // namespace

PostgresServer *PostgresServer::shared()
{
    if (!g_started) {
        // Set before the attempt, so a failed start is not repeated for each test: later calls
        // return null at once and startError keeps the first reason.
        g_started = true;
        g_server.reset(new PostgresServer);
        if (!g_server->start(g_startError))
            g_server.reset();
    }
    return g_server.get();
}

QString PostgresServer::startError()
{
    return g_startError;
}

bool PostgresServer::start(QString &error)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    m_binDir = findBinDir();
    if (m_binDir.isEmpty()) {
        error =
            QStringLiteral("PostgreSQL's initdb was not found (scripts/install-deps installs it)");
        return false;
    }
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            error = QStringLiteral("running as root and there is no user nobody to run PostgreSQL");
            return false;
        }
        // getpwnam returns a record in static storage that a later call may overwrite, so the ids
        // are copied for runTool.
        m_runAs = std::make_pair(nobody->pw_uid, nobody->pw_gid);
        // initdb, the log and the socket all create files in this folder as nobody, so the
        // ownership must change before the first tool runs.
        if (chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) !=
            0) {
            error = QStringLiteral("could not hand the temporary folder to nobody");
            return false;
        }
    }
    auto run = [&](const QString &program, const QStringList &args) {
        return runTool(program, args, error);
    };
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // Trust authentication is why connectionInfo carries no password. With no locale, text sorts
    // the same on every machine.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kSuperuser),
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}))
        return false;
    // The empty listen address turns TCP off, so port 5432 only names the socket file and cannot
    // clash with another server. The durability settings trade crash recovery for speed, as the
    // data is thrown away.
    const QString options =
        QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c port=5432 "
                       "-c fsync=off -c synchronous_commit=off -c full_page_writes=off "
                       "-c wal_level=logical")
            .arg(m_dir.path());
    // pg_ctl returns once the server accepts connections, or gives up after 120 seconds, which is
    // inside the 180 seconds runTool allows.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"),
              m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-t"),
              QStringLiteral("120"), QStringLiteral("-o"), options, QStringLiteral("start")}))
        return false;
    // Set before the template is built: if that fails, shared() drops the object and the
    // destructor still stops the server.
    m_running = true;
    std::string templateError;
    if (!buildTemplate(*this, templateError)) {
        error = QString::fromStdString(templateError);
        return false;
    }
    return true;
}

bool PostgresServer::runTool(const QString &program, const QStringList &args, QString &error)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_runAs) {
        const auto [uid, gid] = *m_runAs;
        process.setChildProcessModifier([uid, gid] {
            // Runs in the child between fork and exec. The user id must change last, since without
            // root the process may no longer change its groups. A failure exits with 126, which
            // the check below reports.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
        });
    }
    process.start(m_binDir + QLatin1Char('/') + program, args);
    const bool finished = process.waitForFinished(180000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") +
                QString::fromLocal8Bit(process.readAll()).right(2000);
        return false;
    }
    return true;
}

PostgresServer::~PostgresServer()
{
    if (!m_running)
        return;
    QString error;
    // The immediate mode skips the shutdown checkpoint, as nothing needs keeping. The members
    // outlive this body, so the folder is still there while the server stops.
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            error);
}

std::string PostgresServer::connectionInfo(const std::string &database) const
{
    // A host that starts with a slash is taken by libpq as the folder of the Unix socket.
    return "host=" + m_dir.path().toStdString() + " port=5432 user=" + kSuperuser +
           " dbname=" + database;
}

BackendDatabase::BackendDatabase()
{
    PostgresServer *server = PostgresServer::shared();
    if (!server) {
        m_error = "PostgreSQL did not start: " + PostgresServer::startError().toStdString();
        return;
    }
    static std::atomic<int> counter{0};
    m_name = "backend_test_" + std::to_string(++counter);
    PGconn *root = connectTo(server->connectionInfo("postgres"), m_error);
    if (!root)
        return;
    const bool created =
        runSql(root, "create database " + m_name + " template " + kTemplate, m_error);
    PQfinish(root);
    if (created)
        m_conn = connectTo(server->connectionInfo(m_name), m_error);
}

BackendDatabase::~BackendDatabase()
{
    if (!m_conn)
        return;
    // A database with open connections cannot be dropped, so this one closes first, and any
    // BackendTransaction on the database must already be destroyed. The drop runs from the
    // postgres database because a session cannot drop its own.
    PQfinish(m_conn);
    std::string error;
    if (PGconn *root = connectTo(PostgresServer::shared()->connectionInfo("postgres"), error)) {
        runSql(root, "drop database if exists " + m_name, error);
        PQfinish(root);
    }
}

SqlResult BackendDatabase::exec(const std::string &sql,
                                const std::vector<std::optional<std::string>> &params)
{
    return execOn(m_conn, sql, params);
}

SqlResult BackendDatabase::admin(const std::string &sql, const std::vector<std::string> &params)
{
    std::vector<std::optional<std::string>> values(params.begin(), params.end());
    return exec(sql, values);
}

std::string BackendDatabase::connectionInfo() const
{
    return PostgresServer::shared()->connectionInfo(m_name);
}

SqlResult BackendDatabase::as(const Caller &caller, const std::string &sql,
                              const std::vector<std::optional<std::string>> &params)
{
    exec("begin", {});
    // The true arguments in kBecomeCaller make the settings local to the transaction, so after
    // commit or rollback the connection is the superuser again and admin is unaffected.
    SqlResult setup = exec(kBecomeCaller, {caller.role, claimsOf(caller)});
    if (!setup.ok()) {
        exec("rollback", {});
        return setup;
    }
    SqlResult result = exec(sql, params);
    if (!result.ok()) {
        exec("rollback", {});
        return result;
    }
    // Deferred constraints are checked only here, so a statement that succeeded can still fail;
    // the commit's error then replaces its result.
    SqlResult commit = exec("commit", {});
    return commit.ok() ? result : commit;
}

BackendTransaction::BackendTransaction(BackendDatabase &db, const Caller &caller,
                                       const std::string &isolation)
{
    m_conn = connectTo(db.connectionInfo(), m_error);
    if (!m_conn)
        return;
    SqlResult begun = execOn(m_conn, "begin isolation level " + isolation, {});
    m_open = begun.ok();
    // The select inside kBecomeCaller is also the first query after begin, and that is what fixes
    // the snapshot at REPEATABLE READ, as begin alone takes none.
    SqlResult setup =
        m_open ? execOn(m_conn, kBecomeCaller, {caller.role, claimsOf(caller)}) : begun;
    if (!setup.ok())
        m_error = setup.message;
}

BackendTransaction::~BackendTransaction()
{
    if (!m_conn)
        return;
    if (m_open)
        execOn(m_conn, "rollback", {});
    PQfinish(m_conn);
}

SqlResult BackendTransaction::run(const std::string &sql,
                                  const std::vector<std::optional<std::string>> &params)
{
    return execOn(m_conn, sql, params);
}

SqlResult BackendTransaction::commit()
{
    // Cleared whatever the outcome, because a failed commit ends the transaction too and leaves
    // nothing for the destructor to roll back.
    m_open = false;
    return execOn(m_conn, "commit", {});
}

} // namespace tarsin::test

#pragma once

// The statements a piece of the program runs, caught as it runs them with the values bound to
// them, so that a bare loop can prepare and step the very same statements over bare sqlite3.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarsin::bench {

// One statement as the report ran it: its text and the values bound to it, so the bare loop
// prepares the very same statement (a literal in place of a parameter can change the plan).
struct Captured
{
    std::string sql;
    std::vector<std::pair<int, std::string>> values; // parameter, SQL literal: 12, 'text', NULL
};

// Past a quoted literal starting at p (a '' inside it is a quote of the text).
inline const char *pastQuoted(const char *p)
{
    ++p;
    while (*p) {
        if (*p == '\'' && p[1] == '\'')
            p += 2;
        else if (*p == '\'')
            return p + 1;
        else
            ++p;
    }
    return p;
}

// The literals sqlite3_expanded_sql put where the text has its parameters.
inline std::vector<std::pair<int, std::string>> boundValues(const char *sql, const char *expanded)
{
    std::vector<std::pair<int, std::string>> values;
    int highest = 0;
    const char *a = sql;
    const char *b = expanded;
    while (*a && *b) {
        if (*a == '\'') { // a literal of the text itself, the same in both
            const char *end = pastQuoted(a);
            b += end - a;
            a = end;
        } else if (*a == '?') {
            ++a;
            int number = 0;
            while (std::isdigit(static_cast<unsigned char>(*a)))
                number = number * 10 + (*a++ - '0');
            // "?" is the one after the highest so far, "?N" is N.
            number = number > 0 ? number : highest + 1;
            highest = std::max(highest, number);
            const char *start = b;
            if (*b == '\'') {
                b = pastQuoted(b);
            } else {
                while (*b && *b != ' ' && *b != ',' && *b != ')' && *b != ';')
                    ++b;
            }
            values.emplace_back(number, std::string(start, b));
        } else {
            ++a;
            ++b;
        }
    }
    return values;
}

inline void bindLiteral(sqlite3_stmt *st, int index, const std::string &literal)
{
    if (literal == "NULL") {
        sqlite3_bind_null(st, index);
    } else if (literal.front() == '\'') {
        std::string text;
        for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
            text += literal[i];
            if (literal[i] == '\'' && literal[i + 1] == '\'')
                ++i;
        }
        sqlite3_bind_text(st, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    } else if (literal.find_first_of(".eE") != std::string::npos) {
        sqlite3_bind_double(st, index, std::stod(literal));
    } else {
        sqlite3_bind_int64(st, index, std::stoll(literal));
    }
}

// The statements a report runs, as every connection of the program runs them: a trace on each
// connection opened keeps the reads, with their values, while a capture is on.
inline std::atomic<bool> g_capturing{false};
inline std::mutex g_capturedMutex;
inline std::vector<Captured> g_captured;

inline int keepStatement(unsigned type, void *, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT || !g_capturing.load())
        return 0;
    auto *st = static_cast<sqlite3_stmt *>(statement);
    const char *sql = sqlite3_sql(st);
    if (!sql || (std::strncmp(sql, "SELECT", 6) != 0 && std::strncmp(sql, "WITH", 4) != 0))
        return 0;
    char *expanded = sqlite3_expanded_sql(st);
    if (expanded) {
        const std::lock_guard lock(g_capturedMutex);
        g_captured.push_back({sql, boundValues(sql, expanded)});
        sqlite3_free(expanded);
    }
    return 0;
}

inline int traceConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, keepStatement, nullptr);
    return SQLITE_OK;
}

// From now on every connection the process opens is traced (call before the first opens).
inline void traceEveryConnection()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
}

// The reads that `run` makes on any traced connection, in the order they ran.
template <class F> std::vector<Captured> capturedWhile(F run)
{
    {
        const std::lock_guard lock(g_capturedMutex);
        g_captured.clear();
    }
    g_capturing = true;
    run();
    g_capturing = false;
    const std::lock_guard lock(g_capturedMutex);
    return g_captured;
}

// The statement prepared on the handle with its values bound; the caller finalizes it.
inline sqlite3_stmt *prepareCaptured(sqlite3 *db, const Captured &statement)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, statement.sql.c_str(), -1, &st, nullptr);
    for (const auto &[index, literal] : statement.values)
        bindLiteral(st, index, literal);
    return st;
}

} // namespace tarsin::bench

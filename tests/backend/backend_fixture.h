#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend_contract.h"
#include "postgres_server.h"

namespace tarsin::test {

inline const std::string kUserA = "aaaaaaaa-0000-4000-8000-00000000000a";
inline const std::string kUserB = "bbbbbbbb-0000-4000-8000-00000000000b";
inline const std::string kUserC = "cccccccc-0000-4000-8000-00000000000c";

inline Caller signedIn(const std::string &userId, std::optional<std::string> orgId = std::nullopt)
{
    return Caller{"authenticated", userId, std::move(orgId), userId.substr(0, 8) + "@shop.test"};
}

// A device function's reply, or its SQLSTATE and message in "sqlstate"/"error".
inline nlohmann::json callFunction(BackendDatabase &db, const Caller &caller,
                                   const std::string &call,
                                   const std::vector<std::optional<std::string>> &args)
{
    SqlResult r = db.as(caller, "select " + call + "::text", args);
    if (!r.ok())
        return {{"sqlstate", r.sqlstate}, {"error", r.message}};
    return nlohmann::json::parse(r.cell(0, 0).value_or("null"));
}

inline nlohmann::json registerDevice(BackendDatabase &db, const Caller &caller,
                                     const std::string &fingerprint)
{
    return callFunction(db, caller, "public.register_sync_device($1, 'desktop')", {fingerprint});
}

inline nlohmann::json unlinkDevice(BackendDatabase &db, const Caller &caller,
                                   const std::string &fingerprint, const std::string &retention)
{
    return callFunction(db, caller, "public.unlink_sync_device($1, $2)", {fingerprint, retention});
}

// The user's first device opens a shop; the caller then carries the shop's claim, as a token
// refreshed after the registration does.
inline Caller openShop(BackendDatabase &db, const std::string &userId,
                       const std::string &fingerprint)
{
    const nlohmann::json reply = registerDevice(db, signedIn(userId), fingerprint);
    EXPECT_TRUE(reply.contains("orgId")) << reply.dump();
    return signedIn(userId, reply.value("orgId", std::string()));
}

// A row of the table with its key and shop and nothing else.
inline SqlResult insertRow(BackendDatabase &db, const Caller &caller, const std::string &table,
                           const std::string &uuid, const std::string &orgId)
{
    return db.as(caller, "insert into public." + table + " (uuid, org_id) values ($1, $2)",
                 {uuid, orgId});
}

inline std::vector<std::string> mirroredTableNames()
{
    std::vector<std::string> names;
    for (const SyncTable &t : syncTables())
        if (t.mirrored)
            names.push_back(t.name);
    return names;
}

} // namespace tarsin::test

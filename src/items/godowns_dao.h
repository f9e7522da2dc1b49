#pragma once

#include "database/dao_base.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// godowns: the storage locations, at most one live default. Names compare and sort by
// foldUserListName, in C++ on every path.
class GodownsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    std::int64_t countLive();
    // Live locations by sort_order, then folded name, then id.
    std::vector<Godown> liveGodowns();
    std::optional<Godown> findById(std::int64_t id);
    std::optional<Godown> findByNameIgnoringCase(const QString &name);
    // The first live location becomes the default.
    Godown insertGodown(const QString &name);
    bool renameGodown(std::int64_t id, const QString &name);
    bool makeDefault(std::int64_t id);
    // DefaultLocationDeleteException while other live locations exist.
    bool deleteGodown(std::int64_t id);
};

} // namespace tarsin

#pragma once

#include "database/live_provider.h"
#include "shared/list_rows.h"

#include <memory>
#include <vector>

namespace tarsin {

// The live query of a list screen: its rows are read on the worker into one shared vector,
// so the provider, the screen's watch and the table hold the same rows without copying them;
// many rows are freed away from the UI thread (shareRows).
template <class Row>
Provider<LiveValue<ListRows<Row>>>
liveListProvider(QString name, std::function<std::vector<Row>(Connection &)> query)
{
    return liveProvider<ListRows<Row>>(std::move(name),
                                       [query](Connection &c) { return shareRows(query(c)); });
}

template <class Row, class Arg>
FamilyProvider<LiveValue<ListRows<Row>>, Arg>
liveListFamilyProvider(QString name, std::function<std::vector<Row>(Connection &, Arg)> query)
{
    return liveFamilyProvider<ListRows<Row>, Arg>(
        std::move(name), [query](Connection &c, Arg arg) { return shareRows(query(c, arg)); });
}

} // namespace tarsin

#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The parties list and a party's ledger page for their routes; null for any other route.
QWidget *buildPartiesPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

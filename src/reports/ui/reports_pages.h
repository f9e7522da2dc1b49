#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The reports screen for the page factory: "/reports"; nullptr for every other route.
QWidget *buildReportsPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

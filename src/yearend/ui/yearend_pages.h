#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The year-end screens for the page factory: "/recycle-bin"; nullptr for every other route.
QWidget *buildYearEndPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

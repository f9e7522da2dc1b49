#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The catalogue pages for the page factory: "/items" (with its label sheets, which the items
// folder cannot print itself), "/import/items" and "/import/parties"; nullptr for every other
// route.
QWidget *buildImportPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

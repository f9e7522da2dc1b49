#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The printing screens for the page factory: "/invoices/:id/preview" (any bill kind) and
// "/documents/:docType/:id/preview"; nullptr for every other route.
QWidget *buildPrintingPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

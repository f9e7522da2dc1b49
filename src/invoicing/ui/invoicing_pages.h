#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The invoicing pages of the route table: the bill and document lists, their detail pages and
// the recurring screens. Nothing for another route.
QWidget *buildInvoicingPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

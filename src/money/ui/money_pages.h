#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// The money pages of the route table: cheques, cash and bank with an account's page and its
// statement, expenses and other income. Nothing for another route.
QWidget *buildMoneyPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

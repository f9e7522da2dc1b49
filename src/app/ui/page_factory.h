#pragma once

#include "router/route_table.h"

class QWidget;

namespace tarsin {

class ProviderContainer;

// Builds the screen of a matched route. Screens of later features replace their placeholder
// pages here.
QWidget *buildPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin

#pragma once

#include "database/tables/item_tables.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

// "Print labels": how many (24 first); the count, or nothing when cancelled or not a count of
// at least 1. A count above the sheet bound is refused in the dialog with its message.
QCoro::Task<std::optional<int>> askLabelCount(QWidget *parent);

// The items list's label flow: the count, the fonts, then the print dialog for an A4 sheet of
// identical labels named "labels-" + the item's name + ".pdf".
QCoro::Task<> printItemLabels(QWidget *screen, ProviderContainer &container, Item item);

} // namespace tarsin

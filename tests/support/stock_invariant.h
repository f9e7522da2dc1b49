#pragma once

#include <QString>
#include <QStringList>

namespace tarsin {
class Connection;
class AppDatabase;
} // namespace tarsin

namespace tarsin::test {

// The stock identity every writer keeps: for each goods item, hidden ones included,
// current_stock_milli = opening_stock_milli + the sum of its live movements; and for each
// batch, qty_milli = the sum of the live movements that name it. Returns one line per item or
// batch that breaks it (empty when all hold).
QStringList stockInvariantViolations(Connection &connection);
QStringList stockInvariantViolations(AppDatabase &db);

// The serial identity, for serial-tracked goods items, hidden ones included:
// current_stock_milli = 1000 x the item's live serials in stock; and every live serial that a
// purchase brought names a live purchase bill. One line per item or serial that breaks it.
QStringList serialInvariantViolations(Connection &connection);
QStringList serialInvariantViolations(AppDatabase &db);

} // namespace tarsin::test

// Fails the current test with the broken items listed.
#define EXPECT_STOCK_INVARIANT(db)                                                                 \
    EXPECT_EQ(::tarsin::test::stockInvariantViolations(db).join(QLatin1Char('\n')), QString())

#define EXPECT_SERIAL_INVARIANT(db)                                                                \
    EXPECT_EQ(::tarsin::test::serialInvariantViolations(db).join(QLatin1Char('\n')), QString())

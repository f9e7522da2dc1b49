#pragma once

#include <functional>

namespace tarsin {

class Connection;

// The upgrade hook: brings a file of an older schema version to `to`; refuses a newer file.
// Every step can run again over what an interrupted earlier attempt left behind. A large table
// filled by a copy leaves the table it replaced in the file until dropTablesReplacedByCopies,
// which the caller runs in the same transaction once everything else is made.
void onUpgrade(Connection &connection, int from, int to);

// The numbered steps that do more than add columns (3, 6 and 7 run inline in onUpgrade). The
// columns every step adds to the tables of the old file are added by onUpgrade before any step
// runs.
void upgradeToV8(Connection &connection);
void upgradeToV9(Connection &connection);
void upgradeToV10(Connection &connection);
void upgradeToV11(Connection &connection);
void upgradeToV12(Connection &connection);
void upgradeToV13(Connection &connection);
void upgradeToV15(Connection &connection);
void upgradeToV16(Connection &connection);
void upgradeToV18(Connection &connection);
void upgradeToV19(Connection &connection);
void upgradeToV21(Connection &connection);
void upgradeToV22(Connection &connection);
void upgradeToV23(Connection &connection);
void upgradeToV24(Connection &connection);
void upgradeToV25(Connection &connection);
void upgradeToV29(Connection &connection);
void upgradeToV30(Connection &connection);
void upgradeToV32(Connection &connection);
void upgradeToV33(Connection &connection);

// Test seam: called with each step's number just before the step runs; an exception thrown
// from it stops the upgrade there, as a killed process or a full disk would. An empty
// function removes it.
void setUpgradeStepHook(std::function<void(int step)> hook);

} // namespace tarsin

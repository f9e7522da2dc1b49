#pragma once

#include <functional>

namespace tarsin {

class Connection;

// The upgrade hook: brings a file of an older schema version to `to`; refuses a newer file.
// Every step can run again over what an interrupted earlier attempt left behind.
void onUpgrade(Connection &connection, int from, int to);

// The numbered steps that have names of their own (2 to 7 run inline in onUpgrade).
void upgradeToV8(Connection &connection);
void upgradeToV9(Connection &connection);
void upgradeToV10(Connection &connection);
void upgradeToV11(Connection &connection);
void upgradeToV12(Connection &connection);
void upgradeToV13(Connection &connection);
void upgradeToV14(Connection &connection);
void upgradeToV15(Connection &connection);
void upgradeToV16(Connection &connection);
void upgradeToV17(Connection &connection);
void upgradeToV18(Connection &connection);
void upgradeToV19(Connection &connection);
void upgradeToV20(Connection &connection);
void upgradeToV21(Connection &connection);
void upgradeToV22(Connection &connection);
void upgradeToV23(Connection &connection);
void upgradeToV24(Connection &connection);
void upgradeToV25(Connection &connection);
void upgradeToV26(Connection &connection);
void upgradeToV27(Connection &connection);
void upgradeToV28(Connection &connection);
void upgradeToV29(Connection &connection);
void upgradeToV30(Connection &connection);
void upgradeToV31(Connection &connection);
void upgradeToV32(Connection &connection);
void upgradeToV33(Connection &connection);

// Test seam: called with each step's number just before the step runs; an exception thrown
// from it stops the upgrade there, as a killed process or a full disk would. An empty
// function removes it.
void setUpgradeStepHook(std::function<void(int step)> hook);

} // namespace tarsin

#pragma once

namespace tarsin {

class Connection;

// The upgrade hook: brings a file of an older schema version to `to`; refuses a newer file.
void onUpgrade(Connection &connection, int from, int to);

} // namespace tarsin

#pragma once

#include "passcode/passcode_record.h"

#include <optional>

namespace tarsin {

// The passcode record in "passcode.json" in the application folder. A passcode is set
// exactly when a readable record exists. Keeps no state of its own.
class PasscodeStore final
{
public:
    // Nothing for a missing file; a file that exists but is no record is logged and also
    // gives nothing.
    std::optional<PasscodeRecord> load() const;

    // Replaces the file whole through a flushed temporary file in the same folder, so a crash
    // mid-write leaves the old record rather than a damaged one. Throws FileOperationError.
    void save(const PasscodeRecord &record) const;

    // Deletes the file; a missing file is no error. Throws FileOperationError.
    void remove() const;
};

} // namespace tarsin

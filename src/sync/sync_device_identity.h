#pragma once

#include "shared/providers/provider.h"

#include <QString>

#include <functional>

namespace tarsin {

// This installation's identifier for the backend ("deviceFingerprint"): a random UUID made
// on first use and kept in "sync.device_id" in the application-support folder. Not a secret;
// the same in every request from this installation.
class SyncDeviceIdStore final
{
public:
    explicit SyncDeviceIdStore(std::function<QString()> folder = {});

    QString deviceIdFile() const;
    // Makes and keeps a new identifier when the file is missing or does not hold one; fails
    // with a FileOperationError when it cannot be kept.
    QString syncDeviceId() const;

private:
    std::function<QString()> m_folder;
};

extern const Provider<SyncDeviceIdStore> syncDeviceIdStoreProvider;

} // namespace tarsin

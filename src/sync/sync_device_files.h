#pragma once

#include "shared/providers/provider.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarsin {

// This device's registration with the sync service.
struct SyncRegistration
{
    QString orgId;  // never empty in a saved registration
    QString series; // empty for the main series

    QString toString() const;
    bool operator==(const SyncRegistration &) const = default;
};

// "sync.registration" in the application-support folder.
class SyncRegistrationStore final
{
public:
    // The folder is asked for on each use; by default ensureAppSupportDirectory().
    explicit SyncRegistrationStore(std::function<QString()> folder = {});

    QString syncRegistrationFile() const;
    // None for a missing file, content that is not a JSON object, or an unusable "org_id".
    // Fails only when the file exists and cannot be read.
    std::optional<SyncRegistration> readSyncRegistration() const;
    // Replaces the file whole; fails with a FileOperationError.
    void writeSyncRegistration(const SyncRegistration &registration) const;
    void deleteSyncRegistration() const;
    // The two above with every failure turned into none or ignored.
    std::optional<SyncRegistration> loadSyncRegistration() const;
    void clearSyncRegistration() const;

private:
    std::function<QString()> m_folder;
};

// "sync.enabled": "1" when sync may run, "0" when it was stopped.
class SyncKillSwitchStore final
{
public:
    explicit SyncKillSwitchStore(std::function<QString()> folder = {});

    QString killSwitchFile() const;
    // True for "1", false for "0" (surrounding white space ignored); none otherwise.
    std::optional<bool> readKillSwitchFlag() const;
    void writeKillSwitchFlag(bool allowed) const;

private:
    std::function<QString()> m_folder;
};

extern const Provider<SyncRegistrationStore> syncRegistrationStoreProvider;
extern const Provider<SyncKillSwitchStore> syncKillSwitchStoreProvider;

} // namespace tarsin

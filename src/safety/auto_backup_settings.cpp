/*
 * Keeps the auto-backup settings in a JSON file and gives the rest of the program a live view of
 * them. AutoBackupStore does the reading and writing, with frequencyTexts translating between the
 * enum and the stored names. AutoBackupSettingsNotifier holds the outcome of its last load, a
 * failure included, and loads again after its own save. A write made directly through a store,
 * such as setLastBackupAt, reaches the notifier's watchers only after refresh().
 */
#include "safety/auto_backup_settings.h"

#include "platform/file_ops.h"
#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace tarsin {

namespace {

struct FrequencyText
{
    AutoBackupFrequency frequency;
    const char *name;
    const char *label;
};

// The middle column is the file format: after a renaming, files with the old name would read as
// daily. The first row doubles as the fallback for a value not in the table.
constexpr FrequencyText frequencyTexts[] = {
    {AutoBackupFrequency::daily, "daily", "Daily"},
    {AutoBackupFrequency::weekly, "weekly", "Weekly"},
    {AutoBackupFrequency::onClose, "onClose", "On app close"},
};

const FrequencyText &textOfAutoBackupSettings(AutoBackupFrequency frequency)
{
    for (const FrequencyText &text : frequencyTexts) {
        if (text.frequency == frequency)
            return text;
    }
    return frequencyTexts[0];
}

// The member when present and not null; throws when it has another type.
const nlohmann::json *member(const nlohmann::json &json, const char *name,
                             bool (nlohmann::json::*isType)() const noexcept)
{
    const auto found = json.find(name);
    if (found == json.end() || found->is_null())
        return nullptr;
    // The caller passes the type test as a member pointer. With is_boolean, "enabled": 1 throws
    // rather than being read as true.
    if (!((*found).*isType)())
        throw AutoBackupSettingsDamagedError();
    return &*found;
}

} // namespace

QString autoBackupFrequencyName(AutoBackupFrequency frequency)
{
    return QString::fromLatin1(textOfAutoBackupSettings(frequency).name);
}

QString autoBackupFrequencyLabel(AutoBackupFrequency frequency)
{
    return QString::fromLatin1(textOfAutoBackupSettings(frequency).label);
}

AutoBackupSettingsDamagedError::AutoBackupSettingsDamagedError()
    : UserFacingError(QStringLiteral("The auto-backup settings file is damaged. Automatic "
                                     "backups are paused until you set them again."))
{
}

AutoBackupStore::AutoBackupStore(std::function<QString()> folder)
    : m_folder(folder ? std::move(folder) : std::function<QString()>(&ensureAppSupportDirectory))
{
}

QString AutoBackupStore::filePath() const
{
    return QDir(m_folder()).filePath(QStringLiteral("auto_backup.json"));
}

AutoBackupSettings AutoBackupStore::load() const
{
    AutoBackupSettings settings;
    QFile file(filePath());
    if (!file.exists())
        return settings;
    if (!file.open(QIODevice::ReadOnly))
        throw AutoBackupSettingsDamagedError();
    // With exceptions off, malformed text parses to a discarded value, which is not an object
    // either, so the next check catches both bad syntax and a wrong top-level type.
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        throw AutoBackupSettingsDamagedError();
    if (const auto *enabled = member(json, "enabled", &nlohmann::json::is_boolean))
        settings.enabled = enabled->get<bool>();
    if (const auto *frequency = member(json, "frequency", &nlohmann::json::is_string)) {
        const std::string name = frequency->get<std::string>();
        for (const FrequencyText &text : frequencyTexts) {
            if (name == text.name)
                settings.frequency = text.frequency;
        }
    }
    // Clamped as 64 bits before narrowing to int: 0 becomes 1, so at least one archive is kept,
    // and 5000000000 becomes 100000 instead of being cut to an unrelated number.
    if (const auto *keep = member(json, "retentionN", &nlohmann::json::is_number_integer))
        settings.retentionN = int(std::clamp<std::int64_t>(keep->get<std::int64_t>(), 1, 100000));
    if (const auto *folder = member(json, "backupFolderPath", &nlohmann::json::is_string))
        settings.backupFolderPath = QString::fromStdString(folder->get<std::string>());
    if (const auto *last =
            member(json, "lastBackupAtUtcMillis", &nlohmann::json::is_number_integer))
        settings.lastBackupAtUtcMillis = last->get<std::int64_t>();
    return settings;
}

void AutoBackupStore::save(const AutoBackupSettings &settings) const
{
    nlohmann::ordered_json json;
    json["enabled"] = settings.enabled;
    json["frequency"] = textOfAutoBackupSettings(settings.frequency).name;
    json["retentionN"] = settings.retentionN;
    // An unset value is written as null, which member() treats as missing, so it loads back as
    // unset.
    json["backupFolderPath"] =
        settings.backupFolderPath ? nlohmann::ordered_json(settings.backupFolderPath->toStdString())
                                  : nlohmann::ordered_json(nullptr);
    json["lastBackupAtUtcMillis"] = settings.lastBackupAtUtcMillis
                                        ? nlohmann::ordered_json(*settings.lastBackupAtUtcMillis)
                                        : nlohmann::ordered_json(nullptr);
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    QSaveFile file(filePath());
    // The old file is replaced only by commit(). If opening or writing fails first, the QSaveFile
    // is destroyed uncommitted and the old settings stay.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileOperationError(
            QStringLiteral("Could not save %1: %2").arg(filePath(), file.errorString()));
}

void AutoBackupStore::setLastBackupAt(std::int64_t millis) const
{
    // Loads first so that the user's other choices survive the rewrite. With a damaged file the
    // load throws and nothing is written.
    AutoBackupSettings settings = load();
    settings.lastBackupAtUtcMillis = millis;
    save(settings);
}

AutoBackupSettingsNotifier::AutoBackupSettingsNotifier(AutoBackupStore store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{
    // Loads within the constructor, so current() can answer as soon as the object exists.
    refresh();
}

std::optional<AutoBackupSettings> AutoBackupSettingsNotifier::current() const
{
    if (m_settings.state() != LiveValueBase::State::Value)
        return std::nullopt;
    return m_settings.value();
}

void AutoBackupSettingsNotifier::save(const AutoBackupSettings &settings)
{
    m_store.save(settings);
    // Not reached when the store's save throws, so watchers then keep the earlier settings.
    refresh();
}

void AutoBackupSettingsNotifier::refresh()
{
    // A failed load becomes the live value's error instead of leaving this method, so a damaged
    // file does not stop the notifier from being built.
    try {
        m_settings.setValue(m_store.load());
    } catch (...) {
        m_settings.setError(std::current_exception());
    }
}

const Provider<AutoBackupStore>
    autoBackupStoreProvider(QStringLiteral("autoBackupStoreProvider"), [](ProviderContainer &) {
        return std::make_unique<AutoBackupStore>();
    });

const Provider<AutoBackupSettingsNotifier>
    autoBackupSettingsProvider(QStringLiteral("autoBackupSettingsProvider"),
                               [](ProviderContainer &container) {
                                   return std::make_unique<AutoBackupSettingsNotifier>(
                                       container.read(autoBackupStoreProvider));
                               });

} // namespace tarsin

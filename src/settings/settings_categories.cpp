/*
 * Holds the fixed table of settings pages and finds a page by its key, walking the same list that
 * callers get from settingsCategories.
 */
#include "settings/settings_categories.h"

namespace tarsin {

const QList<SettingsCategory> &settingsCategories()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order on screen, and moving the first entry changes the default
    // page.
    static const QList<SettingsCategory> categories = {
        {QStringLiteral("business"), QStringLiteral("Business & Tax"), QStringLiteral("receipt"),
         QStringLiteral("Business profile, GST registration and invoice numbering.")},
        {QStringLiteral("invoices"), QStringLiteral("Invoices & Printing"),
         QStringLiteral("document"),
         QStringLiteral("Page size, invoice style, print options and the UPI QR.")},
        {QStringLiteral("money"), QStringLiteral("Money & Stock"), QStringLiteral("bank"),
         QStringLiteral("Cash & bank accounts and storage locations.")},
        {QStringLiteral("data"), QStringLiteral("Data & Backup"), QStringLiteral("savings"),
         QStringLiteral("Backups, Google Drive and the recycle bin.")},
        {QStringLiteral("security"), QStringLiteral("Security & Sync"), QStringLiteral("lock"),
         QStringLiteral("Passcode lock and cloud sync across devices.")},
        {QStringLiteral("general"), QStringLiteral("App & About"), QStringLiteral("gear"),
         QStringLiteral("Appearance and app info.")},
    };
    return categories;
}

std::optional<SettingsCategory> settingsCategoryByKey(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    // The match is exact, case included: "data" passes three entries and returns a copy of the
    // fourth, while "Data" gives nothing.
    for (const SettingsCategory &category : settingsCategories()) {
        if (category.key == *key)
            return category;
    }
    return std::nullopt;
}

} // namespace tarsin

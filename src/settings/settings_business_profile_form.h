#pragma once

#include "database/tables/party_tables.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tarsin {

// What the "Business profile" section edits, copied once from the live profile row so that a
// later change of the row does not reset what is being typed.
class BusinessProfileSectionState final
{
public:
    struct StateEntry
    {
        QString label;
        std::optional<QString> code; // none for "— not set —"
    };

    // What updateBusinessProfile receives, in its order.
    struct Profile
    {
        QString name, gstin;
        bool gstEnabled = false;
        QString stateCode, address, phone, email, invoicePrefix;
    };

    explicit BusinessProfileSectionState(const CompanyProfileData &row);

    QString name, gstin, phone, email, address, invoicePrefix;
    bool registered = false;
    std::optional<QString> stateCode;

    // A GSTIN being typed whose first two characters are a state code chooses that state.
    void setGstin(const QString &text);

    // "— not set —", the state table, and the stored code last when the table lacks it.
    const QList<StateEntry> &stateEntries() const { return m_entries; }

    // The snack text of the first failed check, or what to write.
    std::variant<QString, Profile> check() const;

    static QString emailError();

private:
    QList<StateEntry> m_entries;
};

} // namespace tarsin

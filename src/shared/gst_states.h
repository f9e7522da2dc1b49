#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarsin {

struct GstState
{
    QString code; // two digits, compared as text
    QString name;
};

// The GST state and territory codes in the order pickers list them.
const QList<GstState> &gstStates();

// The name of a code of the table, else nothing; "7" is no code, "07" is.
std::optional<QString> gstStateName(const QString &code);

// "Tamil Nadu (33)" for a code of the table, the text itself for any other non-empty text,
// nothing for an absent or empty code.
std::optional<QString> gstStateLabel(const QString &code);

} // namespace tarsin

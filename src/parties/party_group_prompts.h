#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// The delete confirmation of a party group, by the number of live parties that have it.
struct PartyGroupDeletePrompt
{
    QString title;
    QString message;
    QString confirmLabel;

    static PartyGroupDeletePrompt forGroup(const QString &name, std::int64_t partyCount);
};

} // namespace tarsin

#pragma once

#include "database/tables/party_tables.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Opens the party editor ("partyEditorDialog") for a new party with the name and type given
// (a vendor starts as "To pay"); gives the saved party, or nothing when cancelled.
QCoro::Task<std::optional<Party>>
showPartyEditorDialog(QWidget *context, ProviderContainer &container,
                      std::optional<QString> initialName = std::nullopt,
                      std::optional<QString> initialType = std::nullopt);

// Opens the party editor on a stored party; gives it as saved, or nothing when cancelled.
QCoro::Task<std::optional<Party>> showEditPartyDialog(QWidget *context,
                                                      ProviderContainer &container, Party party);

} // namespace tarsin

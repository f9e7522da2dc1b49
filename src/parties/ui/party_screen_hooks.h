#pragma once

#include "database/tables/party_tables.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tarsin {

// An advance payment of a party and how much of it invoices have taken.
struct PartyAdvance
{
    std::int64_t paymentId = 0;
    QString direction; // "in" or "out"
    std::int64_t amountPaise = 0;
    std::int64_t allocatedPaise = 0;
    std::int64_t paymentDate = 0;
};

// What the party screens offer from the features above parties (reminders and messages,
// payments and advances). The shell fills these in at start-up; a screen leaves out the
// button of a hook that is empty.
struct PartyScreenHooks
{
    std::function<QCoro::Task<>(QWidget *context, Party party)> sendReminder;
    std::function<bool(const std::optional<QString> &phone)> canWhatsApp;
    std::function<void(QWidget *context, const Party &party)> sendWhatsApp;
    std::function<QFuture<std::vector<PartyAdvance>>(std::int64_t partyId)> loadAdvances;
    // Give true when a payment was saved, so the page reloads.
    std::function<QCoro::Task<bool>(QWidget *context, Party party)> recordOnAccount;
    std::function<QCoro::Task<bool>(QWidget *context, Party party, PartyAdvance advance)>
        settleAdvance;
};

extern const Provider<PartyScreenHooks> partyScreenHooksProvider;

} // namespace tarsin

#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin {

class ProviderContainer;

// The one reminder message shared by all parties, with {party_name}, {balance},
// {oldest_due_date} and {shop_name} in it.
struct ReminderTemplate
{
    QString text;

    // Hindi, English and the shop's signature.
    static ReminderTemplate defaultTemplate();
    nlohmann::ordered_json toJson() const;
    bool operator==(const ReminderTemplate &) const = default;
};

// The text under "text"; the default when that is absent or null. Fails (nlohmann's type
// error) when it is not a text.
ReminderTemplate reminderTemplateFromJson(const nlohmann::json &json);

// The template file "payment_reminder_template.json" in the application-support folder.
class PaymentReminderStore final
{
public:
    // The folder is asked for on each use; by default ensureAppSupportDirectory().
    explicit PaymentReminderStore(std::function<QString()> folder = {});

    QString filePath() const;
    // The stored template, or the default when the file is missing or unusable; never fails.
    ReminderTemplate loadReminderTemplate() const;
    // Replaces the file whole and flushes it to disk; fails with a UserFacingError whose
    // message is the reason. Runs off the UI thread.
    QFuture<void> saveReminderTemplate(ReminderTemplate value) const;

private:
    std::function<QString()> m_folder;
};

// The message: each placeholder replaced wherever it stands, in the order name, balance
// (made positive, shared money format), oldest due date ("N/A" without one), shop. A template
// without {balance} gets "Balance due: " and the balance on a line of its own at the end.
QString fillReminderTemplate(std::int64_t balancePaise, std::optional<std::int64_t> oldestDueDate,
                             const QString &partyName, const QString &shopName,
                             const QString &templateText);

extern const Provider<PaymentReminderStore> paymentReminderStoreProvider;
// The current template, loaded from the store when first read.
extern const Provider<LiveValue<ReminderTemplate>> reminderTemplateStateProvider;

// Saves exactly this text (untrimmed, empty allowed) and makes it the current template. The
// state loads while the file is written; a failed write puts the old template back and
// gives "Could not save the template: " and the reason.
QCoro::Task<std::optional<QString>> saveTemplateText(ProviderContainer &container, QString text);
// The same with the default text: the file is rewritten, not removed.
QCoro::Task<std::optional<QString>> resetTemplateToDefault(ProviderContainer &container);

} // namespace tarsin

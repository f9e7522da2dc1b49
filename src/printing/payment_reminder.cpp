/*
 * Keeps the payment reminder's text in a JSON file and fills it in for one party. Reading falls
 * back to the default text on any failure, while writing reports its failure through a future. The
 * live state is loaded from the store on first read; after that, saving and resetting both go
 * through one coroutine that marks the state as loading, waits for the file and then sets either
 * the new template or the old one.
 */
#include "printing/payment_reminder.h"

#include "shared/app_support_directory.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {

constexpr auto kFileName = "payment_reminder_template.json";

// Gives nothing on success and the message to show on failure. The container is used only before
// the first suspension, so the coroutine does not need it once the write is under way.
QCoro::Task<std::optional<QString>> storeTemplate(ProviderContainer &container,
                                                  ReminderTemplate value)
{
    // Held through a QPointer because the state may be destroyed while the write is awaited; it is
    // tested again before it is touched.
    QPointer<LiveValue<ReminderTemplate>> state = &container.read(reminderTemplateStateProvider);
    // Copied before the state starts loading, so a failed write has something to put back.
    const std::optional<ReminderTemplate> previous = state->value();
    const PaymentReminderStore &store = container.read(paymentReminderStoreProvider);
    state->setLoading();
    std::optional<QString> failure;
    try {
        // Passes a copy, since the value itself is moved into the state once the write has
        // succeeded.
        QFuture<void> written = store.saveReminderTemplate(value);
        co_await written;
        written.waitForFinished(); // rethrows the write's failure
    } catch (const std::exception &error) {
        failure = QStringLiteral("Could not save the template: ") + failureMessage(error);
    }
    if (!state)
        co_return failure;
    // Both branches set a value, which ends the loading begun above; the default stands in when no
    // earlier value was held.
    if (failure)
        state->setValue(previous.value_or(ReminderTemplate::defaultTemplate()));
    else
        state->setValue(std::move(value));
    co_return failure;
}

} // namespace

ReminderTemplate ReminderTemplate::defaultTemplate()
{
    return {QStringLiteral("नमस्ते {party_name}, आपका बकाया {balance} है। कृपया "
                           "{oldest_due_date} तक भुगतान करें।\n\nDear {party_name}, your "
                           "outstanding balance is {balance}. Please make the payment by "
                           "{oldest_due_date}.\n\n- {shop_name}")};
}

nlohmann::ordered_json ReminderTemplate::toJson() const
{
    return {{"text", text.toStdString()}};
}

ReminderTemplate reminderTemplateFromJson(const nlohmann::json &json)
{
    const auto found = json.find("text");
    // A "text" of another type passes this test and makes get throw, which loadReminderTemplate
    // turns into the default.
    if (found == json.end() || found->is_null())
        return ReminderTemplate::defaultTemplate();
    return {QString::fromStdString(found->get<std::string>())};
}

PaymentReminderStore::PaymentReminderStore(std::function<QString()> folder)
    : m_folder(folder ? std::move(folder) : [] { return ensureAppSupportDirectory(); })
{
}

QString PaymentReminderStore::filePath() const
{
    return QDir(m_folder()).filePath(QLatin1StringView(kFileName));
}

ReminderTemplate PaymentReminderStore::loadReminderTemplate() const
{
    try {
        QFile file(filePath());
        if (!file.exists())
            return ReminderTemplate::defaultTemplate();
        if (!file.open(QIODevice::ReadOnly))
            return ReminderTemplate::defaultTemplate();
        // Malformed JSON throws here and ends in the catch below, as does a folder that cannot be
        // resolved.
        const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString());
        if (!json.is_object())
            return ReminderTemplate::defaultTemplate();
        return reminderTemplateFromJson(json);
    } catch (...) {
        // An unreadable or hand-edited file is never fatal: the default serves.
        return ReminderTemplate::defaultTemplate();
    }
}

QFuture<void> PaymentReminderStore::saveReminderTemplate(ReminderTemplate value) const
{
    // Shared because a QPromise cannot be copied and both this function and the worker need it.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QString path;
    try {
        // Resolved on the calling thread, so the folder function never runs on the worker. If it
        // throws, the failure travels in the future like that of a write, and callers have one
        // place to look.
        path = filePath();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    // A promise carries the failure's own type; QtConcurrent's future would wrap it.
    (void)QtConcurrent::run([promise, path, value = std::move(value)] {
        try {
            // Writes to a temporary file that replaces the real one only at commit. After a failed
            // open, a short write or a failed commit, the previous template file is still there.
            QSaveFile file(path);
            const QByteArray bytes = QByteArray::fromStdString(value.toJson().dump());
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                !file.commit())
                throw UserFacingError(file.errorString());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a failure too; without it whoever awaits the future would wait on.
        promise->finish();
    });
    return future;
}

QString fillReminderTemplate(std::int64_t balancePaise, std::optional<std::int64_t> oldestDueDate,
                             const QString &partyName, const QString &shopName,
                             const QString &templateText)
{
    // Negated as unsigned because negating the lowest signed value would overflow. For -5 the cast
    // gives 2^64 - 5, and 0 minus that wraps round to 5.
    const std::uint64_t magnitude = balancePaise < 0 ? 0 - static_cast<std::uint64_t>(balancePaise)
                                                     : static_cast<std::uint64_t>(balancePaise);
    // The most negative balance has no positive twin; it is shown at the largest one.
    const auto positive = static_cast<std::int64_t>(
        std::min<std::uint64_t>(magnitude, std::numeric_limits<std::int64_t>::max()));
    // The replacements work on a copy: the check for {balance} further down needs the template as
    // it was given, since by then the message no longer holds the placeholder.
    QString message = templateText;
    message.replace(QStringLiteral("{party_name}"), partyName);
    message.replace(QStringLiteral("{balance}"), formatMoney(positive));
    message.replace(QStringLiteral("{oldest_due_date}"),
                    oldestDueDate ? formatIstDate(*oldestDueDate) : QStringLiteral("N/A"));
    message.replace(QStringLiteral("{shop_name}"), shopName);
    // A reminder always says how much is due, whatever the template kept.
    if (!templateText.contains(QStringLiteral("{balance}")))
        message += QStringLiteral("\n\nBalance due: ") + formatMoney(positive);
    return message;
}

const Provider<PaymentReminderStore> paymentReminderStoreProvider(
    QStringLiteral("paymentReminderStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<PaymentReminderStore>(); });

const Provider<LiveValue<ReminderTemplate>> reminderTemplateStateProvider(
    QStringLiteral("reminderTemplateStateProvider"), [](ProviderContainer &c) {
        auto state = std::make_unique<LiveValue<ReminderTemplate>>();
        // The file is read at once on the reading thread, and as loading falls back to the
        // default, the state starts with a value.
        state->setValue(c.read(paymentReminderStoreProvider).loadReminderTemplate());
        return state;
    });

QCoro::Task<std::optional<QString>> saveTemplateText(ProviderContainer &container, QString text)
{
    ReminderTemplate value{std::move(text)};
    // A QCoro task runs as soon as it is created, so the state is already loading before the await
    // below.
    auto stored = storeTemplate(container, std::move(value));
    co_return co_await std::move(stored);
}

QCoro::Task<std::optional<QString>> resetTemplateToDefault(ProviderContainer &container)
{
    ReminderTemplate value = ReminderTemplate::defaultTemplate();
    // Takes the same path as a typed text, so a failed reset also brings the earlier template
    // back.
    auto stored = storeTemplate(container, std::move(value));
    co_return co_await std::move(stored);
}

} // namespace tarsin

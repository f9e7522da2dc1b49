/*
 * Follows the payment reminder text from its JSON file to the finished message. The store tests
 * read and write inside a TempAppFolder, which has to exist before a store or container is used.
 * Saving and resetting go through the provider container, and the tests compare the live state
 * with the file to see that both changed, or that a failed save left the state alone.
 */
#include "printing/payment_reminder.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace test;

// The ASSERT leaves just this helper, not the calling test. The file is flushed and closed when it
// goes out of scope, so the store can read it straight after.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that can't be opened and an empty one both give empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReminderTemplate, TheFileOrTheDefault)
{
    TempAppFolder folder;
    const PaymentReminderStore store;
    const QString path = PaymentReminderStore().filePath();
    EXPECT_EQ(path, folder.filePath(QStringLiteral("app/payment_reminder_template.json")));
    const ReminderTemplate fallback = ReminderTemplate::defaultTemplate();
    EXPECT_TRUE(fallback.text.startsWith(QStringLiteral("नमस्ते {party_name}, आपका बकाया")));
    EXPECT_TRUE(fallback.text.endsWith(QStringLiteral("by {oldest_due_date}.\n\n- {shop_name}")));
    // Nothing has been written yet, so the store falls back to the default.
    EXPECT_EQ(store.loadReminderTemplate(), fallback);

    // An empty string counts as a chosen template and is kept. A null, absent or non-string text,
    // a top level that is not an object, and broken JSON all give the default.
    const struct Case
    {
        const char *content;
        QString text;
    } cases[] = {
        {R"({"text":"Pay {balance} please"})", QStringLiteral("Pay {balance} please")},
        {R"({"text":""})", QString()},
        {R"({"text":null})", fallback.text},
        {R"({"other":1})", fallback.text},
        {R"({"text":5})", fallback.text},
        {R"(["text"])", fallback.text},
        {"{not json", fallback.text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        // Each write replaces the last content and the same store reads again, so it must not hold
        // on to an earlier result.
        writeFile(path, c.content);
        EXPECT_EQ(store.loadReminderTemplate().text, c.text);
    }
}

TEST(ReminderTemplate, FillsEveryPlaceholderEverywhere)
{
    const QString text = QStringLiteral("{party_name}: {balance} / {balance} by {oldest_due_date}"
                                        " - {shop_name}");
    // A balance of -118050 paise prints without its sign as ₹1,180.50, and both uses of {balance}
    // are filled.
    EXPECT_EQ(fillReminderTemplate(-118050, istMidnightMillis(2025, 5, 3), QStringLiteral("Ravi"),
                                   QStringLiteral("Test Traders"), text),
              QStringLiteral("Ravi: ₹1,180.50 / ₹1,180.50 by 03/05/2025 - Test Traders"));
    // The party name here is itself "{balance}" and comes out as ₹0.00, so names go in before the
    // balance does. The template has no {balance} of its own, so a balance line is added at the
    // end, and an absent date prints as N/A.
    EXPECT_EQ(fillReminderTemplate(0, std::nullopt, QStringLiteral("{balance}"),
                                   QStringLiteral("S"),
                                   QStringLiteral("{party_name} {oldest_due_date}")),
              QStringLiteral("₹0.00 N/A\n\nBalance due: ₹0.00"));
}

TEST(ReminderTemplate, SavedAndResetTemplatesReachTheFileAndTheState)
{
    TempAppFolder folder;
    ProviderContainer container;
    const QString path = PaymentReminderStore().filePath();
    // Held by reference, so the checks below see each change without reading the provider again.
    LiveValue<ReminderTemplate> &state = container.read(reminderTemplateStateProvider);
    EXPECT_EQ(state.value(), ReminderTemplate::defaultTemplate());

    // An empty result means success; a failed save returns its message. The spaces around the text
    // are kept.
    EXPECT_EQ(QCoro::waitFor(saveTemplateText(container, QStringLiteral("  Pay {balance}  "))),
              std::nullopt);
    EXPECT_EQ(state.value()->text, QStringLiteral("  Pay {balance}  "));
    EXPECT_EQ(readFile(path), QByteArray(R"({"text":"  Pay {balance}  "})"));

    EXPECT_EQ(QCoro::waitFor(resetTemplateToDefault(container)), std::nullopt);
    EXPECT_EQ(state.value(), ReminderTemplate::defaultTemplate());
    // A new store reads the default while the file still exists, so a reset does not remove the
    // file.
    EXPECT_EQ(PaymentReminderStore().loadReminderTemplate(), ReminderTemplate::defaultTemplate());
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ReminderTemplate, AFailedSaveKeepsTheOldTemplateAndSaysWhy)
{
    TempAppFolder folder;
    ProviderContainer container;
    // This save has to succeed first, so that there is an older template to keep.
    EXPECT_EQ(QCoro::waitFor(saveTemplateText(container, QStringLiteral("Old {balance}"))),
              std::nullopt);
    // A folder where the file belongs: the write cannot replace it.
    const QString path = PaymentReminderStore().filePath();
    // The file has to go first, since a folder can't be made where a file stands.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));

    const auto failure =
        QCoro::waitFor(saveTemplateText(container, QStringLiteral("New {balance}")));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not save the template: ")))
        << failure->toStdString();
    // Longer than the fixed opening, so some reason follows it.
    EXPECT_GT(failure->size(), QStringLiteral("Could not save the template: ").size());
    const LiveValue<ReminderTemplate> &state = container.read(reminderTemplateStateProvider);
    // The state stays a value and does not turn into an error, so the screen can go on showing the
    // old text.
    EXPECT_EQ(state.state(), LiveValueBase::State::Value);
    EXPECT_EQ(state.value()->text, QStringLiteral("Old {balance}"));
}

} // namespace
} // namespace tarsin

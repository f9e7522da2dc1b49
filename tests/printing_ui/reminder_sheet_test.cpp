/*
 * Drives the payment reminder sheet through real mouse clicks and checks its message, the buttons
 * it offers for a phone number, and what happens after a button is used. Each test stores a
 * profile and a party, reads the party back as a row and opens the sheet with it. The message is
 * filled in later, as are the sheet's closing and the template save, so the tests spin the event
 * loop until the expected state shows. Results are read from the fakes, the snack bar and the
 * template store.
 */
#include "database/table_ops.h"
#include "printing/payment_reminder.h"
#include "printing/ui/payment_reminder_sheet.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "printing_ui_fixture.h"

namespace tarsin {
namespace {

using namespace test;

Party partyRow(PrintingUi &ui, std::int64_t id)
{
    // The result is dereferenced at once, so the id has to belong to a party that fetchLive finds.
    return ui.run([id](Connection &c) { return *fetchLive<PartiesTable>(c, id); });
}

// Opens the sheet for the party and waits until its message shows.
PaymentReminderSheet *openSheet(PrintingUi &ui, const Party &party)
{
    showPaymentReminderSheet(&ui.window, ui.container(), party);
    PaymentReminderSheet *sheet = nullptr;
    // The child is looked up again on each turn, because the sheet may not exist yet and its
    // message arrives after it is shown. If the wait runs out, the caller gets whatever the last
    // look found, null included.
    spinUntil([&] {
        sheet = ui.window.findChild<PaymentReminderSheet *>();
        return sheet && sheet->isVisible() && !sheet->message().isEmpty();
    });
    return sheet;
}

template <class W> W *child(QWidget *root, const char *name)
{
    // A null root gives null, so a lookup below a dialog that was not found ends in a failed check
    // and not in a crash.
    return root ? root->findChild<W *>(QLatin1StringView(name)) : nullptr;
}

TEST(PaymentReminderSheet, ALandlineGetsSmsAndCopyAndTheBalanceShowsPositive)
{
    PrintingUi ui;
    ui.addProfile();
    const std::int64_t id =
        ui.addParty(QStringLiteral("Meena Stores"), QStringLiteral("022 2345 6789"));
    // addParty() has no balance argument, so the balance is set directly. It must happen before
    // partyRow() reads the row, since the sheet is given that copy.
    ui.run([id](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET opening_balance_paise = 50000, "
                                 "balance_type = 'payable' WHERE id = ?"),
                  {id});
    });
    PaymentReminderSheet *sheet = openSheet(ui, partyRow(ui, id));
    ASSERT_TRUE(sheet);
    // 50000 paise on the payable side appears as ₹500.00 without a minus sign, and the missing
    // date becomes "N/A".
    EXPECT_EQ(sheet->message(),
              fillReminderTemplate(50000, std::nullopt, QStringLiteral("Meena Stores"),
                                   QStringLiteral("Test Traders"),
                                   ReminderTemplate::defaultTemplate().text));
    EXPECT_TRUE(sheet->message().contains(QStringLiteral("your outstanding balance is ₹500.00. "
                                                         "Please make the payment by N/A.")));
    // The number is a landline, so there is no WhatsApp button, while SMS and copy remain.
    EXPECT_FALSE(child<QPushButton>(sheet, "reminderWhatsApp"));
    ASSERT_TRUE(child<QPushButton>(sheet, "reminderCopy"));
    QPushButton *sms = child<QPushButton>(sheet, "reminderSms");
    ASSERT_TRUE(sms);

    // The fake launcher now reports failure but still records the link, so one click shows both
    // the link and the error path.
    ui.launcher().setOpens(false);
    QTest::mouseClick(sms, Qt::LeftButton);
    ASSERT_EQ(ui.launcher().opened().size(), 1);
    const QUrl link = ui.launcher().opened().front();
    EXPECT_EQ(link.scheme(), QStringLiteral("sms"));
    // The spaces of "022 2345 6789" are gone from the link.
    EXPECT_EQ(link.path(), QStringLiteral("02223456789"));
    // The body is percent-encoded inside the link and needs full decoding before it can equal the
    // plain message.
    EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              sheet->message());
    // The sheet closes although the launch failed, and the snack bar on the window behind it
    // carries the error.
    EXPECT_TRUE(spinUntil([&] { return !ui.window.findChild<PaymentReminderSheet *>(); }));
    EXPECT_EQ(SnackBar::of(&ui.window)->currentMessage(), QStringLiteral("Couldn't open SMS app."));
}

TEST(PaymentReminderSheet, CopyClosesTheSheetWithTheFilledMessage)
{
    PrintingUi ui;
    ui.addProfile();
    const std::int64_t id = ui.addParty(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    ui.addSale(id, 1);
    PaymentReminderSheet *sheet = openSheet(ui, partyRow(ui, id));
    ASSERT_TRUE(sheet);
    // One sale line of 100 rupees with 18 % GST is 11800 paise. The date checked next is the day
    // of that sale.
    EXPECT_TRUE(sheet->message().contains(QStringLiteral("₹118.00")));
    EXPECT_TRUE(sheet->message().contains(QStringLiteral("by 01/06/2025.")));
    EXPECT_TRUE(child<QPushButton>(sheet, "reminderWhatsApp"));
    // The text is copied before the click, because the sheet is gone by the time the clipboard
    // result has been compared and must not be read afterwards.
    const QString message = sheet->message();
    QTest::mouseClick(child<QPushButton>(sheet, "reminderCopy"), Qt::LeftButton);
    EXPECT_EQ(ui.clipboard().text(), message);
    EXPECT_TRUE(spinUntil([&] { return !ui.window.findChild<PaymentReminderSheet *>(); }));
    EXPECT_EQ(SnackBar::of(&ui.window)->currentMessage(), QStringLiteral("Message copied."));
}

TEST(PaymentReminderSheet, TheTemplateIsSavedBeforeTheEditorClosesAndAFailureKeepsTheText)
{
    PrintingUi ui;
    ui.addProfile();
    const std::int64_t id = ui.addParty(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    PaymentReminderSheet *sheet = openSheet(ui, partyRow(ui, id));
    ASSERT_TRUE(sheet);

    const auto openEditor = [&]() -> AppDialog * {
        // Each call clicks the button anew, so the same lambda serves the successful save and the
        // failing one.
        QTest::mouseClick(child<QPushButton>(sheet, "reminderEditTemplate"), Qt::LeftButton);
        AppDialog *editor = nullptr;
        // The editor closed before may still wait for its deletion: take the open one.
        spinUntil([&] {
            for (AppDialog *open :
                 ui.window.findChildren<AppDialog *>(QStringLiteral("reminderTemplateEditor")))
                if (open->isVisible())
                    editor = open;
            return editor != nullptr;
        });
        return editor;
    };
    AppDialog *editor = openEditor();
    ASSERT_TRUE(editor);
    child<QPlainTextEdit>(editor, "reminderTemplateField")
        ->setPlainText(QStringLiteral("Hi {party_name}, pay {balance}"));
    QTest::mouseClick(child<QPushButton>(editor, "reminderTemplateSave"), Qt::LeftButton);
    // The sheet fills the saved template again by itself. Ravi has no sale and no opening balance,
    // so {balance} becomes ₹0.00.
    ASSERT_TRUE(
        spinUntil([&] { return sheet->message() == QStringLiteral("Hi Ravi, pay ₹0.00"); }));
    // A newly built store is asked, so the text has to come from what was saved and not from the
    // open sheet.
    EXPECT_EQ(PaymentReminderStore().loadReminderTemplate().text,
              QStringLiteral("Hi {party_name}, pay {balance}"));

    // A folder where the file belongs: the write fails and nothing typed is lost.
    const QString path = PaymentReminderStore().filePath();
    // The file has to go first, since a directory cannot be created at a path where a file exists.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    editor = openEditor();
    ASSERT_TRUE(editor);
    child<QPlainTextEdit>(editor, "reminderTemplateField")->setPlainText(QStringLiteral("Lost?"));
    QTest::mouseClick(child<QPushButton>(editor, "reminderTemplateSave"), Qt::LeftButton);
    QLabel *error = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        error = child<QLabel>(editor, "reminderTemplateError");
        return error && error->isVisible();
    }));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Could not save the template: ")))
        << error->text().toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(editor, "reminderTemplateField")->toPlainText(),
              QStringLiteral("Lost?"));
    // The failed save must not reach the sheet, which still shows the message from the earlier
    // template.
    EXPECT_TRUE(
        spinUntil([&] { return sheet->message() == QStringLiteral("Hi Ravi, pay ₹0.00"); }));
    // The failed save leaves the editor open, so the test closes it before the fixture is torn
    // down.
    editor->reject();
}

} // namespace
} // namespace tarsin

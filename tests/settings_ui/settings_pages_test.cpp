/*
 * Drives the settings pages, the passcode prompt, the theme choice and the update dialog with
 * clicks, keys and direct calls, then checks the screen, the database and the stored files. Each
 * test builds a SettingsFixture, gets its page or dialog through the helpers below and finds
 * widgets by object name. Much of the work finishes later on the event loop, so a test waits for a
 * snack, a label or a controller state before reading what was stored. Within a test the steps
 * build on each other: what one saves is the starting point of the next, so their order matters.
 */
#include "app/ui/update_check_dialog.h"
#include "app/ui/update_check_notifier.h"
#include "app/update_check_providers.h"
#include "passcode/passcode_record.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "passcode/ui/passcode_form_dialog.h"
#include "passcode/ui/passcode_guard_ui.h"
#include "passcode/ui/passcode_prompt_dialog.h"
#include "settings/ui/settings_appearance_section.h"
#include "settings/ui/settings_business_profile_section.h"
#include "settings/ui/settings_category_pages.h"
#include "settings/ui/settings_invoice_numbering_section.h"
#include "settings/ui/settings_invoice_style_section.h"
#include "settings/ui/settings_page_size_section.h"
#include "settings/ui/settings_passcode_section.h"
#include "settings/ui/settings_print_options_section.h"
#include "settings/ui/settings_profile_page.h"
#include "settings/ui/settings_upi_section.h"
#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/ui/app_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "settings_fixture.h"

using namespace tarsin;
using test::child;
using test::spinUntil;

namespace {

// The settings page of a category, shown in the fixture's window once its sections are built.
QWidget *showPage(test::SettingsFixture &app, const char *key)
{
    // The window is passed as parent and so owns the page; callers must not delete it.
    QWidget *page =
        buildSettingsCategoryPage(QString::fromLatin1(key), app.container(), &app.window);
    page->resize(app.window.size());
    app.window.show();
    page->show();
    auto *profilePage = qobject_cast<SettingsProfilePage *>(page);
    // Profile pages get their sections some time after construction, so looking for one at once
    // could find nothing. Other pages are ready when built. If the wait runs out, the page is
    // returned anyway and the caller's own check on its section fails.
    if (profilePage)
        spinUntil([&] { return profilePage->hasSections(); });
    return page;
}

// Real key events are used because setText() does not emit textEdited, so handlers for typing
// would be skipped. With an empty text the field is just cleared.
void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Waits for a visible dialog content of type D and returns null if none appears in time, so
// callers check the result. The search covers the children of top-level windows, which is why the
// window's visibility is tested and not that of the content itself.
template <class D> D *openDialog()
{
    // Closed dialogs linger until their deferred delete: take the one on screen.
    D *found = nullptr;
    spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            for (D *d : w->findChildren<D *>()) {
                if (d->window()->isVisible())
                    found = d;
            }
        }
        return found != nullptr;
    });
    return found;
}

// A failed ASSERT leaves just this helper, not the calling test, which then goes on with the field
// unchanged.
void retypeChild(QWidget *root, const char *name, const QString &text)
{
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    retype(edit, text);
}

// Writes a record straight to the store, without the form. The iteration count is saved with the
// salt, so a later check can repeat the same hash, and 10 rounds keep that quick. The length is
// stored as well because it cannot be read from the hash.
void storePasscode(const QString &pin, bool guard)
{
    PasscodeService service;
    PasscodeRecord record;
    record.salt = service.newSalt();
    record.iterations = 10;
    record.hash = service.hashPasscode(pin, record.salt, record.iterations);
    record.length = int(pin.size());
    record.guardEnabled = guard;
    PasscodeStore().save(record);
}

} // namespace

TEST(BusinessProfileSectionTest, SavesAndRefuses)
{
    test::SettingsFixture app;
    app.createProfile();
    QWidget *page = showPage(app, "business");
    auto *section = page->findChild<BusinessProfileSection *>();
    ASSERT_NE(section, nullptr);
    auto *save = child<QPushButton>(section, QStringLiteral("businessSave"));
    auto *gstin = child<QLineEdit>(section, QStringLiteral("businessGstin"));
    auto *state = child<QComboBox>(section, QStringLiteral("businessState"));
    // The new profile is not registered: its state can be picked by hand, while the GSTIN field is
    // locked and its label says that the number is just kept.
    EXPECT_EQ(state->currentText(), QStringLiteral("Tamil Nadu (33)"));
    EXPECT_FALSE(gstin->isEnabled());
    EXPECT_EQ(child<QLabel>(section, QStringLiteral("businessGstinLabel"))->text(),
              QStringLiteral("GSTIN (kept on file)"));

    // A single space is not empty, so this shows that the name is trimmed before it is checked.
    retype(child<QLineEdit>(section, QStringLiteral("businessName")), QStringLiteral(" "));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Business name is required."));
    retype(child<QLineEdit>(section, QStringLiteral("businessName")), QStringLiteral("sri ram"));

    child<QCheckBox>(section, QStringLiteral("businessRegisteredSwitch"))->setChecked(true);
    EXPECT_FALSE(state->isEnabled());
    EXPECT_TRUE(gstin->isEnabled());
    // While registered, the state box is locked and follows the first two digits of the GSTIN: 27
    // selects Maharashtra although the number is not finished. With 14 characters it is one short,
    // so the save is refused.
    QTest::keyClicks(gstin, QStringLiteral("27abcde1234f1z"));
    EXPECT_EQ(state->currentText(), QStringLiteral("Maharashtra (27)"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("GSTIN must be 15 characters like 33ABCDE1234F1Z7."));
    retype(gstin, QStringLiteral("33abcde1234f1z7"));
    // The field drops the letters, leaving 1234, which is too short. The six digits typed further
    // down are added to it and make the full 1234567890.
    QTest::keyClicks(child<QLineEdit>(section, QStringLiteral("businessPhone")),
                     QStringLiteral("12ab34"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Phone must be a 10-digit mobile number."));
    QTest::keyClicks(child<QLineEdit>(section, QStringLiteral("businessPhone")),
                     QStringLiteral("567890"));
    // An empty prefix is not refused; the default INV is stored in its place, as the row read
    // below shows.
    retype(child<QLineEdit>(section, QStringLiteral("businessPrefix")), QString());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Profile saved."));
    // The row is read after the snack, which tells that the write has finished. Name and GSTIN
    // were typed in lower case and are stored capitalised, and the state code comes from the 33
    // that starts the GSTIN.
    const SqlRow row = app.profileRow(
        QStringLiteral("name, gstin, gst_enabled, state_code, phone, invoice_prefix"));
    EXPECT_EQ(row.text("name"), QStringLiteral("Sri Ram"));
    EXPECT_EQ(row.text("gstin"), QStringLiteral("33ABCDE1234F1Z7"));
    EXPECT_EQ(row.intValue("gst_enabled"), 1);
    EXPECT_EQ(row.text("state_code"), QStringLiteral("33"));
    EXPECT_EQ(row.text("phone"), QStringLiteral("1234567890"));
    EXPECT_EQ(row.text("invoice_prefix"), QStringLiteral("INV"));

    // What is stored is what the capitalising field shows.
    auto *prefix = child<QLineEdit>(section, QStringLiteral("businessPrefix"));
    retype(prefix, QStringLiteral("ab"));
    EXPECT_EQ(prefix->text(), QStringLiteral("AB"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Profile saved."));
    EXPECT_EQ(app.profileRow(QStringLiteral("invoice_prefix")).text("invoice_prefix"),
              QStringLiteral("AB"));

    // Off again: the GSTIN stays on file and the state can be picked.
    child<QCheckBox>(section, QStringLiteral("businessRegisteredSwitch"))->setChecked(false);
    EXPECT_TRUE(state->isEnabled());
    // The profile is marked as deleted while the page is still open, so the form looks fine and
    // just the write can find out.
    app.database().run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET deleted_at = 1"));
    });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(),
              QStringLiteral("Could not save: the business profile no longer exists."));
    // The button has to come back after a failed save too, or the user could not try again.
    EXPECT_TRUE(save->isEnabled());
}

TEST(InvoiceNumberingSectionTest, ShowsTheNextNumberOfThisDevice)
{
    // 86400000 ms is one day, so the clock stands on the second day of the year. It is set before
    // the page is built because the page works out its year from it.
    setClockOverride([] { return fyStartMillis(QStringLiteral("2025-26")) + 86400000; });
    struct Case
    {
        const char *series;
        const char *issued;
        const char *next;
    };
    // The tables hold the same rows in all cases, so the device's series alone decides the result.
    // C has no row and starts at 1 instead of going on from the shared 41.
    const Case cases[] = {{"", "41", "INV2025-26/0042"},
                          {"B", "9999", "INV2025-26/B/10000"},
                          {"C", "0", "INV2025-26/C/0001"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.series);
        // A new fixture per case gives an empty database, so the inserts cannot collide with those
        // of the case before.
        test::SettingsFixture app;
        app.createProfile();
        const QString series = QString::fromLatin1(c.series);
        app.database().run([series](Connection &conn) {
            conn.execute(QStringLiteral("UPDATE company_profile SET device_series = ?"), {series});
            conn.execute(QStringLiteral("INSERT INTO document_counters (fy, doc_type, "
                                        "last_number) VALUES ('2025-26', 'invoice', 41)"));
            conn.execute(QStringLiteral("INSERT INTO device_series_counters (fy, doc_type, "
                                        "series, last_number) VALUES ('2025-26', 'invoice', "
                                        "'B', 9999)"));
        });
        QWidget *page = showPage(app, "business");
        auto *section = page->findChild<InvoiceNumberingSection *>();
        ASSERT_NE(section, nullptr);
        auto *issued = child<QLabel>(section, QStringLiteral("numberingIssued"));
        // The counter arrives after the page is shown, so this label is waited for first; the
        // other labels are then read without a further wait.
        EXPECT_TRUE(spinUntil([&] { return issued->text() == QString::fromLatin1(c.issued); }));
        EXPECT_EQ(child<QLabel>(section, QStringLiteral("numberingNext"))->text(),
                  QString::fromLatin1(c.next));
        EXPECT_EQ(child<QLabel>(section, QStringLiteral("numberingFy"))->text(),
                  QStringLiteral("2025-26"));
        EXPECT_EQ(child<QLabel>(section, QStringLiteral("numberingSeries"))->text(),
                  series.isEmpty() ? QStringLiteral("Default (no letter)") : series);
    }
    // The override is not tied to the fixture and would stay in force for the tests that follow.
    setClockOverride(nullptr);
}

TEST(InvoicesPrintingPageTest, PicksAndFormsWriteTheProfile)
{
    test::SettingsFixture app;
    app.createProfile();
    // LETTER is not a size the page offers, and the colour has outer spaces and small letters. The
    // page must still open, showing A4 for the first and indigo for the second.
    app.database().run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET invoice_print_format = 'LETTER', "
                                 "invoice_accent_color = ' #3f51b5 '"));
    });
    QWidget *page = showPage(app, "invoices");

    auto *sizes = child<QComboBox>(page, QStringLiteral("pageSizeBox"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("A4 \u2014 full page"));
    auto *pageSize = page->findChild<PageSizeSection *>();
    pageSize->savePageSize(InvoicePrintFormat::A4); // already selected: nothing
    // This looks at once and does not wait. A snack that came later would be taken by the next
    // takeSnack(), whose text would then not match.
    EXPECT_FALSE(app.hasSnack());
    pageSize->savePageSize(InvoicePrintFormat::Thermal80);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Default set to Thermal 80 mm."));
    // The stored code differs from the label in the snack, so both are checked.
    EXPECT_EQ(app.profileRow(QStringLiteral("invoice_print_format")).text("invoice_print_format"),
              QStringLiteral("THERMAL_80"));

    auto *style = page->findChild<InvoiceStyleSection *>();
    EXPECT_TRUE(child<AccentColourChoice>(style, QStringLiteral("accent_indigo"))->isSelected());
    QTest::mouseClick(child<AccentColourChoice>(style, QStringLiteral("accent_default")),
                      Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Invoice style saved."));
    // The default colour is stored as NULL and not as a colour value, so that it can be told from
    // a picked one.
    EXPECT_FALSE(
        app.profileRow(QStringLiteral("invoice_accent_color")).optText("invoice_accent_color"));
    QTest::mouseClick(child<AccentColourChoice>(style, QStringLiteral("accent_teal")),
                      Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Invoice style saved."));
    // The theme is saved with no colour and false as the last argument. The teal picked just
    // before has to survive, so here a missing colour means leave it alone, not go back to the
    // default.
    style->saveInvoiceStyle(InvoiceTheme::Modern, std::nullopt, false);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Invoice style saved."));
    const SqlRow styled = app.profileRow(QStringLiteral("invoice_theme, invoice_accent_color"));
    EXPECT_EQ(styled.text("invoice_theme"), QStringLiteral("modern"));
    EXPECT_EQ(styled.text("invoice_accent_color"), QStringLiteral("#00897B"));

    auto *terms = child<QPlainTextEdit>(page, QStringLiteral("printTerms"));
    // Terms made of blanks are stored as NULL, and the footer loses its outer spaces.
    terms->setPlainText(QStringLiteral("   "));
    QTest::keyClicks(child<QLineEdit>(page, QStringLiteral("printFooter")),
                     QStringLiteral(" Visit again "));
    child<QCheckBox>(page, QStringLiteral("printSignatory"))->setChecked(false);
    child<QCheckBox>(page, QStringLiteral("printShipping"))->setChecked(true);
    app.database().run([](Connection &c) {
        // The logo option is changed behind the page's back. Saving writes the page's own copy of
        // the options, including those the user did not touch, so the 0 is replaced by the 1 read
        // earlier.
        c.execute(QStringLiteral("UPDATE company_profile SET print_show_logo = 0"));
    });
    QTest::mouseClick(child<QPushButton>(page, QStringLiteral("printOptionsSave")), Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Print options saved."));
    const SqlRow printed = app.profileRow(
        QStringLiteral("print_terms_and_conditions, print_footer_note, print_show_signatory_block, "
                       "print_show_shipping_address, print_show_logo"));
    EXPECT_FALSE(printed.optText("print_terms_and_conditions"));
    EXPECT_EQ(printed.text("print_footer_note"), QStringLiteral("Visit again"));
    EXPECT_EQ(printed.intValue("print_show_signatory_block"), 0);
    EXPECT_EQ(printed.intValue("print_show_shipping_address"), 1);
    EXPECT_EQ(printed.intValue("print_show_logo"), 1); // as read when the page was built

    auto *upi = child<QLineEdit>(page, QStringLiteral("upiId"));
    auto *showQr = child<QCheckBox>(page, QStringLiteral("upiShowQr"));
    auto *saveUpi = child<QPushButton>(page, QStringLiteral("upiSave"));
    // There is no UPI ID yet, so there is nothing a QR code could show and its box is locked.
    EXPECT_FALSE(showQr->isEnabled());
    // The text has no @ and is refused before anything is written, so the column stays NULL.
    QTest::keyClicks(upi, QStringLiteral("shopokaxis"));
    QTest::mouseClick(saveUpi, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Enter a valid UPI ID like name@bank."));
    EXPECT_FALSE(app.profileRow(QStringLiteral("upi_vpa")).optText("upi_vpa"));
    retype(upi, QStringLiteral("shop@okaxis"));
    // The box is cleared by hand first, so that the next key press has something to turn back on.
    // The space typed there is trimmed on saving.
    showQr->setChecked(false);
    QTest::keyClicks(upi, QStringLiteral(" ")); // typing turns the QR back on
    EXPECT_TRUE(showQr->isChecked());
    QTest::mouseClick(saveUpi, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("UPI settings saved."));
    EXPECT_EQ(app.profileRow(QStringLiteral("upi_vpa")).text("upi_vpa"),
              QStringLiteral("shop@okaxis"));
    // An empty ID is accepted and means no UPI: the ID becomes NULL and the QR option is stored as
    // off along with it.
    upi->clear();
    QTest::mouseClick(saveUpi, Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("UPI settings saved."));
    const SqlRow cleared = app.profileRow(QStringLiteral("upi_vpa, print_show_upi_qr"));
    EXPECT_FALSE(cleared.optText("upi_vpa"));
    EXPECT_EQ(cleared.intValue("print_show_upi_qr"), 0);

    // Every save of a profile that is gone says so.
    app.database().run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET deleted_at = 1"));
    });
    pageSize->savePageSize(InvoicePrintFormat::A5);
    EXPECT_EQ(app.takeSnack(),
              QStringLiteral("Could not save: the business profile no longer exists."));
    // The box shows the picked size even though the write found no row.
    EXPECT_EQ(sizes->currentText(), QStringLiteral("A5 \u2014 half page"));
}

TEST(PasscodeSettingsTest, SetChangeGuardAndRemove)
{
    test::SettingsFixture app;
    // No profile is created here, because the security page does not depend on one.
    QWidget *page = showPage(app, "security");
    auto *section = page->findChild<PasscodeSettingsSection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->subtitle(), QStringLiteral("Protect the app with a 4\u20136 digit PIN."));
    // The page uses the same container and so the same controller, which lets the test compare its
    // state with the stored record.
    PasscodeController &controller = app.container().read(passcodeControllerProvider);

    struct Step
    {
        const char *next, *confirm, *error;
    };
    QTest::mouseClick(child<QPushButton>(section, QStringLiteral("setPasscodeButton")),
                      Qt::LeftButton);
    auto *form = openDialog<PasscodeFormDialog>();
    ASSERT_NE(form, nullptr);
    // Each pair breaks one rule: the first two are valid but differ, the next agree but are too
    // short, and the last agree and have four characters but not four digits.
    const Step refusals[] = {{"1234", "1243", "Passcodes do not match"},
                             {"123", "123", "Use 4\u20136 digits"},
                             {"12a4", "12a4", "Use 4\u20136 digits"}};
    for (const Step &s : refusals) {
        SCOPED_TRACE(s.error);
        retypeChild(form, "passcodeNew", QString::fromLatin1(s.next));
        retypeChild(form, "passcodeConfirm", QString::fromLatin1(s.confirm));
        form->submit();
        EXPECT_EQ(form->errorText(), QString::fromUtf8(s.error));
        // A refusal must come before anything is stored, so the store is checked after each one.
        // The same form stays open and is filled in again.
        EXPECT_FALSE(PasscodeStore().load());
    }
    retypeChild(form, "passcodeNew", QStringLiteral("2468"));
    retypeChild(form, "passcodeConfirm", QStringLiteral("2468"));
    form->submit();
    // The passcode is saved after submit() has returned, so the test waits for the section to
    // follow.
    ASSERT_TRUE(spinUntil(
        [&] { return section->subtitle() == QStringLiteral("App security is enabled."); }));
    auto *guard = child<QCheckBox>(section, QStringLiteral("passcodeGuardSwitch"));
    EXPECT_TRUE(guard->isVisible());
    EXPECT_FALSE(guard->isChecked());
    // Switching the guard stores it at once: the file and the controller are both read straight
    // after, with no wait.
    guard->setChecked(true);
    EXPECT_TRUE(PasscodeStore().load()->guardEnabled);
    EXPECT_TRUE(controller.current().guardEnabled);

    // A wrong current passcode changes nothing.
    QTest::mouseClick(child<QPushButton>(section, QStringLiteral("changePasscodeButton")),
                      Qt::LeftButton);
    form = openDialog<PasscodeFormDialog>();
    ASSERT_NE(form, nullptr);
    // The hash is kept for comparison because a passcode that was replaced by mistake would give a
    // different one.
    const QString hashBefore = PasscodeStore().load()->hash;
    retypeChild(form, "passcodeCurrent", QStringLiteral("1111"));
    retypeChild(form, "passcodeNew", QStringLiteral("13579"));
    retypeChild(form, "passcodeConfirm", QStringLiteral("13579"));
    form->submit();
    EXPECT_EQ(form->errorText(), QStringLiteral("Incorrect current passcode"));
    EXPECT_EQ(PasscodeStore().load()->hash, hashBefore);
    // The new passcode and its repeat are still in the form after the refusal, so correcting the
    // current one is enough.
    retypeChild(form, "passcodeCurrent", QStringLiteral("2468"));
    form->submit();
    // The new passcode has five digits and the old one four, so the length shows when the change
    // has gone through.
    ASSERT_TRUE(spinUntil([&] { return controller.current().pinLength == 5; }));
    // Changing the passcode writes a new record, and the guard setting must be carried over into
    // it.
    EXPECT_TRUE(PasscodeStore().load()->guardEnabled);

    QTest::mouseClick(child<QPushButton>(section, QStringLiteral("removePasscodeButton")),
                      Qt::LeftButton);
    form = openDialog<PasscodeFormDialog>();
    ASSERT_NE(form, nullptr);
    form->submit(); // empty: nothing happens, the dialog stays
    EXPECT_EQ(form->errorText(), QString());
    EXPECT_TRUE(form->isVisible());
    // Removal asks for the passcode as changed above, so 2468 would no longer do.
    retypeChild(form, "passcodeCurrent", QStringLiteral("13579"));
    form->submit();
    // The button for setting a passcode is shown again once none is left, which marks the end of
    // the removal.
    ASSERT_TRUE(spinUntil([&] {
        return child<QPushButton>(section, QStringLiteral("setPasscodeButton"))->isVisible();
    }));
    EXPECT_FALSE(PasscodeStore().load());
}

TEST(PasscodeGuardUiTest, ConfirmWithPasscodeAsksOnlyWhenGuarded)
{
    struct Case
    {
        bool hasPasscode, guard;
        PasscodeGuardScope scope;
        const char *typed; // nullptr: Cancel
        bool allowed;
        bool asked;
    };
    // Without a passcode the action is allowed with no question. SavedDocumentChange asks when the
    // guard is on, while WheneverSet asks as soon as a passcode exists, even with the guard off.
    // Cancelling counts as a no.
    const Case cases[] = {
        {false, false, PasscodeGuardScope::SavedDocumentChange, nullptr, true, false},
        {true, false, PasscodeGuardScope::SavedDocumentChange, nullptr, true, false},
        {true, true, PasscodeGuardScope::SavedDocumentChange, nullptr, false, true},
        {true, true, PasscodeGuardScope::SavedDocumentChange, "2468", true, true},
        {true, false, PasscodeGuardScope::WheneverSet, "2468", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hasPasscode << c.guard << int(c.scope) << (c.typed ? c.typed : "cancel"));
        test::SettingsFixture app;
        if (c.hasPasscode)
            storePasscode(QStringLiteral("2468"), c.guard);
        app.window.show();
        // Empty means that the question is still open, so a refusal can be told from an answer
        // that has not come yet.
        std::optional<bool> result;
        // The coroutine reaches its variables through this lambda, so the lambda is kept in a
        // named variable that lives until the result is in.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await confirmWithPasscode(&app.window, app.container(), c.scope);
        };
        // The task starts right away and returns here when it first has to wait, which leaves the
        // test free to work the prompt.
        run();
        if (c.asked) {
            auto *prompt = openDialog<PasscodePromptDialog>();
            ASSERT_NE(prompt, nullptr);
            if (c.typed) {
                // A wrong PIN goes first, to show that a miss keeps the prompt open and that the
                // right one is still accepted afterwards.
                QTest::keyClicks(prompt->field(), QStringLiteral("1111"));
                QTest::keyClick(prompt->field(), Qt::Key_Return);
                EXPECT_EQ(prompt->errorText(), QStringLiteral("Incorrect passcode"));
                EXPECT_EQ(app.container().read(passcodeControllerProvider).current().failedAttempts,
                          1); // one Enter, one try
                prompt->field()->clear();
                QTest::keyClicks(prompt->field(), QString::fromLatin1(c.typed));
                QTest::keyClick(prompt->field(), Qt::Key_Return);
            } else {
                // The button belongs to the surrounding dialog and not to the prompt, so the
                // search starts at the window.
                QTest::mouseClick(
                    child<QPushButton>(prompt->window(), QStringLiteral("passcodePromptCancel")),
                    Qt::LeftButton);
            }
        }
        // Cases without a question pass through here as well, since their result may also be set
        // at once or a little later.
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.allowed);
    }
}

TEST(PasscodeGuardUiTest, PromptMissesCountTowardsTheLockout)
{
    test::SettingsFixture app;
    storePasscode(QStringLiteral("2468"), true);
    app.window.show();
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        // No scope is given, and the stored guard is on, so the default scope leads to a question.
        result = co_await confirmWithPasscode(&app.window, app.container());
    };
    run();
    auto *prompt = openDialog<PasscodePromptDialog>();
    ASSERT_NE(prompt, nullptr);
    // The last entry is the right PIN. It is refused with the same text as the misses because the
    // five before it have locked the passcode, so the prompt does not reveal that it was correct.
    for (const char *pin : {"1", "2", "3", "4", "5", "2468"}) {
        prompt->field()->setText(QString::fromLatin1(pin));
        prompt->submit();
        EXPECT_EQ(prompt->errorText(), QStringLiteral("Incorrect passcode")) << pin;
    }
    EXPECT_TRUE(app.container().read(passcodeControllerProvider).current().lockedUntil);
    // A locked prompt can still be cancelled, and the waiting caller then gets a plain no and is
    // not left hanging.
    QTest::mouseClick(child<QPushButton>(prompt->window(), QStringLiteral("passcodePromptCancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST(AppearanceSectionTest, PickingAModeRethemesAndStoresIt)
{
    test::SettingsFixture app;
    app.window.show();
    // The section is a local with the window as parent. It is declared after the fixture, so it is
    // destroyed first and takes itself out of the window, which then does not delete it again.
    AppearanceSection section(app.container(), &app.window);
    section.show();
    ThemeModeController &controller = app.container().read(themeModeControllerProvider);
    EXPECT_TRUE(child<QPushButton>(&section, QStringLiteral("themeSegment_light"))->isChecked());
    QTest::mouseClick(child<QPushButton>(&section, QStringLiteral("themeSegment_system")),
                      Qt::LeftButton);
    EXPECT_EQ(controller.themeMode(), ThemeMode::System);
    // The choice is written during the click, so the file can be read without waiting. It holds
    // the bare word, with no line end.
    QFile file(QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("theme.mode")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "system");
    controller.toggleThemeMode(); // the sidebar's button: both places agree
    // From System the toggle goes to Dark. The section did not start this change, so it has to
    // listen to the controller to move its selection.
    EXPECT_TRUE(child<QPushButton>(&section, QStringLiteral("themeSegment_dark"))->isChecked());
    EXPECT_FALSE(child<QPushButton>(&section, QStringLiteral("themeSegment_system"))->isChecked());
}

TEST(UpdateNotifierTest, ShowsTheDialogOnceAndOpensTheDownloadPage)
{
    test::SettingsFixture app;
    // The overrides must be in place before the notifier is built, because it asks for the status
    // in its constructor. The status already has a value, so no feed is fetched.
    app.container().addOverride(updateCheckEnabledProvider.overrideWith(
        [](ProviderContainer &) { return std::make_unique<bool>(true); }));
    app.container().addOverride(updateStatusProvider.overrideWith([](ProviderContainer &) {
        auto status = std::make_unique<LiveValue<UpdateStatus>>();
        status->setValue(UpdateStatus{true, QStringLiteral("v2.0.0-rc1"), std::nullopt});
        return status;
    }));
    app.window.show();
    UpdateNotifier notifier(app.container(), &app.window);
    EXPECT_TRUE(notifier.hasRequested());
    auto *dialog = openDialog<UpdateDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("updateHeadline"))->text(),
              QStringLiteral("Tarsin v2.0.0-rc1 is available."));
    // The status came without notes, so the label is left out entirely and not shown empty.
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("updateNotes")), nullptr);
    // A later status does not open a second dialog.
    app.container()
        .read(updateStatusProvider)
        .setValue(UpdateStatus{true, QStringLiteral("3.0"), {}});
    QTest::mouseClick(child<QPushButton>(dialog->window(), QStringLiteral("updateDownload")),
                      Qt::LeftButton);
    // The address goes to the recording launcher, so no browser opens. A single entry also shows
    // that one click asks once.
    ASSERT_TRUE(spinUntil([&] { return app.launcher().urls.size() == 1; }));
    EXPECT_EQ(app.launcher().urls[0], downloadPageUrl());
    // A second dialog opened by the later status would still be modal here, so the wait would run
    // out and the check fail.
    EXPECT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

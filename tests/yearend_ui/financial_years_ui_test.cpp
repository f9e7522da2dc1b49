/*
 * Drives the closing and reopening of financial years through shown widgets, found by object name,
 * over a real database. A test first writes its sales or closure rows on the container's own
 * database, then shows the section, opens a dialog from it and works through the steps. Results
 * are read back from label texts, which depend on the fixture's clock standing at 1 June 2025.
 * Loading and saving finish later than the click that starts them, so the checks wait for a widget
 * or step to appear. The summary view's test needs no database and builds the view straight from a
 * snapshot.
 */
#include "database/change_set_writer.h"
#include "passcode/ui/passcode_prompt_dialog.h"
#include "platform/platform_name.h"
#include "safety/backup_service.h"
#include "shared/ist_date.h"
#include "shared/ui/app_dialog.h"
#include "yearend/fy_closure_service.h"
#include "yearend/ui/close_financial_year_dialog.h"
#include "yearend/ui/financial_years_section.h"
#include "yearend/ui/fy_closing_summary_view.h"

#include <QFile>
#include <QToolButton>

#include "yearend_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// A sale without a party, for 1000 paise. Its date decides which financial year has something to
// close, and also makes the bill number, so sales on different dates get different numbers.
void addSale(YearEndUi &ui, std::int64_t date)
{
    ui.run([date](Connection &c) {
        books::sale(c, std::nullopt, 1000, date, QStringLiteral("S-%1").arg(date));
    });
}

// Writes the closure row directly, so no backup is made and no sale is needed. The fixed closing
// time and "linux" come back in the summary as "Closed on 02/04/2025 · linux".
void addClosure(YearEndUi &ui, const QString &label, const QString &json = QStringLiteral("{}"))
{
    ui.run([&](Connection &c) {
        FyClosuresCompanion closure;
        closure.fyLabel = label;
        closure.closedAt = day(2025, 4, 2);
        closure.closedBy = QStringLiteral("linux");
        closure.snapshotJson = json;
        insert(c, closure);
    });
}

// The window becomes the parent: it owns the section, and the fixture's lookups search the
// window's children.
FinancialYearsSection *showSection(YearEndUi &ui)
{
    auto *section = new FinancialYearsSection(ui.container(), &ui.window);
    section->resize(700, 500);
    section->show();
    return section;
}

// The button's text changes once the section has read the years, so finding the button is not
// enough: the wait goes on until the text matches.
QPushButton *closeButtonReading(YearEndUi &ui, const QString &text)
{
    QPushButton *button = nullptr;
    spinUntil([&] {
        // The short inner limit hands control back to the outer wait, which looks the button up
        // afresh and compares its text again.
        button = ui.shown<QPushButton>(QStringLiteral("fyCloseYearButton"), 100);
        return button && button->text() == text;
    });
    return button;
}

// Opens the summary of the year's tile.
void openSummary(YearEndUi &ui, const QString &label)
{
    auto *tile = ui.shown<FyClosureTile>(QStringLiteral("fyClosureTile_") + label);
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile->summaryButton(), Qt::LeftButton);
    ASSERT_NE(ui.shown(QStringLiteral("fyClosureDetailDialog")), nullptr);
}

} // namespace

TEST(FinancialYearsSection, WithNothingClosableTheCloseButtonWaits)
{
    YearEndUi ui;
    showSection(ui);
    EXPECT_TRUE(ui.shown(QStringLiteral("fyNoClosures")));
    QPushButton *close = closeButtonReading(ui, QStringLiteral("Close financial year\u2026"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(ui.labelText(QStringLiteral("fyNothingToClose")).startsWith("Nothing to close"));
}

// A sale on 15 June 2023 falls in 1 Apr 2023 – 31 Mar 2024, so the button offers 2023-24. Once
// that is closed, 2024-25 is next: it ended on 31 March 2025, before the fixture's clock.
TEST(FinancialYearsSection, ClosesAYearThroughTheFourSteps)
{
    YearEndUi ui;
    addSale(ui, day(2023, 6, 15));
    auto *section = showSection(ui);
    QPushButton *close = closeButtonReading(ui, QStringLiteral("Close 2023-24\u2026"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);

    auto *dialog = ui.shown<CloseFinancialYearDialog>(QStringLiteral("closeFinancialYearDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui.labelText(QStringLiteral("fyClosePreviewText")),
              QStringLiteral("This is where 2023-24 (1 Apr 2023 \u2013 31 Mar 2024) finished. "
                             "These figures will be saved with the closure."));
    ui.click(QStringLiteral("fyCloseContinue"));
    EXPECT_EQ(dialog->step(), FyCloseStep::confirm);

    auto *confirm = ui.shown<QPushButton>(QStringLiteral("fyCloseConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Close 2023-24"));
    // Near misses must not unlock the button: the end year in full, a wrong end year, and nothing
    // at all. The fixture clears the field before typing, so no attempt builds on the one before.
    for (const char *typed : {"2023-2024", "2023-25", ""}) {
        SCOPED_TRACE(typed);
        ui.type(QStringLiteral("fyCloseConfirmField"), QString::fromUtf8(typed));
        EXPECT_FALSE(confirm->isEnabled());
    }
    // Spaces around the label are ignored.
    ui.type(QStringLiteral("fyCloseConfirmField"), QStringLiteral("  2023-24 "));
    ASSERT_TRUE(confirm->isEnabled());
    // The field is in the dialog's view, and Enter in it closes the year.
    auto *field = ui.shown<QLineEdit>(QStringLiteral("fyCloseConfirmField"));
    // Pending layout and scrolling must finish before the visible region is measured; a field
    // partly scrolled out of view would give a smaller rectangle than its own.
    ui.settle();
    EXPECT_EQ(field->visibleRegion().boundingRect(), field->rect());
    QTest::keyClick(field, Qt::Key_Return);

    // The wait is long because closing also writes a backup file.
    ASSERT_TRUE(spinUntil([&] { return dialog->step() == FyCloseStep::done; }, 20000));
    EXPECT_EQ(ui.labelText(QStringLiteral("fyCloseDoneText")),
              QStringLiteral("FY 2023-24 closed. Records dated 1 Apr 2023 \u2013 31 Mar 2024 are "
                             "now locked."));
    const QString saved = ui.labelText(QStringLiteral("fyCloseBackupName"));
    ASSERT_TRUE(saved.startsWith(QStringLiteral("Backup saved as ")));
    // "Backup saved as " is 16 characters long, so mid(16) leaves the bare file name. The prefix
    // is asserted first, or the cut could fall in the wrong place.
    EXPECT_TRUE(QFile::exists(ui.container().read(backupServiceProvider).supportFolder() +
                              QLatin1Char('/') + saved.mid(16)));
    ui.click(QStringLiteral("fyCloseDone"));

    // The section reads again: the closed year's tile, and the next year to close.
    EXPECT_NE(closeButtonReading(ui, QStringLiteral("Close 2024-25\u2026")), nullptr);
    EXPECT_TRUE(ui.shown(QStringLiteral("fyTileLockClosed")));
    EXPECT_EQ(ui.labelText(QStringLiteral("fyTileDetail")),
              QStringLiteral("Closed 01/06/2025 \u00b7 1 Apr 2023 \u2013 31 Mar 2024"));
    EXPECT_TRUE(section->isVisible());
}

// A plain file stands where the backup folder's parent should be, so the folder "blocked/inside"
// cannot be created and the backup fails. The year must then stay open, with the dialog ready for
// another try.
TEST(FinancialYearsSection, AFailedBackupReturnsToTheConfirmStepWithItsError)
{
    // Declared before the fixture, so the folder outlives the service that points into it.
    TempAppFolder elsewhere;
    const QString blocked = elsewhere.filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);
    YearEndUi ui({backupServiceProvider.overrideWith([blocked](ProviderContainer &c) {
        return std::make_unique<BackupService>(c.read(appDatabaseProvider),
                                               blocked + QStringLiteral("/inside"));
    })});
    addSale(ui, day(2023, 6, 15));
    showSection(ui);
    QTest::mouseClick(closeButtonReading(ui, QStringLiteral("Close 2023-24\u2026")),
                      Qt::LeftButton);
    auto *dialog = ui.shown<CloseFinancialYearDialog>(QStringLiteral("closeFinancialYearDialog"));
    ASSERT_NE(dialog, nullptr);
    ui.click(QStringLiteral("fyCloseContinue"));
    ui.type(QStringLiteral("fyCloseConfirmField"), QStringLiteral("2023-24"));
    ui.click(QStringLiteral("fyCloseConfirm"));

    // The dialog is already at the confirm step when the button is clicked, so the step alone
    // could match before the attempt has run; the error label shows that it has failed.
    ASSERT_TRUE(spinUntil([&] {
        return dialog->step() == FyCloseStep::confirm &&
               ui.shown<QLabel>(QStringLiteral("fyCloseError"), 50);
    }));
    EXPECT_FALSE(ui.labelText(QStringLiteral("fyCloseError")).isEmpty());
    // The typed label survives the failure, so a retry needs no retyping.
    EXPECT_EQ(ui.shown<QLineEdit>(QStringLiteral("fyCloseConfirmField"))->text(),
              QStringLiteral("2023-24"));
    EXPECT_FALSE(await(ui.container().read(fyClosureServiceProvider).closedLabelSet())
                     .contains(QStringLiteral("2023-24")));
}

TEST(FinancialYearsSection, ReopensBehindTheTypedLabelAndShowsTheReopenedYear)
{
    YearEndUi ui;
    addClosure(ui, QStringLiteral("2023-24"));
    showSection(ui);
    openSummary(ui, QStringLiteral("2023-24"));
    EXPECT_EQ(ui.labelText(QStringLiteral("fyClosedOnText")),
              QStringLiteral("Closed on 02/04/2025 \u00b7 linux"));
    ui.click(QStringLiteral("fyReopenButton"));

    auto *confirm = ui.shown<QPushButton>(QStringLiteral("fyReopenConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isEnabled());
    // A prefix of the label is not enough.
    ui.type(QStringLiteral("fyReopenConfirmField"), QStringLiteral("2023-2"));
    EXPECT_FALSE(confirm->isEnabled());
    ui.type(QStringLiteral("fyReopenConfirmField"), QStringLiteral("2023-24"));
    ui.click(QStringLiteral("fyReopenConfirm"));

    // Reopening keeps the closure's tile and changes its lock, so the open lock is the sign that
    // the change was saved and read again.
    ASSERT_TRUE(spinUntil([&] { return ui.shown(QStringLiteral("fyTileLockOpen"), 50); }));
    EXPECT_EQ(ui.labelText(QStringLiteral("fyTileDetail")),
              QStringLiteral("Reopened 01/06/2025 \u00b7 1 Apr 2023 \u2013 31 Mar 2024"));
    openSummary(ui, QStringLiteral("2023-24"));
    EXPECT_TRUE(
        ui.labelText(QStringLiteral("fyReopenedText")).startsWith("Reopened on 01/06/2025"));
    // A reopened year cannot be reopened twice. Proving absence uses up the whole limit, hence a
    // short one.
    EXPECT_EQ(ui.shown(QStringLiteral("fyReopenButton"), 300), nullptr);
}

TEST(FinancialYearsSection, ReopensBehindThePasscodeWhenOneIsSet)
{
    YearEndUi ui;
    YearEndUi::storePasscode(QStringLiteral("2468"));
    addClosure(ui, QStringLiteral("2023-24"));
    showSection(ui);
    openSummary(ui, QStringLiteral("2023-24"));
    ui.click(QStringLiteral("fyReopenButton"));

    PasscodePromptDialog *prompt = nullptr;
    // The prompt is looked up by type, and its window's visibility is checked so that a hidden
    // prompt is not taken for the one on show.
    ASSERT_TRUE(spinUntil([&] {
        for (auto *p : ui.window.findChildren<PasscodePromptDialog *>())
            if (p->window()->isVisible())
                prompt = p;
        return prompt != nullptr;
    }));
    // With a passcode set, the prompt takes the place of typing the year's label.
    EXPECT_EQ(ui.shown(QStringLiteral("fyReopenConfirmField"), 200), nullptr);
    QTest::keyClicks(prompt->field(), QStringLiteral("2468"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return ui.shown(QStringLiteral("fyTileLockOpen"), 50); }));
}

// Both closures carry the same closing time, so that time alone cannot rank them; 2023-24 still
// counts as the latest, and 2022-23 is refused.
TEST(FinancialYearsSection, AnOlderYearsReopenIsRefusedInTheDialog)
{
    YearEndUi ui;
    addClosure(ui, QStringLiteral("2022-23"), QStringLiteral("[]"));
    addClosure(ui, QStringLiteral("2023-24"));
    showSection(ui);
    openSummary(ui, QStringLiteral("2022-23"));
    // An unreadable summary still lets the year be reopened.
    EXPECT_TRUE(ui.shown(QStringLiteral("fySummaryUnreadable")));
    ui.click(QStringLiteral("fyReopenButton"));
    ui.type(QStringLiteral("fyReopenConfirmField"), QStringLiteral("2022-23"));
    ui.click(QStringLiteral("fyReopenConfirm"));
    ASSERT_TRUE(spinUntil([&] { return ui.shown<QLabel>(QStringLiteral("fyReopenError"), 50); }));
    EXPECT_EQ(ui.labelText(QStringLiteral("fyReopenError")),
              QStringLiteral("Only the most recently closed year (2023-24) can be reopened."));
    // The refusal leaves the summary open and its button usable.
    EXPECT_TRUE(ui.shown<QPushButton>(QStringLiteral("fyReopenButton"))->isEnabled());
}

TEST(FyClosingSummaryView, CountsThePartiesAndSaysWhatIsNotValued)
{
    QWidget host;
    struct Case
    {
        const char *what;
        std::vector<FyPartyBalance> parties;
        // Value in paise, then the items without a purchase price, then all items: {500, 1, 3}
        // reads ₹5.00 with "1 of 3 items". No value reads "Not valued", while a value of 0 is a
        // real ₹0.00.
        FyStockValuation stock;
        const char *toggle; // empty: no party section
        const char *owed;
        const char *owe;
        const char *stockText;
        const char *unpriced;
    } cases[] = {
        {"no parties",
         {},
         {std::nullopt, 2, 2},
         "",
         "\u20b90.00",
         "\u20b90.00",
         "Not valued",
         "Not valued \u2014 2 items missing purchase price"},
        {"one party",
         {{QStringLiteral("u"), QStringLiteral("Asha"), 12'000}},
         {500, 1, 3},
         "1 party with a balance",
         "\u20b9120.00",
         "\u20b90.00",
         "\u20b95.00",
         "1 of 3 items are missing a purchase price and are not included"},
        {"two parties",
         {{QStringLiteral("u"), QStringLiteral("Asha"), 12'000},
          {QStringLiteral("v"), QStringLiteral("Supplier"), -3'000}},
         {0, 0, 1},
         "2 parties with a balance",
         "\u20b9120.00",
         "\u20b930.00",
         "\u20b90.00",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FyClosingSnapshot snapshot;
        snapshot.parties = c.parties;
        // A positive balance counts as owed to the shop and a negative one as owed by it, each
        // side summed apart: 12'000 and -3'000 give ₹120.00 and ₹30.00, not a net ₹90.00.
        snapshot.stock = c.stock;
        // The view lives for one pass and is destroyed before its host, so the next pass finds no
        // labels left over.
        FyClosingSummaryView view(snapshot, &host);
        // A missing label reads as empty text, so an empty expectation covers both a label left
        // out and a blank one.
        const auto text = [&view](const char *name) {
            auto *label = view.findChild<QLabel *>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        auto *toggle = view.findChild<QToolButton *>(QStringLiteral("fySummaryPartiesToggle"));
        EXPECT_EQ(toggle ? toggle->text() : QString(), QString::fromUtf8(c.toggle));
        EXPECT_EQ(text("fySummaryOwed"), QString::fromUtf8(c.owed));
        EXPECT_EQ(text("fySummaryOwe"), QString::fromUtf8(c.owe));
        EXPECT_EQ(text("fySummaryStock"), QString::fromUtf8(c.stockText));
        EXPECT_EQ(text("fySummaryUnpriced"), QString::fromUtf8(c.unpriced));
    }
}

/*
 * Drives the paired segments of a sale editor by mouse and by key, and compares what the buttons
 * show with what the editor's state says. The mouse test reads the state before each click and
 * expects the opposite after it, so it does not depend on which side a new sale starts on. The key
 * test presses F6 before F5, so Cash is reached from Credit and not merely left as it was.
 */
#include "shared/ui/app_theme.h"

#include "editor_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Paints the segment into an image and reads one pixel, halfway across and 4 pixels down. A border
// or text drawn at that point would be taken for the fill.
QColor fillOf(QPushButton *segment)
{
    return segment->grab().toImage().pixelColor(segment->width() / 2, 4);
}

// Cash / Credit and Incl. / Excl. GST show which side is on, before and after a click.
TEST(EditorToggles, EachShowsTheSideThatIsOn)
{
    EditorUi ui;
    ui.addProfile();
    InvoiceEditorScreen &editor = ui.open(InvoiceEditorMode::Sale);
    const QColor on = lightAppTheme().scheme.secondaryContainer;
    const struct Toggle
    {
        const char *yes;
        const char *no;
        std::function<bool()> isYes;
    } toggles[] = {
        {"cashSegment", "creditSegment", [&] { return editor.state().isCashPaidSale(); }},
        {"pricesInclGst", "pricesExclGst", [&] { return editor.state().pricesIncludeGst(); }},
    };
    for (const Toggle &t : toggles) {
        SCOPED_TRACE(t.yes);
        auto *yes = ui.find<QPushButton>(QString::fromLatin1(t.yes));
        auto *no = ui.find<QPushButton>(QString::fromLatin1(t.no));
        ASSERT_TRUE(yes && no);
        // Two clicks go there and back: if the state starts at yes, the first pass clicks no and
        // the second clicks yes, so both directions are checked.
        for (int click = 0; click < 2; ++click) {
            const bool yesIsOn = t.isYes();
            EXPECT_EQ(yes->isChecked(), yesIsOn);
            EXPECT_EQ(no->isChecked(), !yesIsOn);
            EXPECT_EQ(fillOf(yes) == on, yesIsOn);
            EXPECT_EQ(fillOf(no) == on, !yesIsOn);
            QTest::mouseClick(yesIsOn ? no : yes, Qt::LeftButton);
            ui.settle();
            EXPECT_EQ(t.isYes(), !yesIsOn);
        }
    }
}

// Cash and Credit have keys, shown on their segments.
TEST(EditorToggles, CashAndCreditHaveKeys)
{
    EditorUi ui;
    ui.addProfile();
    InvoiceEditorScreen &editor = ui.open(InvoiceEditorMode::Sale);
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("cashSegment"))->text(),
              QStringLiteral("Cash (F5)"));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("creditSegment"))->text(),
              QStringLiteral("Credit (F6)"));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("walkInButton"))->text(),
              QStringLiteral("Walk-in (F4)"));
    ui.key(Qt::Key_F6);
    ui.settle();
    EXPECT_FALSE(editor.state().isCashPaidSale());
    ui.key(Qt::Key_F5);
    ui.settle();
    EXPECT_TRUE(editor.state().isCashPaidSale());
}

} // namespace

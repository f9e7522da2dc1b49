#include "invoicing/ui/editor_line_table.h"
#include "shared/money_format.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "editor_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using M = InvoiceEditorMode;

namespace {

QScrollBar *sideways(EditorUi &ui)
{
    return ui.find<EditorLineTable>(QStringLiteral("editorLineTable"))
        ->findChild<QScrollArea *>()
        ->horizontalScrollBar();
}

QRect areaOf(EditorUi &ui, const char *name)
{
    auto *widget = ui.find<QWidget>(QString::fromUtf8(name));
    return {widget->mapTo(&ui.window, QPoint(0, 0)), widget->size()};
}

// Every kind fits a window of 800 × 600 with its totals and buttons on screen, and its lines
// leave out a low-value column rather than scroll sideways or push the window wider.
TEST(EditorLayout, EveryKindFitsAnEightHundredBySixHundredWindow)
{
    for (const M mode : {M::Sale, M::Purchase, M::CreditNote, M::DebitNote, M::Estimate,
                         M::Proforma, M::DeliveryChallan, M::SaleOrder, M::PurchaseOrder}) {
        SCOPED_TRACE(editorModeText(mode).toStdString());
        EditorUi ui;
        ui.addProfile();
        ui.open(mode);
        ui.window.layout()->setContentsMargins(0, 0, 0, 0);
        const QSize least = ui.editor->minimumSizeHint();
        EXPECT_LE(least.width(), 800);
        EXPECT_LE(least.height(), 600);

        ui.window.resize(800, 600);
        ui.settle();
        for (const char *name : {"partyPicker", "documentDateChip", "editorClose",
                                 "editorTotalsPanel", "pricesExclGst", "editorSavePrint",
                                 "editorSaveNew", "editorSave", "line-0-item-text"}) {
            auto *widget = ui.find<QWidget>(QString::fromUtf8(name));
            ASSERT_NE(widget, nullptr) << name;
            const QRect area(widget->mapTo(&ui.window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(ui.window.rect().contains(area)) << name;
        }
        // The totals go under the lines and the line's Taxable leaves its column: no sideways
        // scroll, and the amount keeps its place.
        EXPECT_EQ(sideways(ui)->maximum(), 0);
        EXPECT_TRUE(ui.window.rect().contains(areaOf(ui, "line-0-amount")));
        EXPECT_FALSE(ui.find<QWidget>(QStringLiteral("line-0-taxable"))->isVisible());
    }
}

// Wide enough, the picker, its buttons and the party's summary keep one row; at 800 px the
// buttons stay beside the picker and only the summary goes under them.
TEST(EditorLayout, PartyControlsWrapOnlyWhenTheyMust)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    ui.key(Qt::Key_F4); // walk-in: the summary shows
    EXPECT_EQ(sideways(ui)->maximum(), 0);
    EXPECT_GE(areaOf(ui, "walkInButton").left(), areaOf(ui, "partyPicker").right());
    EXPECT_LT(areaOf(ui, "walkInButton").top(), areaOf(ui, "partyPicker").bottom());
    EXPECT_LT(areaOf(ui, "partySummary").top(), areaOf(ui, "partyPicker").bottom());

    ui.window.resize(800, 600);
    ui.settle();
    EXPECT_GE(areaOf(ui, "walkInButton").left(), areaOf(ui, "partyPicker").right());
    EXPECT_LT(areaOf(ui, "walkInButton").top(), areaOf(ui, "partyPicker").bottom());
    EXPECT_GT(areaOf(ui, "partySummary").top(), areaOf(ui, "partyPicker").bottom());
}

// Between the narrow window and the wide one, a bill whose figures would not fit beside the
// totals puts the totals under its lines rather than scroll them sideways.
TEST(EditorLayout, TheTotalsGoUnderTheLinesWhereBesideThemAFigureWouldBeCut)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Television"), 1'250'000'000);
    ui.open(M::Sale);
    ui.window.layout()->setContentsMargins(0, 0, 0, 0);
    ui.window.resize(1400, 800);
    ui.settle();
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab);
    ui.type(QStringLiteral("Television"));
    ui.key(Qt::Key_Return);
    ui.editor->state().setLineQuantityText(0, QStringLiteral("999"));
    ui.editor->state().setLineDiscountText(0, QStringLiteral("12.5"));
    for (int width = 880; width <= 1400; width += 20) {
        SCOPED_TRACE(width);
        ui.window.resize(width, 700);
        ui.settle();
        EXPECT_EQ(sideways(ui)->maximum(), 0);
        EXPECT_TRUE(ui.window.rect().contains(areaOf(ui, "line-0-amount")));
    }
}

} // namespace

// Figures never lose digits to their box, and neighbouring headings keep apart.
TEST(EditorLayout, FigureColumnsFitTheirLargestValueAndHeadingsPart)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Television"), 1'250'000'000);
    ui.open(M::Sale);
    ui.window.resize(1400, 800);
    ui.settle();
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Television"));
    ui.key(Qt::Key_Return);
    auto *rate = ui.find<QLineEdit>(QStringLiteral("line-0-rate"));
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(rate->text(), QStringLiteral("12500000.00"));
    // With the cursor at the end, a text wider than its box scrolls its start out of sight.
    rate->end(false);
    const QRect cursor = rate->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GE(cursor.x() - QFontMetrics(rate->font()).horizontalAdvance(rate->text()), 0);

    const auto headings =
        ui.find<EditorLineTable>(QStringLiteral("editorLineTable"))->findChildren<QLabel *>();
    const auto heading = [&](const QString &text) -> QLabel * {
        for (QLabel *label : headings)
            if (label->text() == text)
                return label;
        return nullptr;
    };
    QLabel *quantity = heading(QStringLiteral("Qty"));
    QLabel *unit = heading(QStringLiteral("Unit"));
    ASSERT_TRUE(quantity && unit);
    // Qty is right-aligned in its column and Unit starts its own: their texts must not touch.
    const int quantityEnd = quantity->geometry().right() - quantity->indent();
    const int unitStart = unit->geometry().left() + unit->indent();
    EXPECT_GE(unitStart - quantityEnd, 12);
}

// A shop that charges no GST sees no rate, no tax rows and no GST toggle.
TEST(EditorLayout, AShopWithoutGstSeesNoGst)
{
    for (const bool gst : {true, false}) {
        SCOPED_TRACE(gst);
        EditorUi ui;
        ui.addProfile(QStringLiteral("29"), gst);
        ui.addItem(QStringLiteral("Soap"), 5000);
        ui.open(M::Sale);
        ui.window.resize(1400, 800);
        ui.settle();
        ui.key(Qt::Key_F4);
        ui.key(Qt::Key_Tab); // from the scan field to the first line
        ui.type(QStringLiteral("Soap"));
        ui.key(Qt::Key_Return);
        const auto shown = [&](const char *name) {
            auto *widget = ui.find<QWidget>(QString::fromUtf8(name));
            return widget && widget->isVisibleTo(&ui.window);
        };
        EXPECT_EQ(shown("line-0-gst"), gst);
        EXPECT_EQ(shown("pricesGstToggle"), gst);
        EXPECT_EQ(shown("totalCgst"), gst);
        EXPECT_EQ(shown("totalSgst"), gst);
        EXPECT_TRUE(shown("totalGrand"));
    }
}

// A "&" in a label is shown, not taken as a keyboard mnemonic.
TEST(EditorLayout, SaveButtonsShowTheirAmpersand)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    for (const char *name : {"editorSavePrint", "editorSaveNew"}) {
        auto *button = ui.find<QPushButton>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << name;
        EXPECT_TRUE(button->text().contains(QStringLiteral("&&"))) << name;
    }
}

// "Add charge" puts the cursor in the new charge's description, and the totals panel shows
// the charge on a line of its own so that its rows add up to the grand total.
TEST(EditorLayout, ChargesTakeTheCursorAndShowInTheTotals)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Soap"), 100'00);
    ui.open(M::Sale);
    ui.window.resize(1400, 800);
    ui.settle();
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Soap"));
    ui.key(Qt::Key_Return);
    ui.settle();
    ui.find<QAbstractButton>(QStringLiteral("pricesExclGst"))->click();
    QTest::mouseClick(ui.find<QPushButton>(QStringLiteral("addChargeButton")), Qt::LeftButton);
    ui.settle();
    ASSERT_TRUE(ui.focusIs(QStringLiteral("charge-0-name")));
    ui.type(QStringLiteral("Freight"));
    QTest::keyClicks(ui.find<QLineEdit>(QStringLiteral("charge-0-amount")), QStringLiteral("50"));
    ui.settle();
    auto *charge = ui.find<QLabel>(QStringLiteral("totalCharge0"));
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->text(), formatMoney(50'00));
    const auto figure = [&](const char *name) {
        auto *label = ui.find<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    // Prices without GST: soap 100 and freight 50 are the taxable value.
    EXPECT_EQ(figure("totalSubtotal"), formatMoney(100'00));
    EXPECT_EQ(figure("totalTaxable"), formatMoney(150'00));
}

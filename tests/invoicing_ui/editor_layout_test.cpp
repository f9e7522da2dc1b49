#include "invoicing/ui/editor_line_table.h"

#include <QLayout>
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

// Every kind fits a window of 800 × 600 with its totals and buttons on screen; the line
// table scrolls sideways instead of pushing the window wider.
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
        EXPECT_GT(sideways(ui)->maximum(), 0);
    }
}

QRect areaOf(EditorUi &ui, const char *name)
{
    auto *widget = ui.find<QWidget>(QString::fromUtf8(name));
    return {widget->mapTo(&ui.window, QPoint(0, 0)), widget->size()};
}

// Wide enough, everything keeps one row; narrow, the party controls go under the picker.
TEST(EditorLayout, PartyControlsWrapOnlyWhenTheyMust)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    EXPECT_EQ(sideways(ui)->maximum(), 0);
    EXPECT_GE(areaOf(ui, "walkInButton").left(), areaOf(ui, "partyPicker").right());
    EXPECT_LT(areaOf(ui, "walkInButton").top(), areaOf(ui, "partyPicker").bottom());

    ui.window.resize(800, 600);
    ui.settle();
    EXPECT_GT(areaOf(ui, "walkInButton").top(), areaOf(ui, "partyPicker").bottom());
}

} // namespace

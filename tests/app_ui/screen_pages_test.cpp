/*
 * Drives whole pages of the program in a live shop window and measures the resulting widgets:
 * navigation links, uncut text, scroll positions, editor geometry and popup placement. Each test
 * builds its own test::ShopWindow, reaches its page with go() or push(), and waits with settle()
 * or spinUntil() where layout or loading must finish before measuring. The parameterized tests
 * take the window size from the list at the end, while the drop-down test takes it from the
 * primary screen.
 */
#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "settings/ui/settings_screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "shop_window.h"

using namespace tarsin;

namespace {

class ScreenPagesTest : public ::testing::TestWithParam<QSize>
{
};

// GoogleTest accepts letters, digits and underscores in a parameter name, so the sizes are joined
// by a plain "x": 1366 by 768 gives "1366x768".
std::string sizeName(const ::testing::TestParamInfo<QSize> &param)
{
    return std::to_string(param.param.width()) + "x" + std::to_string(param.param.height());
}

// A label whose text is cut shows fewer lines than its text needs at its width.
bool showsWhole(const QLabel *label)
{
    const int width = label->contentsRect().width();
    // The height of 100000 is only room to grow; the width does the wrapping. If the wrapped text
    // needs 60 pixels and the label's contents are 40 high, the label counts as cut.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, width, 100000),
                                                           Qt::TextWordWrap, label->text());
    return needed.height() <= label->contentsRect().height() && label->isVisible();
}

} // namespace

// A converted estimate names the bill it became; its number opens that bill, and Back returns.
TEST_P(ScreenPagesTest, AConvertedEstimateLinksToItsInvoice)
{
    test::ShopWindow shop(GetParam());
    shop.go(QStringLiteral("/documents/estimate"));
    const QString estimate =
        QStringLiteral("/documents/estimate/") + QString::number(shop.book.convertedEstimateId);
    QWidget *page = shop.push(estimate);
    QLabel *link = nullptr;
    // The link may appear some time after the page does, so the search is repeated until it finds
    // the label.
    ASSERT_TRUE(test::spinUntil([&] {
        link = page->findChild<QLabel *>(QStringLiteral("documentConvertedBill"));
        return link != nullptr;
    }));
    // The expected bill comes from the repository, so the label is compared with the stored
    // conversion and not with a number fixed in the test.
    const auto detail = test::await(shop.container()
                                        .read(documentsRepositoryProvider)
                                        .getDocumentWithLines(shop.book.convertedEstimateId));
    ASSERT_TRUE(detail && detail->convertedBillId);
    EXPECT_TRUE(link->text().contains(detail->convertedBillNumber));
    EXPECT_TRUE(link->isVisible());
    const QString bill = QStringLiteral("/invoices/") + QString::number(*detail->convertedBillId);
    // Emitting the signal runs the page's link handler without having to find the anchor's
    // position inside the text.
    emit link->linkActivated(bill);
    ASSERT_TRUE(test::spinUntil([&] { return shop.window->currentLocation() == bill; }));
    shop.router().pop();
    EXPECT_TRUE(test::spinUntil([&] { return shop.window->currentLocation() == estimate; }));
}

// The import page's help text shows every line of it.
TEST_P(ScreenPagesTest, TheImportHelpTextIsNotCut)
{
    test::ShopWindow shop(GetParam());
    shop.go(QStringLiteral("/items"));
    QWidget *page = shop.push(QStringLiteral("/import/items"));
    auto *help = page->findChild<QLabel *>(QStringLiteral("introText"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(showsWhole(help)) << help->contentsRect().width() << "x"
                                  << help->contentsRect().height();
}

// Going from a long settings section scrolled to its end to a short one shows the short one,
// never the empty space below it.
TEST_P(ScreenPagesTest, SwitchingSettingsSectionsNeverShowsABlankPage)
{
    test::ShopWindow shop(GetParam());
    auto *screen =
        qobject_cast<SettingsScreen *>(shop.go(QStringLiteral("/settings?category=invoices")));
    ASSERT_NE(screen, nullptr);
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("settingsPageScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    shop.settle();
    // Start at the far end of the long section, so that a scroll position carried over to the next
    // one would show.
    bar->setValue(bar->maximum());
    for (const char *key : {"general", "security", "business", "data", "money"}) {
        SCOPED_TRACE(key);
        screen->selectCategory(QString::fromLatin1(key));
        shop.settle();
        QWidget *shown = screen->pageFor(QString::fromLatin1(key));
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        // Some of the section's own widgets lie inside the visible part of the scroll area.
        const QRect seen(shown->mapFrom(scroll->viewport(), QPoint(0, 0)),
                         scroll->viewport()->size());
        // Here `seen` is the viewport in the section's own coordinates. Scrolled down by 300 in a
        // viewport 500 high, it covers 300 to 799, and a section whose widgets end at 250 would
        // fail.
        EXPECT_TRUE(shown->childrenRect().intersects(seen));
        EXPECT_EQ(bar->value(), 0);
        // Leaves this section at its end too, so the next switch also starts from a scrolled page.
        bar->setValue(bar->maximum());
    }
}

// Every editor fits the window: its header's parts stand side by side without covering each
// other, and a bill of eight lines shows six of them whole at both sizes.
TEST_P(ScreenPagesTest, EveryEditorFitsAndShowsSixLines)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    shop.go(QStringLiteral("/invoices"));
    for (const char *route :
         {"/invoices/new", "/credit-notes/new", "/debit-notes/new", "/purchases/new",
          "/documents/estimate/new", "/documents/proforma/new", "/documents/delivery_challan/new",
          "/documents/sale_order/new", "/documents/purchase_order/new"}) {
        SCOPED_TRACE(route);
        auto *editor = qobject_cast<InvoiceEditorScreen *>(shop.push(QString::fromLatin1(route)));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(shop.window->size(), size);
        // A layout's minimum wider than the window would force the window to grow or its contents
        // to be cut; the failure message adds the widest chain of widgets.
        EXPECT_LE(shop.window->minimumSizeHint().width(), size.width())
            << test::widestChain(shop.window.get());
        auto *header = editor->findChild<QWidget *>(QStringLiteral("editorHeaderBar"));
        ASSERT_NE(header, nullptr);
        QList<QRect> parts;
        // Direct children only: their geometry is in the header's coordinates, and a nested widget
        // would naturally overlap its own parent.
        for (const QWidget *part :
             header->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!part->isVisible())
                continue;
            EXPECT_TRUE(header->rect().contains(part->geometry()))
                << part->objectName().toStdString();
            for (const QRect &other : parts)
                EXPECT_FALSE(other.intersects(part->geometry()))
                    << part->objectName().toStdString();
            parts.append(part->geometry());
        }

        InvoiceEditorState &state = editor->state();
        // Also keeps the remainder below from dividing by zero.
        ASSERT_FALSE(state.activeItems().empty());
        for (int row = 0; row < 8; ++row) {
            if (row >= int(state.lineRows().size()))
                state.addLineRow(false);
            // The items repeat when there are fewer than eight: with three, the rows take items 0,
            // 1, 2, 0, 1, 2, 0, 1.
            state.selectItemForLine(
                row, state.activeItems()[std::size_t(row) % state.activeItems().size()]);
        }
        shop.settle();
        auto *first = editor->findChild<QWidget *>(QStringLiteral("line-0-slot"));
        ASSERT_NE(first, nullptr);
        // The slot's grandparent is taken as the visible area, so this depends on exactly one
        // widget lying between the two.
        const QWidget *viewport = first->parentWidget()->parentWidget();
        int whole = 0;
        for (int row = 0; row < 8; ++row) {
            auto *slot = editor->findChild<QWidget *>(QStringLiteral("line-%1-slot").arg(row));
            ASSERT_NE(slot, nullptr);
            // Whole from top to bottom; a narrow window scrolls the lines sideways.
            const int top = slot->mapTo(viewport, QPoint(0, 0)).y();
            // With a viewport 300 high and slots 40 high, a slot at 240 ends at 280 and counts,
            // while one at 280 ends at 320 and does not.
            if (top >= 0 && top + slot->height() <= viewport->height())
                ++whole;
        }
        EXPECT_GE(whole, 6);
        // Checked again because the filled lines could have widened the editor since it opened.
        EXPECT_EQ(shop.window->size(), size);
        EXPECT_LE(shop.window->minimumSizeHint().width(), size.width())
            << test::widestChain(shop.window.get());
        shop.router().pop();
        ASSERT_TRUE(test::spinUntil(
            [&] { return shop.window->currentLocation() == QLatin1String("/invoices"); }));
    }
}

// The print format drop-downs of the previews open inside the screen, at the box. Run at the
// screen's own size, so that the window lies wholly on it; where the invoice's options do not
// fit its top bar they are in the print options sheet.
TEST(PrintFormatDropDownTest, OpensOnScreenAtTheBox)
{
    test::ShopWindow shop(QGuiApplication::primaryScreen()->availableGeometry().size());
    shop.go(QStringLiteral("/invoices"));
    const struct
    {
        QString location;
        const char *box;
    } previews[] = {
        {QStringLiteral("/invoices/") + QString::number(shop.book.saleId) +
             QStringLiteral("/preview"),
         "printFormatBox"},
        {QStringLiteral("/documents/estimate/") + QString::number(shop.book.openEstimateId) +
             QStringLiteral("/preview"),
         "documentFormatBox"},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto &preview : previews) {
        SCOPED_TRACE(preview.location.toStdString());
        QWidget *page = shop.push(preview.location);
        ASSERT_TRUE(shop.waitForPreview(page));
        // May be null here: the box can be in the options sheet, which is a window of its own and
        // is searched below.
        QComboBox *box = page->findChild<QComboBox *>(QString::fromLatin1(preview.box));
        if (auto *options =
                page->findChild<QAbstractButton *>(QStringLiteral("printOptionsButton")))
            options->click();
        ASSERT_TRUE(test::spinUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!box && top->isVisible())
                    box = top->findChild<QComboBox *>(QString::fromLatin1(preview.box));
            }
            return box && box->isVisible();
        }));
        box->showPopup();
        // The list is shown in its own top-level window, whose geometry is in screen coordinates
        // like `screen` and `boxOnScreen`.
        QWidget *popup = box->view()->window();
        ASSERT_TRUE(test::spinUntil([&] { return popup->isVisible(); }));
        EXPECT_TRUE(screen.contains(popup->geometry()))
            << popup->geometry().x() << "," << popup->geometry().y() << " "
            << popup->geometry().width() << "x" << popup->geometry().height();
        const QRect boxOnScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
        // The popup may cover the box, open below it or open above it. For a box ending at y 129,
        // a popup starting at 135 passes by the second test, being 6 pixels away; one starting at
        // 140 passes none.
        EXPECT_TRUE(popup->geometry().intersects(boxOnScreen.adjusted(0, -4, 0, 4)) ||
                    std::abs(popup->geometry().top() - boxOnScreen.bottom()) < 8 ||
                    std::abs(popup->geometry().bottom() - boxOnScreen.top()) < 8);
        box->hidePopup();
        // Closes the options sheet when the box was in one, before the preview under it is popped.
        if (auto *sheet = qobject_cast<QDialog *>(box->window()))
            sheet->reject();
        shop.router().pop();
        test::spinUntil(
            [&] { return shop.window->currentLocation() == QLatin1String("/invoices"); });
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ScreenPagesTest,
                         ::testing::Values(QSize(1366, 768), QSize(800, 600)), sizeName);

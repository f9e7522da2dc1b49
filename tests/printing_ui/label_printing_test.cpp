/*
 * Takes label printing from the count dialog to the finished print job. The coroutine under test
 * waits for the dialog, so the test starts it, answers the dialog from outside and watches a flag
 * that is set when it ends.
 */
#include "printing/ui/label_printing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "../printing/pdf_reader.h"
#include "printing_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::spinUntil;

// Returns null if no dialog turns up in time. The visibility check passes over one that is closed
// but not yet destroyed.
QWidget *countDialog()
{
    QWidget *found = nullptr;
    spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == u"labelCountDialog"_s && top->isVisible())
                found = top;
        }
        return found != nullptr;
    });
    return found;
}

void enter(QWidget *dialog, const QString &text)
{
    auto *field = dialog->findChild<QLineEdit *>(u"labelCount"_s);
    // Selecting the suggested count first makes the typed digits replace it instead of adding to
    // it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST(LabelPrinting, TheCountIsBoundedAndTheSheetGoesToThePrintDialog)
{
    test::PrintingUi ui;
    Item pen;
    pen.name = u"Pen"_s;
    pen.salePricePaise = 1000;
    pen.barcode = u"PEN-1"_s;
    bool done = false;
    // The lambda captures nothing, because captures would die with the temporary lambda while the
    // coroutine is still suspended. Parameters live in the coroutine frame; the flag they point to
    // belongs to the test and must outlast the task.
    [](QWidget *w, ProviderContainer *c, Item item, bool *finished) -> QCoro::Task<> {
        co_await printItemLabels(w, *c, std::move(item));
        *finished = true;
    }(&ui.window, &ui.container(), pen, &done);
    QWidget *dialog = countDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"labelCount"_s)->text(), u"24"_s);
    enter(dialog, u"10000000"_s);
    auto *error = dialog->findChild<QLabel *>(u"labelCountError"_s);
    EXPECT_TRUE(spinUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), u"Print at most 1000 labels at a time."_s);
    EXPECT_TRUE(dialog->isVisible());
    enter(dialog, u"4"_s);
    ASSERT_TRUE(spinUntil([&] { return done; }, 20000));
    ASSERT_EQ(ui.printer().printed.size(), 1u);
    EXPECT_EQ(ui.printer().jobNames.front(), u"labels-Pen.pdf"_s);
    // The barcode text is found once per label, so four matches mean four labels.
    EXPECT_EQ(test::pdfText(ui.printer().printed.front()).count(u"PEN-1"_s), 4);

    // Without this reset the wait below would pass at once on the first run's result.
    done = false;
    [](QWidget *w, ProviderContainer *c, Item item, bool *finished) -> QCoro::Task<> {
        co_await printItemLabels(w, *c, std::move(item));
        *finished = true;
    }(&ui.window, &ui.container(), pen, &done);
    enter(countDialog(), u"0"_s);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(ui.printer().printed.size(), 1u) << "a count of 0 prints nothing";
}

} // namespace
} // namespace tarsin

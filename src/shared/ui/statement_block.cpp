/*
 * Assembles the body of a statement page and runs its period choice and CSV save as coroutines.
 * The block puts the table between two lines of labels and hands both lines to the table for
 * alignment. The coroutines may resume after the page is gone, so they watch it through a QPointer
 * and check that before they act on the result.
 */
#include "shared/ui/statement_block.h"

#include "shared/clock.h"
#include "shared/file_save.h"
#include "shared/numeric_text_style.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/date_range_picker.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Builds one line of five labels and stores them in cells. Only cell 1 gets text, the title; the
// others start empty. cellName is called for each cell and must hold a function.
QWidget *boldLine(const QString &name, const QString &title,
                  const std::function<QString(const QString &, int)> &cellName,
                  std::array<QLabel *, 5> &cells, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        QLabel *cell =
            makeLabel(i == 1 ? title : QString(), TextSlot::BodyMedium, line, cellName(name, i));
        QFont bold = cell->font();
        bold.setWeight(QFont::Bold);
        // Amounts in figures of one width, like the table's.
        cell->setFont(i >= 2 ? numericTextStyle(bold, line->palette(), std::nullopt, 700, 12).font
                             : bold);
        cell->setWordWrap(true);
        cell->setAlignment(i >= 2 ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignLeft | Qt::AlignVCenter);
        // The table's cells keep 12 px either side of their text.
        cell->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(cell);
        cells[static_cast<std::size_t>(i)] = cell;
    }
    // Takes the spare width, so that it is not shared out among the cells.
    layout->addStretch(1);
    return line;
}

} // namespace

StatementBlock makeStatementBlock(DataTableView *table, const QString &openingName,
                                  const QString &closingName,
                                  const std::function<QString(const QString &, int)> &cellName,
                                  QWidget *parent)
{
    StatementBlock block;
    block.widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(block.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *opening = boldLine(openingName, QStringLiteral("Opening balance"), cellName,
                                block.opening, block.widget);
    layout->addWidget(opening);
    layout->addWidget(makeDivider(Qt::Horizontal, block.widget));
    // The table moves into the block and is deleted with it; the stretch of 1 gives it the spare
    // height.
    table->setParent(block.widget);
    layout->addWidget(table, 1);
    layout->addWidget(makeDivider(Qt::Horizontal, block.widget));
    QWidget *closing = boldLine(closingName, QStringLiteral("Closing balance"), cellName,
                                block.closing, block.widget);
    layout->addWidget(closing);
    // Done once both lines are built, as the label pointers are copied out of the filled arrays.
    table->alignRow(opening, {block.opening.begin(), block.opening.end()});
    table->alignRow(closing, {block.closing.begin(), block.closing.end()});
    return block;
}

QCoro::Task<> pickStatementPeriod(QWidget *page, DateRange current,
                                  std::function<void(DateRange)> picked,
                                  std::function<void()> unchanged)
{
    QPointer<QWidget> self(page);
    const std::optional<DateRange> range =
        co_await pickCustomDateRange(page, current, nowUtcMillis());
    // If the page was deleted during the wait, neither callback runs. Otherwise exactly one does,
    // so both must be set.
    if (!self)
        co_return;
    if (range)
        picked(*range);
    else
        unchanged();
}

// The picker is held by reference across the wait and must outlive it; name and text are taken by
// value and live in the coroutine.
QCoro::Task<> saveStatementCsv(QWidget *page, FolderPicker &picker, QString fileName, QString text)
{
    QPointer<QWidget> self(page);
    QString confirm = QStringLiteral("Save CSV here");
    const FileSaveResult result = co_await saveTextToChosenFolder(
        picker, std::move(text), std::move(fileName), std::move(confirm));
    // With the page gone the message is dropped, whatever the save did; a result without a message
    // shows nothing.
    if (self && result.message)
        showSnack(self, *result.message);
}

} // namespace tarsin

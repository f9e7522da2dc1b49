/*
 * Lays out the figures of one saved closing from top to bottom: the totals owed and owing, the
 * parties behind them in a folded list, the accounts and the closing stock. The widget is filled
 * once from the snapshot in its constructor and keeps no reference to it. makeErrorLabel also
 * serves the years section and the detail dialog, for their own failures.
 */
#include "yearend/ui/fy_closing_summary_view.h"

#include "shared/money_format.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace tarsin {

namespace {

// The label wraps and takes the spare width, so the values sit at the right edge. The object name
// goes to the value label alone.
QWidget *figureRow(const QString &label, const QString &value, QWidget *parent,
                   const QString &objectName)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel *name = makeMutedLabel(label, TextSlot::BodyMedium, row);
    name->setWordWrap(true);
    layout->addWidget(name, 1);
    layout->addWidget(makeLabel(value, TextSlot::BodyMedium, row, objectName));
    return row;
}

} // namespace

// Reads the colour from the parent's palette at the moment of creation, so parent must not be
// null.
QLabel *makeErrorLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = makeLabel(text, TextSlot::BodySmall, parent, objectName);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(appThemeOf(parent->palette()).scheme.error)));
    return label;
}

FyClosingSummaryView::FyClosingSummaryView(const FyClosingSnapshot &snapshot, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fyClosingSummaryView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The sign of a balance tells its side. Balances of +500, -200 and +300 paise give owed = 800
    // and owe = 200; a zero balance takes the else branch and adds nothing.
    std::int64_t owed = 0;
    std::int64_t owe = 0;
    for (const FyPartyBalance &party : snapshot.parties) {
        if (party.closingPaise > 0)
            owed += party.closingPaise;
        else
            owe += std::llabs(party.closingPaise);
    }
    layout->addWidget(figureRow(QStringLiteral("You are owed"), formatMoney(owed), this,
                                QStringLiteral("fySummaryOwed")));
    layout->addWidget(figureRow(QStringLiteral("You owe"), formatMoney(owe), this,
                                QStringLiteral("fySummaryOwe")));

    if (!snapshot.parties.empty()) {
        const std::size_t n = snapshot.parties.size();
        auto *toggle = new QToolButton(this);
        toggle->setObjectName(QStringLiteral("fySummaryPartiesToggle"));
        toggle->setText(QString::number(n) + QLatin1Char(' ') +
                        (n == 1 ? QStringLiteral("party") : QStringLiteral("parties")) +
                        QStringLiteral(" with a balance"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setAutoRaise(true);
        layout->addWidget(toggle);
        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("fySummaryParties"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(16, 0, 0, 0);
        rows->setSpacing(0);
        // The signed balance is passed on here, unlike in the totals above, where the amounts owed
        // are made positive first.
        for (const FyPartyBalance &party : snapshot.parties)
            rows->addWidget(figureRow(party.name, formatMoney(party.closingPaise), list, {}));
        list->setVisible(false);
        layout->addWidget(list);
        // With list as the context object, the connection ends when the list is destroyed.
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            list->setVisible(open);
        });
    }

    layout->addSpacing(12);
    if (snapshot.accounts.empty()) {
        layout->addWidget(makeMutedLabel(QStringLiteral("No cash or bank accounts."),
                                         TextSlot::BodyMedium, this));
    }
    for (const FyAccountBalance &account : snapshot.accounts)
        layout->addWidget(figureRow(account.name, formatMoney(account.closingPaise), this, {}));

    layout->addSpacing(12);
    const FyStockValuation &stock = snapshot.stock;
    layout->addWidget(
        figureRow(QStringLiteral("Closing stock"),
                  stock.valuePaise ? formatMoney(*stock.valuePaise) : QStringLiteral("Not valued"),
                  this, QStringLiteral("fySummaryStock")));
    // With a value, 3 unpriced items of 20 read "3 of 20 items are missing a purchase price and
    // are not included", so the figure above is partial. Without one, the line reads "Not valued",
    // a dash and "3 items missing purchase price". Both arms are turned into QString so that the
    // conditional has one type even if + yields a string builder.
    if (stock.unpricedItemCount > 0) {
        const QString count = QString::number(stock.unpricedItemCount);
        layout->addWidget(makeErrorLabel(
            stock.valuePaise
                ? QString(count + QStringLiteral(" of ") + QString::number(stock.itemCount) +
                          QStringLiteral(" items are missing a purchase price and "
                                         "are not included"))
                : QString(QStringLiteral("Not valued \u2014 ") + count +
                          QStringLiteral(" items missing purchase price")),
            this, QStringLiteral("fySummaryUnpriced")));
    }
}

} // namespace tarsin

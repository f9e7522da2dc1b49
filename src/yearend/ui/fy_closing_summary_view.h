#pragma once

#include "yearend/fy_closing_snapshot.h"

#include <QWidget>

class QLabel;

namespace tarsin {

// The figures a closing saved: what the shop is owed and owes (with the parties behind them),
// each cash and bank balance, and the closing stock.
class FyClosingSummaryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FyClosingSummaryView)

public:
    FyClosingSummaryView(const FyClosingSnapshot &snapshot, QWidget *parent);
};

// A line of text in the error colour.
QLabel *makeErrorLabel(const QString &text, QWidget *parent, const QString &objectName = {});

} // namespace tarsin

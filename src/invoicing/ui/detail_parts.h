#pragma once

#include "shared/ui/data_table_model.h"

#include <QString>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarsin {

// Small pieces the detail pages share: a labelled value row, a pill, the page frame.
namespace detailParts {

// A fully rounded label in a status colour pair.
QLabel *makePill(const QString &text, CellTone tone, QWidget *parent, const QString &objectName);

// "label" left, "value" right, in one row of a grid; the value's object name is given.
void addRow(QGridLayout *grid, const QString &label, const QString &value,
            const QString &objectName, bool bold = false);

// The full-screen page frame: a top bar with Back and the title, the actions at its right,
// and a scrolling body. Back pops the router.
struct Frame
{
    QLabel *title = nullptr;
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *body = nullptr;
};
Frame makeFrame(QWidget *page, const std::function<void()> &onBack);

// A top-bar action with an icon; on a compact window only the icon shows, its text as tooltip.
QPushButton *makeAction(const QString &text, const QString &icon, QWidget *parent,
                        const QString &objectName, bool destructive = false);

} // namespace detailParts

} // namespace tarsin

#pragma once

#include "shared/ui/name_list_editor.h"

#include <QString>

#include <exception>

class QColor;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tarsin {

// What the items screens share: the list managers' set-up, error texts, busy buttons.

// The items' name-list managers: the label over the name box, the case kept as typed, rows
// named "namedRow" with their title "rowName" and buttons "renameRow" and "deleteRow"; the
// error and the button are named after the box ("...Error", "...Add").
NameListEditor::Setup itemListSetup(const QString &label, const QString &fieldObjectName,
                                    const QString &emptyText, const QString &emptyObjectName);

// The snack for a stock change that failed: the closed-year snack when the change falls in a
// closed financial year, else `lead` ("Could not ...: ") and the error's text.
void showStockChangeFailure(QWidget *anyWidget, const std::exception &error, const QString &lead);

// Small icons the shared set lacks, drawn in the given colour: a minus, a calendar.
QIcon minusIcon(const QColor &colour);
QIcon calendarIcon(const QColor &colour);

} // namespace tarsin

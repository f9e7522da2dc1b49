#pragma once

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

// Pieces the items screens share: the list managers' rows, error texts, busy buttons.

// A labelled field with its error text under it and a filled "Add" button beside it.
struct NewNameRow
{
    QWidget *widget;
    QLineEdit *field;
    QLabel *error;
    QPushButton *add;
};
NewNameRow makeNewNameRow(const QString &label, const QString &fieldObjectName, QWidget *parent);

// Rows separated by dividers inside a box at most 340 pixels high that scrolls.
struct NamedRow
{
    QWidget *row;
    QHBoxLayout *line; // the name, a stretch, then the two buttons
    QToolButton *rename;
    QToolButton *remove;
};
class NamedRows final
{
public:
    explicit NamedRows(QWidget *parent);
    NamedRow add(const QString &name);
    QWidget *widget() const;

private:
    QScrollArea *m_scroll;
    QWidget *m_inner;
    QVBoxLayout *m_rows;
};

QLabel *centredMutedText(const QString &text, QWidget *parent, const QString &objectName);

// The snack for a stock change that failed: the closed-year snack when the change falls in a
// closed financial year, else `lead` ("Could not ...: ") and the error's text.
void showStockChangeFailure(QWidget *anyWidget, const std::exception &error, const QString &lead);

// Small icons the shared set lacks, drawn in the given colour: a minus, a calendar.
QIcon minusIcon(const QColor &colour);
QIcon calendarIcon(const QColor &colour);

// A dialog's main button while its action runs: disabled, a small spinner in place of the text.
void setButtonBusy(QPushButton *button, bool busy, const QString &text);

} // namespace tarsin

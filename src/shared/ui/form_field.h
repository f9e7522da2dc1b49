#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tarsin {

// A form field: its label (object name: the control's + "Label") over the control, 4 apart.
// The control takes the label as its accessible name unless it has one.
QWidget *makeFormField(const QString &label, QWidget *control, QWidget *parent,
                       QLabel **labelOut = nullptr);

} // namespace tarsin

/*
 * Stacks a title label over a control in a new widget, which becomes the control's parent and so
 * its owner.
 */
#include "shared/ui/form_field.h"

#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarsin {

QWidget *makeFormField(const QString &label, QWidget *control, QWidget *parent, QLabel **labelOut)
{
    auto *field = new QWidget(parent);
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The title's object name is built from the control's, so the control must have its name
    // before this call.
    QLabel *title = makeLabel(label, TextSlot::LabelMedium, field,
                              control->objectName() + QStringLiteral("Label"));
    layout->addWidget(title);
    control->setParent(field);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    layout->addWidget(control);
    if (labelOut)
        *labelOut = title;
    return field;
}

} // namespace tarsin

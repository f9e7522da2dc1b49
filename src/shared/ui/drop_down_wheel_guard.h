#pragma once

#include <QObject>

namespace tarsin {

// Keeps the mouse wheel from changing a closed drop-down: over a QComboBox whose list is not
// open, the wheel scrolls whatever holds it (the form's scroll area), so a shopkeeper scrolling
// a form never changes a category, a GST rate or a print format by passing over it.
class DropDownWheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropDownWheelGuard)

public:
    // Watches every widget of the application; owned by it.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace tarsin

/*
 * Sets up a label as a fixed-size chip showing a key name.
 */
#include "shared/ui/key_cap.h"

#include "shared/ui/app_theme.h"

namespace tarsin {

KeyCap::KeyCap(const QString &keys, QWidget *parent, const QString &objectName)
    : QLabel(parent)
{
    // Plain text, so a key such as "<" is never read as markup.
    setTextFormat(Qt::PlainText);
    setText(keys);
    setObjectName(objectName);
    setFont(appFont(TextSlot::LabelSmall));
    setProperty("chip", true);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace tarsin

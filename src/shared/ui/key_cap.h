#pragma once

#include <QLabel>

namespace tarsin {

// A key name in a small rounded, outlined chip: the hints of palette rows, the search field's
// "Ctrl K", the shortcuts page.
class KeyCap final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyCap)

public:
    explicit KeyCap(const QString &keys, QWidget *parent = nullptr, const QString &objectName = {});
};

// The search field's hint chip is the same cap.
using KeyHintChip = KeyCap;

} // namespace tarsin

#pragma once

#include <QFrame>

namespace tarsin {

// The strip every page and the editor show while a staged restore waits for the restart:
// why nothing can be saved, and "Restart now". Hidden otherwise; follows RestoreStaging.
class RestorePendingBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestorePendingBanner)

public:
    explicit RestorePendingBanner(QWidget *parent);

    static const QString text;

private:
    void sync();
};

} // namespace tarsin

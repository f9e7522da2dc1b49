#pragma once

#include <QLabel>

namespace tarsin {

// A note that gives way first when its bar is narrow: it shrinks to nothing, its text cut with
// an ellipsis.
class YieldingLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(YieldingLabel)

public:
    explicit YieldingLabel(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarsin

#pragma once

#include <QWidget>

namespace tarsin {

// A row of `count` dots, the first `filled` in the primary colour, the rest in outline.
class PinDots final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinDots)

public:
    explicit PinDots(QWidget *parent = nullptr);

    void setState(int filled, int count);
    int filled() const { return m_filled; }
    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_filled = 0;
    int m_count = 6;
};

} // namespace tarsin

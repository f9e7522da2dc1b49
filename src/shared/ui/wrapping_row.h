#pragma once

#include <QWidget>

class QBoxLayout;

namespace tarsin {

// Two parts side by side while the width allows, else the second under the first, so a row of
// controls still fits a narrow window.
class WrappingRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrappingRow)

public:
    WrappingRow(QWidget *first, QWidget *second, QWidget *parent = nullptr);

    void setContentsMargins(int left, int top, int right, int bottom);
    void setSpacing(int spacing);
    // Side by side, the first part takes the spare width instead of the second.
    void letFirstStretch();
    bool isWrapped() const;
    // As narrow as the wider part.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QWidget *m_first;
    QWidget *m_second;
    QBoxLayout *m_layout;
};

} // namespace tarsin

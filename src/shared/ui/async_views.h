#pragma once

#include <QWidget>

class QPushButton;
class QTimer;

namespace tarsin {

// A spinning arc for values that are still loading; it only animates while shown.
class BusyIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyIndicator)

public:
    explicit BusyIndicator(int diameter = 36, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer *m_timer;
};

// A centred progress indicator, for every screen's loading state.
QWidget *asyncLoadingView(QWidget *parent);
// Whether a page still shows the loading view in one of its stacks (no page yet counts as loading).
bool showsLoadingView(const QWidget *page);

// "Error: " and the error's text, centred; the trace is not shown.
QWidget *asyncErrorView(const QString &errorText, QWidget *parent);

// A dialog's main button while its action runs: disabled, a small spinner in place of the text.
void setButtonBusy(QPushButton *button, bool busy, const QString &text);

} // namespace tarsin

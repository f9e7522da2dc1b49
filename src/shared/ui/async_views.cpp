/*
 * Builds the widgets shown while work is pending or has failed. The spinner turns by a timer that
 * runs only between its show and hide events, and paints in the primary colour of the theme its
 * palette belongs to. The loading view is recognised afterwards by its object name, so the builder
 * and showsLoadingView must agree on that string.
 */
#include "shared/ui/async_views.h"

#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsin {

BusyIndicator::BusyIndicator(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(diameter, diameter);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.72 s; the modulo keeps the
        // angle within 0..359.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 36 gives a 4 px pen; for 16 the division gives 1 and the floor of 2 applies.
    const int pen = qMax(2, m_diameter / 9);
    QPen arc(appThemeOf(palette()).scheme.primary, pen);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // The stroke is centred on the arc's path, so the inset keeps it and its round caps inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Angles are in sixteenths of a degree and positive is counter-clockwise, so the minus turns
    // the arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

QWidget *asyncLoadingView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("asyncLoadingView"));
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(new BusyIndicator(36, view), 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

bool showsLoadingView(const QWidget *page)
{
    if (!page)
        return true;
    for (const auto *pages : page->findChildren<QStackedLayout *>()) {
        const QWidget *shown = pages->currentWidget();
        // isVisible() is false under a hidden ancestor, so a page in the background does not count
        // as loading.
        if (shown && shown->objectName() == QLatin1String("asyncLoadingView") && shown->isVisible())
            return true;
    }
    return false;
}

QWidget *asyncErrorView(const QString &errorText, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("asyncErrorView"));
    auto *layout = new QVBoxLayout(view);
    QLabel *label = makeLabel(QStringLiteral("Error: ") + errorText, TextSlot::BodyMedium, view,
                              QStringLiteral("asyncErrorText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return view;
}

void setButtonBusy(QPushButton *button, bool busy, const QString &text)
{
    auto *spinner = button->findChild<BusyIndicator *>(QStringLiteral("buttonSpinner"));
    if (busy && !spinner) {
        spinner = new BusyIndicator(16, button);
        spinner->setObjectName(QStringLiteral("buttonSpinner"));
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (spinner)
        spinner->setVisible(busy);
    // The busy state blanks the button, so the caller passes the text again to restore it.
    button->setText(busy ? QString() : text);
    button->setEnabled(!busy);
}

} // namespace tarsin

/*
 * Shows short messages at the bottom of a window, one after another. A message goes into the queue
 * and is shown at once if the bar is not visible; a single-shot timer then hides it and takes the
 * next, until the queue is empty. The bar is a child of its window and works out its own place
 * there, again on each resize while it shows.
 */
#include "shared/ui/snack_bar.h"

#include "shared/ui/app_theme.h"
#include "shared/user_facing_error.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tarsin {

SnackBar::SnackBar(QWidget *window)
    : QFrame(window)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(appFont(TextSlot::BodyMedium));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        hide();
        showNext();
    });
    window->installEventFilter(this);
    hide();
}

SnackBar *SnackBar::of(QWidget *anyWidget)
{
    QWidget *window = anyWidget->window();
    // Found by the object name the constructor sets; without that name each call would make
    // another bar.
    if (auto *existing =
            window->findChild<SnackBar *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly))
        return existing;
    return new SnackBar(window);
}

void SnackBar::enqueue(const QString &message, int millis)
{
    m_queue.append({message, millis});
    if (!isVisible())
        showNext();
}

void SnackBar::replace(const QString &message, int millis)
{
    m_queue.clear();
    m_timer->stop();
    // Hidden first, since enqueue shows a message at once only when the bar is not visible.
    hide();
    enqueue(message, millis);
}

QString SnackBar::currentMessage() const
{
    return isVisible() ? m_label->text() : QString();
}

void SnackBar::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Entry next = m_queue.takeFirst();
    m_label->setText(next.message);
    place();
    show();
    raise();
    m_timer->start(next.millis);
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    // Keeps 16 px free on both sides: a window 400 wide gives 368 at x 16, one 1000 wide gives 480
    // at x 260. The width is fixed before adjustSize so that the wrapped text sets the height that
    // move needs.
    const int width = qMin(480, window->width() - 32);
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 16);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void showSnack(QWidget *anyWidget, const QString &message)
{
    SnackBar::of(anyWidget)->enqueue(message, SnackBar::kDefaultMillis);
}

void showFyClosedSnack(QWidget *anyWidget, const UserFacingError &error)
{
    if (!anyWidget)
        return;
    SnackBar::of(anyWidget)->replace(error.message(), SnackBar::kFyClosedMillis);
}

} // namespace tarsin

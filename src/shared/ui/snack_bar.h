#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QTimer;

namespace tarsin {

class UserFacingError;

// The floating message at the bottom of a window: one at a time, the next waits its turn.
class SnackBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)

public:
    static constexpr int kDefaultMillis = 4000;
    static constexpr int kFyClosedMillis = 6000;

    // The window's snack bar, made on first use.
    static SnackBar *of(QWidget *anyWidget);

    void enqueue(const QString &message, int millis);
    // Hides what shows and drops the queue, then shows this one.
    void replace(const QString &message, int millis);

    QString currentMessage() const;
    bool isShowing() const { return isVisible(); }
    int queuedCount() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SnackBar(QWidget *window);
    void showNext();
    void place();

    struct Entry
    {
        QString message;
        int millis;
    };
    QList<Entry> m_queue;
    QLabel *m_label;
    QTimer *m_timer;
};

// A 4-second snack bar in the widget's window.
void showSnack(QWidget *anyWidget, const QString &message);

// The closed-year message for 6 seconds, replacing whatever snack bar shows.
void showFyClosedSnack(QWidget *anyWidget, const UserFacingError &error);

} // namespace tarsin

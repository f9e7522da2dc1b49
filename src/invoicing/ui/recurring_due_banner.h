#pragma once

#include "invoicing/recurring_repository.h"
#include "shared/providers/live_value.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace tarsin {

class ProviderContainer;

// Wraps the shell's content and, once after its first frame, announces the recurring
// invoices that are due: a 5-second message with a "Review" action that opens the due queue.
// It never raises an invoice itself.
class RecurringDueBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecurringDueBanner)

public:
    static constexpr int kShowMillis = 5000;

    RecurringDueBanner(ProviderContainer &container, QWidget *content, QWidget *parent = nullptr);

    // Puts the content in. Made under this banner (with no content given above), it is not
    // moved to another parent, which would style it all again.
    void setContent(QWidget *content);

    QString message() const;
    bool isMessageShown() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkDue();
    // Acts on a loaded due list; false while it is still loading.
    bool settle(const LiveValue<std::vector<RecurringDue>> &due);
    void announce(qsizetype count);
    void placeMessage();

    ProviderContainer &m_container;
    QWidget *m_message;
    QLabel *m_text;
    QPushButton *m_review;
    QTimer *m_timer;
    QMetaObject::Connection m_dueWatch;
    bool m_checked = false;
};

} // namespace tarsin

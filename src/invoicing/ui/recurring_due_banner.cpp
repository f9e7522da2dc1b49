#include "invoicing/ui/recurring_due_banner.h"

#include "invoicing/invoicing_providers.h"
#include "invoicing/recurring_schedule.h"
#include "router/router_provider.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsin {

RecurringDueBanner::RecurringDueBanner(ProviderContainer &container, QWidget *content,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_message(new QFrame(this))
    , m_text(
          makeLabel(QString(), TextSlot::BodyMedium, m_message, QStringLiteral("recurringDueText")))
    , m_review(makeButton(QStringLiteral("Review"), ButtonVariant::Plain, m_message,
                          QStringLiteral("recurringDueReview")))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("recurringDueBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        setContent(content);

    // Styled like the window's snack bar, which has no action of its own.
    m_message->setObjectName(QStringLiteral("snackBar"));
    m_message->setAttribute(Qt::WA_StyledBackground);
    m_text->setWordWrap(true);
    auto *row = new QHBoxLayout(m_message);
    row->setContentsMargins(16, 8, 8, 8);
    row->addWidget(m_text, 1);
    row->addWidget(m_review);
    m_message->hide();

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, m_message, &QWidget::hide);
    connect(m_review, &QPushButton::clicked, this, [this] {
        m_timer->stop();
        m_message->hide();
        m_container.read(routerProvider).push(QStringLiteral("/recurring/queue"));
    });
}

void RecurringDueBanner::setContent(QWidget *content)
{
    layout()->addWidget(content);
}

QString RecurringDueBanner::message() const
{
    return m_text->text();
}

bool RecurringDueBanner::isMessageShown() const
{
    return m_message->isVisible();
}

void RecurringDueBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_checked)
        return;
    m_checked = true;
    QTimer::singleShot(0, this, &RecurringDueBanner::checkDue);
}

void RecurringDueBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_message->isVisible())
        placeMessage();
}

void RecurringDueBanner::checkDue()
{
    auto &due = m_container.read(recurringDueProvider);
    if (settle(due))
        return;
    m_dueWatch = connect(&due, &LiveValueBase::changed, this, [this, &due] {
        if (settle(due))
            disconnect(m_dueWatch);
    });
}

bool RecurringDueBanner::settle(const LiveValue<std::vector<RecurringDue>> &due)
{
    if (due.isLoading())
        return false;
    if (due.hasError())
        appLog(QStringLiteral("Recurring due list failed"), due.errorText());
    else if (due.value() && !due.value()->empty())
        announce(static_cast<qsizetype>(due.value()->size()));
    return true;
}

void RecurringDueBanner::announce(qsizetype count)
{
    m_text->setText(recurringDueBannerText(count));
    placeMessage();
    m_message->show();
    m_message->raise();
    m_timer->start(kShowMillis);
}

void RecurringDueBanner::placeMessage()
{
    const int width = qMin(480, this->width() - 32);
    m_message->setFixedWidth(qMax(width, 200));
    m_message->adjustSize();
    m_message->move((this->width() - m_message->width()) / 2, height() - m_message->height() - 16);
}

} // namespace tarsin

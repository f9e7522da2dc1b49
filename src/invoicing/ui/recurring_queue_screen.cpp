#include "invoicing/ui/recurring_queue_screen.h"

#include "invoicing/invoicing_providers.h"
#include "invoicing/recurring_template_editor_state.h"
#include "invoicing/ui/detail_parts.h"
#include "router/router_provider.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

RecurringQueueScreen::RecurringQueueScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("recurringQueueScreen"));
    const detailParts::Frame frame = detailParts::makeFrame(this, [this] {
        AppRouter &router = m_container.read(routerProvider);
        if (!router.pop())
            router.go(QStringLiteral("/recurring"));
    });
    frame.title->setText(QStringLiteral("Recurring Invoices Due"));
    m_body = frame.body;
    m_generateAll = detailParts::makeAction(QString(), QStringLiteral("repeat"), this,
                                            QStringLiteral("generateAll"));
    connect(m_generateAll, &QPushButton::clicked, this, [this] { generateAll(); });
    frame.actions->addWidget(m_generateAll);
    m_due = new ProviderWatch<std::vector<RecurringDue>>(container, recurringDueProvider, this);
    connect(m_due, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

RecurringQueueScreen::~RecurringQueueScreen() = default;

void RecurringQueueScreen::refreshDue()
{
    m_container.invalidate(recurringDueProvider);
}

void RecurringQueueScreen::render()
{
    clearLayout(m_body);
    m_generateAll->setVisible(false);
    QWidget *page = m_body->parentWidget();
    if (m_due->hasError()) {
        m_body->addWidget(asyncErrorView(m_due->errorText(), page));
        return;
    }
    if (!m_due->value()) {
        m_body->addWidget(asyncLoadingView(page));
        return;
    }
    const std::vector<RecurringDue> &due = *m_due->value();
    if (due.empty()) {
        m_body->addStretch();
        auto *icon = new QLabel(page);
        icon->setPixmap(appIcon(QStringLiteral("check"), appThemeOf(palette()).scheme.primary)
                            .pixmap(QSize(40, 40)));
        m_body->addWidget(icon, 0, Qt::AlignHCenter);
        m_body->addWidget(makeLabel(QStringLiteral("No recurring invoices due."),
                                    TextSlot::TitleMedium, page, QStringLiteral("queueEmpty")),
                          0, Qt::AlignHCenter);
        m_body->addStretch();
        return;
    }
    const QString label = QStringLiteral("Generate all (%1)").arg(due.size());
    m_generateAll->setText(isCompactWindow(this) ? QString() : label);
    m_generateAll->setToolTip(label);
    m_generateAll->setVisible(true);
    int index = 0;
    for (const RecurringDue &entry : due) {
        auto *card = new QFrame(page);
        card->setObjectName(QStringLiteral("dueCard%1").arg(index));
        card->setProperty("card", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        auto *text = new QVBoxLayout;
        text->addWidget(makeLabel(entry.templ.name, TextSlot::TitleSmall, card,
                                  QStringLiteral("dueName%1").arg(index)));
        text->addWidget(makeMutedLabel(dueText(entry.templ.nextDueUtcMillis, entry.missedCount),
                                       TextSlot::BodySmall, card,
                                       QStringLiteral("dueWhen%1").arg(index)));
        row->addLayout(text, 1);
        QPushButton *create = makeButton(QStringLiteral("Create Invoice"), ButtonVariant::Filled,
                                         card, QStringLiteral("dueCreate%1").arg(index));
        QPushButton *skipButton = makeButton(QStringLiteral("Skip"), ButtonVariant::Plain, card,
                                             QStringLiteral("dueSkip%1").arg(index));
        connect(create, &QPushButton::clicked, this, [this, entry] { createInvoice(entry); });
        connect(skipButton, &QPushButton::clicked, this, [this, entry] { skip(entry); });
        row->addWidget(skipButton);
        row->addWidget(create);
        m_body->addWidget(card);
        ++index;
    }
    m_body->addStretch();
}

QCoro::Task<> RecurringQueueScreen::createInvoice(RecurringDue due)
{
    if (m_busy)
        co_return;
    QPointer<RecurringQueueScreen> self(this);
    const ConfirmPrompt question{createInvoiceQuestion(due.templ.name),
                                 QStringLiteral("A real invoice will be created with a fresh "
                                                "invoice number and this template's lines, party "
                                                "and tax mode."),
                                 QStringLiteral("Cancel"), QStringLiteral("Create")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    m_busy = true;
    const auto created =
        co_await outcomeOf(m_container.read(recurringRepositoryProvider)
                               .createInvoiceFromTemplate(nowUtcMillis(), due.templ.id));
    if (!self)
        co_return;
    m_busy = false;
    try {
        const Invoice &invoice = created.get();
        refreshDue();
        showSnack(this,
                  QStringLiteral("Created invoice ") + invoice.invoiceNumber + QLatin1Char('.'));
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringQueueScreen::skip(RecurringDue due)
{
    if (m_busy)
        co_return;
    QPointer<RecurringQueueScreen> self(this);
    m_busy = true;
    const auto skipped =
        co_await outcomeOf(m_container.read(recurringRepositoryProvider)
                               .skipTemplateOccurrence(due.templ.id, nowUtcMillis()));
    if (!self)
        co_return;
    m_busy = false;
    refreshDue();
    if (skipped.error)
        showFailureSnack(this, QStringLiteral("Error: "));
}

QCoro::Task<> RecurringQueueScreen::generateAll()
{
    if (m_busy || !m_due->value() || m_due->value()->empty())
        co_return;
    QPointer<RecurringQueueScreen> self(this);
    const std::vector<RecurringDue> due = *m_due->value();
    QString text = QStringLiteral("A real invoice will be created for each of these, each with a "
                                  "fresh invoice number:");
    for (const RecurringDue &entry : due)
        text += QStringLiteral("\n• ") + entry.templ.name + QStringLiteral("  (due ") +
                formatIstDate(entry.templ.nextDueUtcMillis) + QLatin1Char(')');
    const ConfirmPrompt question{generateAllTitle(qsizetype(due.size())), text,
                                 QStringLiteral("Cancel"), QStringLiteral("Generate")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    m_busy = true;
    int created = 0;
    std::optional<QString> failure;
    for (const RecurringDue &entry : due) {
        const auto made =
            co_await outcomeOf(m_container.read(recurringRepositoryProvider)
                                   .createInvoiceFromTemplate(nowUtcMillis(), entry.templ.id));
        if (!self)
            co_return;
        if (made.error) {
            failure = failureMessage(made.error);
            break;
        }
        ++created;
    }
    m_busy = false;
    refreshDue();
    showSnack(this, generateAllOutcome(created, failure));
}

} // namespace tarsin

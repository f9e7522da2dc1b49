#include "money/ui/cheque_register_screen.h"

#include "money/cheque_register_view.h"
#include "money/money_providers.h"
#include "money/ui/cheque_deposit_dialog.h"
#include "money/ui/cheque_tile.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

namespace {

QWidget *sectionHeader(const QString &title, const QString &subtitle, const QString &name,
                       QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(name);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(makeLabel(title, TextSlot::TitleMedium, header));
    layout->addWidget(
        makeMutedLabel(subtitle, TextSlot::BodySmall, header, name + QStringLiteral("Subtitle")));
    return header;
}

QWidget *emptyCard(const QString &text, const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(makeMutedLabel(text, TextSlot::BodyMedium, card));
    return card;
}

} // namespace

ChequeRegisterScreen::ChequeRegisterScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("chequeRegisterScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    m_content = new QVBoxLayout(page);
    m_content->setContentsMargins(pagePadding(this));
    m_content->setSpacing(8);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    m_register = new ProviderWatch<std::vector<ChequeRegisterEntry>>(m_container,
                                                                     chequeRegisterProvider, this);
    connect(m_register, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

ChequeRegisterScreen::~ChequeRegisterScreen() = default;

void ChequeRegisterScreen::render()
{
    clearLayout(m_content);
    QWidget *page = m_content->parentWidget();
    const auto &live = *m_register;
    if (live.hasError()) {
        m_content->addWidget(asyncErrorView(live.errorText(), page));
        return;
    }
    if (!live.value()) {
        m_content->addWidget(asyncLoadingView(page));
        return;
    }
    m_content->addWidget(makeLabel(QStringLiteral("Cheques"), TextSlot::HeadlineMedium, page,
                                   QStringLiteral("chequesTitle")));
    m_content->addSpacing(8);
    const auto sections = chequeRegisterView::split(*live.value());
    const auto addTiles = [&](const std::vector<ChequeRegisterEntry> &entries) {
        for (const ChequeRegisterEntry &entry : entries) {
            auto *tile = new ChequeTile(m_container, entry, page);
            connect(tile, &ChequeTile::menuSelected, this,
                    [this, entry](const QString &value) { onChequeMenuSelected(entry, value); });
            m_content->addWidget(tile);
        }
    };
    m_content->addWidget(sectionHeader(QStringLiteral("Open"),
                                       chequeRegisterView::openSubtitle(sections.open),
                                       QStringLiteral("openCheques"), page));
    if (sections.open.empty())
        m_content->addWidget(emptyCard(QStringLiteral("Uncleared cheques will appear here."),
                                       QStringLiteral("openChequesEmpty"), page));
    addTiles(sections.open);
    m_content->addSpacing(24);
    m_content->addWidget(sectionHeader(QStringLiteral("Closed"),
                                       chequeRegisterView::closedSubtitle(sections.closed),
                                       QStringLiteral("closedCheques"), page));
    if (sections.closed.empty())
        m_content->addWidget(
            emptyCard(QStringLiteral("Cleared and bounced cheques will appear here."),
                      QStringLiteral("closedChequesEmpty"), page));
    addTiles(sections.closed);
    m_content->addStretch();
}

void ChequeRegisterScreen::onChequeMenuSelected(const ChequeRegisterEntry &entry,
                                                const QString &value)
{
    if (value == QLatin1StringView("clear"))
        clearChequeWithDeposit(entry);
    else if (value == QLatin1StringView("bounce"))
        bounceChequeWithConfirm(entry);
}

QCoro::Task<> ChequeRegisterScreen::bounceChequeWithConfirm(ChequeRegisterEntry entry)
{
    QPointer<ChequeRegisterScreen> self(this);
    const ConfirmPrompt question{QStringLiteral("Mark this cheque bounced?"),
                                 chequeRegisterView::bounceConfirmText(entry),
                                 QStringLiteral("Cancel"), QStringLiteral("Mark bounced")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    const auto bounced = co_await outcomeOf(
        m_container.read(paymentRepositoryProvider).markChequeBounced(entry.paymentId));
    if (!self)
        co_return;
    try {
        showSnack(this, bounced.get() ? chequeRegisterView::bouncedText()
                                      : chequeRegisterView::unchangedText());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not bounce: "));
    }
}

QCoro::Task<> ChequeRegisterScreen::clearChequeWithDeposit(ChequeRegisterEntry entry)
{
    QPointer<ChequeRegisterScreen> self(this);
    PaymentRepository &repository = m_container.read(paymentRepositoryProvider);
    const auto loaded = co_await outcomeOf(repository.getMoneyAccounts());
    if (!self)
        co_return;
    std::vector<MoneyAccount> accounts;
    try {
        accounts = loaded.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not clear: "));
        co_return;
    }
    if (accounts.empty())
        co_return;
    const auto chosen = co_await showChequeDepositDialog(this, entry, std::move(accounts));
    if (!self || !chosen)
        co_return;
    const auto cleared = co_await outcomeOf(
        m_container.read(paymentRepositoryProvider).markChequeCleared(entry.paymentId, *chosen));
    if (!self)
        co_return;
    try {
        showSnack(this, cleared.get() ? chequeRegisterView::clearedText(entry.amount)
                                      : chequeRegisterView::unchangedText());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not clear: "));
    }
}

} // namespace tarsin

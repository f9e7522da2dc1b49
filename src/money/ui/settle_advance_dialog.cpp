/*
 * Lets the user spread what is left of one advance payment over the party's open invoices. The
 * form starts with a busy indicator, and load() swaps it for a summary strip and one amount field
 * per invoice. Every edit runs refresh(), which checks all the fields through check() and decides
 * the strip's text and whether Settle is enabled. save() runs the same check again, records the
 * allocations and closes the dialog with true. m_loaded and m_busy gate the buttons, and both
 * coroutines test that the form still exists before they touch it after a wait.
 */
#include "money/ui/settle_advance_dialog.h"

#include "money/money_providers.h"
#include "money/settlement_form.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace tarsin {

namespace {

// The dialog's state and controls; it lives as long as the dialog.
class SettleForm final : public QWidget
{
public:
    SettleForm(ProviderContainer &container, Party party, PartyAdvancePayment advance,
               AppDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_party(std::move(party))
        , m_advance(advance)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("settleAdvanceForm"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(12);
        m_layout->addWidget(new BusyIndicator(36, this), 0, Qt::AlignCenter);
        m_actions =
            addCancelConfirmActions(dialog, QStringLiteral("settleCancel"),
                                    QStringLiteral("Settle"), QStringLiteral("settleConfirm"));
        // No keyboard shortcut: Enter in an amount must not settle half-typed allocations.
        m_actions.confirm->setAutoDefault(false);
        m_actions.confirm->setDefault(false);
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        // Runs before load() so that Settle is disabled from the start, while m_loaded is still
        // false.
        refresh();
        // The task is not awaited: the coroutine starts here and carries on by itself after the
        // constructor has returned.
        load();
    }

private:
    QCoro::Task<> load()
    {
        // The dialog can be closed while the query runs, which destroys the form. No member may be
        // used after the co_await until this pointer has been tested.
        QPointer<SettleForm> self(this);
        const auto loaded = co_await featureUi::outcomeOf(
            m_container.read(paymentRepositoryProvider)
                .getOpenInvoicesForSettlement(m_party.id, m_advance.direction));
        if (!self)
            co_return;
        if (!loaded.error)
            m_invoices = *loaded.value;
        // Gives the starting text of each field by index, so texts[i] belongs to m_invoices[i].
        const std::vector<QString> texts =
            prefillSettlementTexts(m_advance.unallocatedPaise(), m_invoices);
        // Takes the busy indicator out, so the same layout can hold the loaded content.
        clearLayout(m_layout);
        m_loaded = true;
        // With nothing to settle no strip is built, so m_leftLabel stays null and refresh() leaves
        // that part out.
        if (m_invoices.empty()) {
            m_layout->addWidget(makeLabel(QStringLiteral("No open invoices to settle."),
                                          TextSlot::BodyMedium, this,
                                          QStringLiteral("settleEmpty")));
            refresh();
            co_return;
        }
        auto *strip = new QFrame(this);
        strip->setProperty("card", true);
        auto *stripRow = new QHBoxLayout(strip);
        m_leftLabel = makeMutedLabel(QString(), TextSlot::BodyMedium, strip,
                                     QStringLiteral("settleLeftLabel"));
        m_leftAmount =
            makeLabel(QString(), TextSlot::TitleMedium, strip, QStringLiteral("settleLeftAmount"));
        QFont bold = m_leftAmount->font();
        bold.setWeight(QFont::Bold);
        m_leftAmount->setFont(bold);
        stripRow->addWidget(m_leftLabel);
        stripRow->addStretch();
        stripRow->addWidget(m_leftAmount);
        m_layout->addWidget(strip);

        auto *rows = new QWidget(this);
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < m_invoices.size(); ++i) {
            const OpenInvoiceForSettlement &invoice = m_invoices[i];
            auto *row = new QWidget(rows);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 4, 0, 4);
            auto *names = new QVBoxLayout;
            names->addWidget(makeLabel(invoice.invoiceNumber, TextSlot::BodyLarge, row));
            // Only the displayed figure is held at zero. m_invoices keeps the real outstanding
            // amount, and that is what checkSettlement gets.
            names->addWidget(makeMutedLabel(
                QStringLiteral("Outstanding ") +
                    formatMoney(std::max<std::int64_t>(invoice.outstandingPaise(), 0)),
                TextSlot::BodySmall, row));
            rowLayout->addLayout(names, 1);
            rowLayout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, row));
            auto *amount = new QLineEdit(texts[i], row);
            amount->setObjectName(QStringLiteral("settleAmount_%1").arg(invoice.invoiceId));
            amount->setAlignment(Qt::AlignRight);
            amount->setFixedWidth(120);
            amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            amount->setAccessibleName(invoice.invoiceNumber);
            // Connected after the prefilled text is in place, so refresh() does not run while
            // m_amounts covers only some of the invoices. The call after the loop does the first
            // full check.
            connect(amount, &QLineEdit::textChanged, this, [this] { refresh(); });
            // Must stay in the order of m_invoices, because check() passes the texts on by
            // position.
            m_amounts.push_back(amount);
            rowLayout->addWidget(amount);
            rowsLayout->addWidget(row);
        }
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(rows);
        // A long list scrolls inside this height instead of stretching the dialog.
        scroll->setMaximumHeight(340);
        m_layout->addWidget(scroll);
        refresh();
        if (!m_amounts.empty())
            m_amounts.front()->setFocus();
    }

    // Reads the fields afresh on each call, so the strip, the button and save() judge the same
    // input. Before loading ends there are neither invoices nor texts.
    SettlementCheck check() const
    {
        std::vector<QString> texts;
        for (const QLineEdit *amount : m_amounts)
            texts.push_back(amount->text());
        return checkSettlement(m_advance.unallocatedPaise(), m_invoices, texts);
    }

    // Can be called at any time after m_actions is set: it derives the whole visible state from
    // the fields and the two flags.
    void refresh()
    {
        const SettlementCheck current = check();
        if (m_leftLabel) {
            const bool over = current.leftPaise < 0;
            m_leftLabel->setText(over ? QStringLiteral("Over by")
                                      : QStringLiteral("Left to allocate"));
            // The sign moves into the label: a leftPaise of -2500 reads "Over by" with the amount
            // of 2500 paise, and 2500 reads "Left to allocate".
            m_leftAmount->setText(formatMoney(over ? -current.leftPaise : current.leftPaise));
            m_leftAmount->setProperty("role", over ? QStringLiteral("error") : QString());
            // A stylesheet does not pick up a changed dynamic property by itself, so the label is
            // polished again to gain or lose the error look.
            repolish(m_leftAmount);
        }
        setButtonBusy(m_actions.confirm, m_busy, QStringLiteral("Settle"));
        // Comes after setButtonBusy so that this condition has the last word on whether Settle can
        // be pressed.
        m_actions.confirm->setEnabled(!m_busy && m_loaded && current.isValid);
        m_actions.cancel->setEnabled(!m_busy);
    }

    QCoro::Task<> save()
    {
        // Lives in the coroutine's frame, so the allocations stay as checked until the repository
        // call ends, whatever happens to the fields.
        const SettlementCheck current = check();
        if (m_busy || !current.isValid)
            co_return;
        // Set before the wait, so a second click returns at the test above and both buttons are
        // disabled meanwhile.
        m_busy = true;
        refresh();
        QPointer<SettleForm> self(this);
        const auto settled = co_await featureUi::outcomeOf(
            m_container.read(paymentRepositoryProvider)
                .settleAdvance(m_advance.paymentId, current.allocations));
        // If the form has gone, the outcome is dropped, since there is no dialog left to close and
        // nowhere to show a failure.
        if (!self)
            co_return;
        try {
            // Throws the stored error if settling failed. The form then becomes usable again with
            // the typed amounts intact, so the user can retry.
            settled.get();
            m_dialog->finishWith(true);
        } catch (...) {
            m_busy = false;
            refresh();
            featureUi::showFailureSnack(this, QStringLiteral("Could not settle: "));
        }
    }

    // Held by reference, so the container must outlive the form.
    ProviderContainer &m_container;
    Party m_party;
    PartyAdvancePayment m_advance;
    AppDialog *m_dialog;
    CancelConfirmActions m_actions;
    QVBoxLayout *m_layout = nullptr;
    std::vector<OpenInvoiceForSettlement> m_invoices;
    // Parallel to m_invoices. The row widgets own the fields.
    std::vector<QLineEdit *> m_amounts;
    // Null until load() has built the strip; refresh() tests this pointer on behalf of
    // m_leftAmount too.
    QLabel *m_leftLabel = nullptr;
    QLabel *m_leftAmount = nullptr;
    bool m_loaded = false;
    bool m_busy = false;
};

} // namespace

// The party and the advance are taken by value because the coroutine outlives the call that starts
// it. The container is a reference and has to last until the dialog closes.
QCoro::Task<std::optional<bool>> showSettleAdvanceDialog(QWidget *context,
                                                         ProviderContainer &container, Party party,
                                                         PartyAdvancePayment advance)
{
    const QString title = QStringLiteral("Settle advance · ") + party.name;
    // Capturing by reference works because the captured parameters live in this coroutine's frame,
    // which waits on showFormDialog below.
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new SettleForm(container, party, advance, dialog);
    };
    if (!co_await showFormDialog(context, title, "settleAdvanceDialog", form))
        co_return std::nullopt;
    co_return true;
}

} // namespace tarsin

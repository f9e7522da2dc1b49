/*
 * Shows the saved figures of one year in a dialog and lets a closed year be reopened. The
 * constructor builds the page from its copy of the closure; the buttons belong to the AppDialog,
 * whose finishWith supplies the answer the show function waits for. reopen() first asks for
 * confirmation, then calls the service with the buttons disabled. Success invalidates the two year
 * providers and finishes with true, while a failure stays on the page as an error line. The typed
 * confirmation is a second dialog opened from this one.
 */
#include "yearend/ui/fy_closure_detail_dialog.h"

#include "passcode/passcode_providers.h"
#include "passcode/ui/passcode_guard_ui.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/ui_helpers.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/fy_closure_service.h"
#include "yearend/ui/fy_closing_summary_view.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

QLabel *wrappedFyClosureDetailDialog(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

bool isClosedRow(const FyClosure &closure)
{
    return closure.status == QLatin1StringView("closed");
}

} // namespace

// The body below reads m_closure, because closure has been moved from. dialog is used unchecked
// and must not be null.
FyClosureDetailDialog::FyClosureDetailDialog(ProviderContainer &container, FyClosure closure,
                                             AppDialog *dialog)
    : QWidget(dialog)
    , m_container(container)
    , m_closure(std::move(closure))
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("fyClosureDetailDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    // A year that is not closed but has no reopening time gets no banner.
    if (!isClosedRow(m_closure) && m_closure.reopenedAt) {
        auto *banner = new QFrame(this);
        banner->setObjectName(QStringLiteral("fyReopenedBanner"));
        banner->setStyleSheet(
            QStringLiteral("#fyReopenedBanner { border: 1px solid %1; border-radius: 8px; }")
                .arg(cssColor(scheme.outline)));
        auto *bannerLayout = new QVBoxLayout(banner);
        bannerLayout->addWidget(wrappedFyClosureDetailDialog(makeLabel(
            QStringLiteral("Reopened on ") + formatIstDate(*m_closure.reopenedAt) +
                QStringLiteral(" \u2014 this summary shows values at the time the year was "
                               "closed."),
            TextSlot::BodyMedium, banner, QStringLiteral("fyReopenedText"))));
        layout->addWidget(banner);
    }
    QString closedOn = QStringLiteral("Closed on ") + formatIstDate(m_closure.closedAt);
    if (m_closure.closedBy && !m_closure.closedBy->isEmpty())
        closedOn += QStringLiteral(" \u00b7 ") + *m_closure.closedBy;
    layout->addWidget(
        makeLabel(closedOn, TextSlot::BodyMedium, this, QStringLiteral("fyClosedOnText")));
    layout->addWidget(makeLabel(QStringLiteral("Covers ") + fyPeriodText(m_closure.fyLabel),
                                TextSlot::BodyMedium, this));
    layout->addSpacing(8);
    // A snapshot that cannot be parsed costs only the figures; the dates and the buttons are still
    // there.
    if (const auto snapshot = FyClosingSnapshot::fromJson(m_closure.snapshotJson)) {
        layout->addWidget(new FyClosingSummaryView(*snapshot, this));
    } else {
        layout->addWidget(
            makeErrorLabel(QStringLiteral("The saved summary for this year could not be read."),
                           this, QStringLiteral("fySummaryUnreadable")));
    }
    // Made in advance and hidden, for reopen() to fill when the service fails.
    m_error = makeErrorLabel(QString(), this, QStringLiteral("fyReopenError"));
    m_error->hide();
    layout->addWidget(m_error);
    if (isClosedRow(m_closure)) {
        layout->addWidget(wrappedFyClosureDetailDialog(makeMutedLabel(
            QStringLiteral("Reopening unlocks this period on every device of this shop. Anything "
                           "you change afterwards will not be reflected in the summary above."),
            TextSlot::BodySmall, this)));
    }

    m_close = dialog->addAction(QStringLiteral("Close"), ButtonVariant::Plain,
                                QStringLiteral("fyDetailClose"));
    connect(m_close, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(false); });
    // m_reopen stays null for a year that is not closed, which is why setBusy() tests it.
    if (isClosedRow(m_closure)) {
        m_reopen = dialog->addAction(QStringLiteral("Reopen year"), ButtonVariant::Tonal,
                                     QStringLiteral("fyReopenButton"));
        connect(m_reopen, &QPushButton::clicked, this, [this] { reopen(); });
        // Waits for the passcode state, which decides how the reopening is confirmed.
        const auto &state = m_container.read(passcodeControllerProvider).state();
        // Captures a reference to the passcode state, which must therefore outlive the button. The
        // button is enabled when the state has loaded and no reopening is running; the direct call
        // below sets it for the present state.
        const auto follow = [this, &state] { m_reopen->setEnabled(!m_busy && state.value()); };
        connect(&state, &LiveValueBase::changed, m_reopen, follow);
        follow();
    }
}

void FyClosureDetailDialog::setBusy(bool busy)
{
    // Stored as well as applied, so a passcode change during the reopening cannot enable the
    // button again through follow.
    m_busy = busy;
    m_close->setEnabled(!busy);
    if (m_reopen)
        m_reopen->setEnabled(!busy);
}

QCoro::Task<> FyClosureDetailDialog::reopen()
{
    // The page can be destroyed during the waits below, so the label and the container are held in
    // locals and self is tested before members are used again.
    QPointer<FyClosureDetailDialog> self(this);
    const QString label = m_closure.fyLabel;
    ProviderContainer *container = &m_container;
    const bool hasPasscode = container->read(passcodeControllerProvider).current().hasPasscode;
    bool confirmed = false;
    if (hasPasscode) {
        auto ask = confirmWithPasscode(this, *container, PasscodeGuardScope::WheneverSet);
        confirmed = co_await ask;
    } else {
        auto ask = showReopenFinancialYearDialog(this, label);
        confirmed = co_await ask;
    }
    if (!confirmed || !self)
        co_return;
    setBusy(true);
    m_error->hide();
    // The outcome is carried out of the try block in locals, so the test of self comes before
    // widgets are touched, on success and failure alike.
    QString failure;
    bool reopened = false;
    try {
        auto task = container->read(fyClosureServiceProvider).reopenFinancialYear(label);
        co_await task;
        reopened = true;
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    if (!self)
        co_return;
    // The providers are invalidated before the dialog finishes, so whoever waits for the answer
    // finds that already done. Returns straight after finishing, since that may lead to the
    // destruction of this page.
    if (reopened) {
        container->invalidate(fyClosuresProvider);
        container->invalidate(nextClosableFyLabelProvider);
        m_dialog->finishWith(true);
        co_return;
    }
    // The page stays open, so the user can read the message and try again.
    setBusy(false);
    m_error->setText(failure);
    m_error->show();
}

QCoro::Task<bool> showFyClosureDetailDialog(QWidget *parent, ProviderContainer &container,
                                            FyClosure closure)
{
    // The lambda captures by reference; closure is a by-value parameter, so it is kept in the
    // coroutine frame for the length of the wait.
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("FY ") + closure.fyLabel, window, 620);
        dialog->setContent(new FyClosureDetailDialog(container, closure, dialog), true);
        return dialog;
    });
    co_return answer && answer->toBool();
}

QCoro::Task<bool> showReopenFinancialYearDialog(QWidget *parent, QString label)
{
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog =
            new AppDialog(QStringLiteral("Reopen ") + label + QStringLiteral("?"), window);
        auto *body = new QWidget(dialog);
        body->setObjectName(QStringLiteral("reopenFinancialYearDialog"));
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(wrappedFyClosureDetailDialog(makeLabel(
            QStringLiteral("Reopening unlocks ") + fyPeriodText(label) +
                QStringLiteral(" so records in that period can be changed again. The summary "
                               "stays as it was at close time \u2014 it will not update."),
            TextSlot::BodyMedium, body)));
        layout->addSpacing(8);
        layout->addWidget(makeLabel(QStringLiteral("Type ") + label + QStringLiteral(" to confirm"),
                                    TextSlot::LabelLarge, body));
        auto *field = new QLineEdit(body);
        field->setObjectName(QStringLiteral("fyReopenConfirmField"));
        field->setPlaceholderText(label);
        layout->addWidget(field);
        dialog->setContent(body);
        QPushButton *confirm =
            addCancelConfirmActions(dialog, QStringLiteral("fyReopenCancel"),
                                    QStringLiteral("Reopen"), QStringLiteral("fyReopenConfirm"))
                .confirm;
        // Spaces around the typed text are forgiven, but the rest must equal the label exactly,
        // case included. The label and the field pointer are captured by value because the
        // connections outlive this block.
        const auto matches = [field, label] { return field->text().trimmed() == label; };
        confirm->setEnabled(false);
        QObject::connect(field, &QLineEdit::textChanged, confirm,
                         [confirm, matches] { confirm->setEnabled(matches()); });
        // Tests the text again at the click, so the answer rests on the field and not on the
        // button's state.
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, matches] {
            if (matches())
                dialog->finishWith(true);
        });
        return dialog;
    });
    co_return answer && answer->toBool();
}

} // namespace tarsin

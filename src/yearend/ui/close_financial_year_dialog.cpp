/*
 * Leads the user through closing a financial year: a summary of its figures, a page where the
 * label must be typed, a busy page and a result page. The constructor builds the pages and buttons
 * once, and setStep then decides which of them show. runClose is a coroutine started from the
 * confirm page; it waits for FyClosureService and ends on the result page, or back on the confirm
 * page with the error. showCloseFinancialYearDialog opens all this in an AppDialog and reports
 * whether it was finished with true.
 */
#include "yearend/ui/close_financial_year_dialog.h"

#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/ui/fy_closing_summary_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Hands the label back so that the call can be wrapped around makeLabel inside an addWidget.
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace

CloseFinancialYearDialog::CloseFinancialYearDialog(ProviderContainer &container, QString label,
                                                   AppDialog *dialog)
    : QWidget(dialog)
    , m_container(container)
    , m_label(std::move(label))
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("closeFinancialYearDialog"));
    m_pages = new QStackedLayout(this);
    // Pages must be added in the order of the FyCloseStep values, since setStep casts the step to
    // a page index: preview, confirm, running, done.
    m_pages->addWidget(buildPreview());
    // The confirm page's text handler uses m_close, which is created further down. That works
    // because the handler runs only when the text changes, and nothing changes it during
    // construction.
    m_pages->addWidget(buildConfirm());

    auto *running = new QWidget(this);
    auto *runningLayout = new QVBoxLayout(running);
    runningLayout->addWidget(new BusyIndicator(36, running), 0, Qt::AlignHCenter);
    m_progress =
        makeLabel(QString(), TextSlot::BodyMedium, running, QStringLiteral("fyCloseProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    runningLayout->addWidget(m_progress);
    m_pages->addWidget(running);
    // Stays empty until runClose fills it. The layout has to be a QVBoxLayout, because runClose
    // casts it to one.
    m_donePage = new QWidget(this);
    new QVBoxLayout(m_donePage);
    m_pages->addWidget(m_donePage);

    m_cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                 QStringLiteral("fyCloseCancel"));
    m_back = dialog->addAction(QStringLiteral("Back"), ButtonVariant::Plain,
                               QStringLiteral("fyCloseBack"));
    m_continue = dialog->addAction(QStringLiteral("Continue"), ButtonVariant::Filled,
                                   QStringLiteral("fyCloseContinue"));
    m_close = dialog->addAction(QStringLiteral("Close ") + m_label, ButtonVariant::Filled,
                                QStringLiteral("fyCloseConfirm"));
    m_done = dialog->addAction(QStringLiteral("Done"), ButtonVariant::Filled,
                               QStringLiteral("fyCloseDone"));
    connect(m_cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(false); });
    connect(m_continue, &QPushButton::clicked, this, [this] { setStep(FyCloseStep::confirm); });
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(FyCloseStep::preview); });
    // The label is compared again on the click, so the close does not rest on the button's enabled
    // state alone. The returned task is dropped on purpose: a QCoro task starts at once and runs
    // on without its owner.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_confirmField->text().trimmed() == m_label)
            runClose();
    });
    connect(m_done, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(true); });
    // Comes last because setStep touches all the pages, the buttons and the confirm field.
    setStep(FyCloseStep::preview);
}

QWidget *CloseFinancialYearDialog::buildPreview()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The watch belongs to the page, as do the content widget and the connection below, so they
    // all go together.
    auto *watch =
        new ProviderWatch<FyClosingSnapshot>(m_container, fyClosurePreviewProvider(m_label), page);
    auto *content = new QWidget(page);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    const auto render = [this, watch, content, contentLayout] {
        // Each change rebuilds the content from nothing; without the clearing, the loading view
        // would stay above the summary.
        clearLayout(contentLayout);
        // The error is tested first, so a failed read shows its message whether or not the watch
        // also has a value.
        if (watch->hasError()) {
            contentLayout->addWidget(wrapped(
                makeLabel(QStringLiteral("Could not build the summary: ") + watch->errorText(),
                          TextSlot::BodyMedium, content, QStringLiteral("fyClosePreviewError"))));
        } else if (const FyClosingSnapshot *snapshot = watch->value()) {
            contentLayout->addWidget(wrapped(makeLabel(
                QStringLiteral("This is where ") + m_label + QStringLiteral(" (") +
                    fyPeriodText(m_label) +
                    QStringLiteral(") finished. These figures will be saved with the closure."),
                TextSlot::BodyMedium, content, QStringLiteral("fyClosePreviewText"))));
            contentLayout->addSpacing(12);
            contentLayout->addWidget(new FyClosingSummaryView(*snapshot, content));
        } else {
            contentLayout->addWidget(asyncLoadingView(content));
        }
    };
    connect(watch, &ProviderWatchBase::changed, page, render);
    // The signal tells only of later changes, so the present state, loading or ready, is drawn
    // once here.
    render();
    return page;
}

QWidget *CloseFinancialYearDialog::buildConfirm()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(wrapped(makeLabel(
        QStringLiteral("Everything dated ") + fyPeriodText(m_label) +
            QStringLiteral(" will be locked. You will not be able to add, edit or delete "
                           "invoices, payments, expenses, documents, stock adjustments or cash "
                           "entries in that period until you reopen the year."),
        TextSlot::BodyMedium, page, QStringLiteral("fyCloseConfirmText"))));
    layout->addWidget(wrapped(makeMutedLabel(
        QStringLiteral("A full backup is taken automatically just before the year is closed."),
        TextSlot::BodySmall, page)));
    layout->addSpacing(8);
    layout->addWidget(makeLabel(QStringLiteral("Type ") + m_label + QStringLiteral(" to confirm"),
                                TextSlot::LabelLarge, page));
    m_confirmField = new QLineEdit(page);
    m_confirmField->setObjectName(QStringLiteral("fyCloseConfirmField"));
    m_confirmField->setPlaceholderText(m_label);
    m_confirmField->setAccessibleName(QStringLiteral("Type ") + m_label +
                                      QStringLiteral(" to confirm"));
    layout->addWidget(m_confirmField);
    m_error = makeErrorLabel(QString(), page, QStringLiteral("fyCloseError"));
    // Hidden until a close fails; it sits on the confirm page because runClose returns there after
    // a failure.
    m_error->hide();
    layout->addWidget(m_error);
    // Spaces around the typed label are ignored; everything else, including case, must match.
    connect(m_confirmField, &QLineEdit::textChanged, this,
            [this] { m_close->setEnabled(m_confirmField->text().trimmed() == m_label); });
    return page;
}

void CloseFinancialYearDialog::setStep(FyCloseStep step)
{
    m_step = step;
    m_pages->setCurrentIndex(static_cast<int>(step));
    // Each button belongs to one step and none to the running step, so while the close is under
    // way the dialog offers no button to cancel, go back or start a second close.
    m_cancel->setVisible(step == FyCloseStep::preview);
    m_continue->setVisible(step == FyCloseStep::preview);
    m_back->setVisible(step == FyCloseStep::confirm);
    m_close->setVisible(step == FyCloseStep::confirm);
    // The field keeps its text when the user goes back or a close fails, so the button's state is
    // worked out afresh on each step.
    m_close->setEnabled(m_confirmField->text().trimmed() == m_label);
    m_done->setVisible(step == FyCloseStep::done);
    // Enter presses the step's own button: in the confirm field it closes the year (once the
    // label is typed).
    m_dialog->setDefaultAction(step == FyCloseStep::preview   ? m_continue
                               : step == FyCloseStep::confirm ? m_close
                                                              : m_done);
    // Only the shown page counts for the height, so the short confirm page is not left at the
    // foot of the long summary's room.
    for (int i = 0; i < m_pages->count(); ++i) {
        // QStackedLayout sizes itself by the largest of its pages, but a page whose policy is
        // Ignored counts as zero in that direction.
        if (QWidget *page = m_pages->widget(i))
            page->setSizePolicy(QSizePolicy::Preferred, i == m_pages->currentIndex()
                                                            ? QSizePolicy::Preferred
                                                            : QSizePolicy::Ignored);
    }
    if (step == FyCloseStep::confirm) {
        m_confirmField->setFocus();
        // The zero timer puts the scrolling off until control is back in the event loop, after
        // this step change has finished. With the field as its context, the call is dropped if the
        // field is destroyed first.
        QTimer::singleShot(0, m_confirmField, [field = m_confirmField] {
            // Climbs to the nearest enclosing scroll area; if there is none, nothing is scrolled.
            for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    scroll->ensureWidgetVisible(field);
                    break;
                }
            }
        });
    }
}

QCoro::Task<> CloseFinancialYearDialog::runClose()
{
    // The dialog can be destroyed while the close is awaited, so after the co_await no member may
    // be touched until this pointer has been checked.
    QPointer<CloseFinancialYearDialog> self(this);
    m_error->hide();
    m_progress->setText(QStringLiteral("Backing up your data\u2026"));
    setStep(FyCloseStep::running);
    FyClosureService &service = m_container.read(fyClosureServiceProvider);
    // Kept as a local because the invalidation below runs before that check, when m_container may
    // already be gone with the dialog. The container itself has to outlive the close.
    ProviderContainer *container = &m_container;
    std::optional<FinancialYearCloseResult> result;
    QString failure;
    try {
        auto close = service.closeFinancialYear(m_label);
        result = co_await close;
    } catch (const std::exception &e) {
        // Only the text is kept here; what is shown is decided below, after the check that the
        // dialog still exists.
        failure = failureMessage(e);
    }
    // Done before the dialog is checked, so the screens learn of a closed year even if the dialog
    // went away meanwhile.
    if (result) {
        container->invalidate(fyClosuresProvider);
        container->invalidate(nextClosableFyLabelProvider);
    }
    if (!self)
        co_return;
    // The typed label is still in the field, so the user can try again at once; the next attempt
    // hides this message first.
    if (!result) {
        m_error->setText(failure);
        m_error->show();
        setStep(FyCloseStep::confirm);
        co_return;
    }
    m_result = std::move(result);
    // The page is filled only once, since the done step has no button that leads back to another
    // close.
    auto *layout = static_cast<QVBoxLayout *>(m_donePage->layout());
    auto *lock = new QLabel(m_donePage);
    lock->setPixmap(
        appIcon(QStringLiteral("lock"), appThemeOf(palette()).scheme.primary).pixmap(48, 48));
    layout->addWidget(lock, 0, Qt::AlignHCenter);
    QLabel *done = wrapped(
        makeLabel(QStringLiteral("FY ") + m_label + QStringLiteral(" closed. Records dated ") +
                      fyPeriodText(m_label) + QStringLiteral(" are now locked."),
                  TextSlot::TitleSmall, m_donePage, QStringLiteral("fyCloseDoneText")));
    done->setAlignment(Qt::AlignCenter);
    layout->addWidget(done);
    QLabel *saved = wrapped(
        makeMutedLabel(QStringLiteral("Backup saved as ") + m_result->backupFileName,
                       TextSlot::BodySmall, m_donePage, QStringLiteral("fyCloseBackupName")));
    saved->setAlignment(Qt::AlignCenter);
    layout->addWidget(saved);
    layout->addSpacing(12);
    // Shows the snapshot returned by the close and not the preview's, which was worked out
    // earlier.
    layout->addWidget(new FyClosingSummaryView(m_result->snapshot, m_donePage));
    setStep(FyCloseStep::done);
}

QCoro::Task<bool> showCloseFinancialYearDialog(QWidget *parent, ProviderContainer &container,
                                               QString label)
{
    // The lambda may capture by reference because this coroutine's frame, which holds label, lives
    // until the dialog has answered.
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Close financial year"), window, 620);
        dialog->setContent(new CloseFinancialYearDialog(container, label, dialog), true);
        return dialog;
    });
    // No answer at all counts as false, the same as Cancel; the Done button is what finishes with
    // true.
    co_return answer && answer->toBool();
}

} // namespace tarsin

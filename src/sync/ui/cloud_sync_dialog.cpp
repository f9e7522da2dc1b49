/*
 * Shows the cloud sync dialog as a set of pages, one per CloudSyncView, built up front and then
 * shown or hidden. Which page is visible depends on two inputs: the watched SyncState and the
 * dialog's own step, combined in shownView(). Button and Enter handlers call the sync actions or
 * setStep(); a state change or a new step then leads back to render(), which rewrites the texts
 * and enabled flags from the current values. The handlers are coroutines that may outlive the
 * widget, so those that touch members after a co_await check a QPointer first.
 * openCloudSyncDialog() starts the backend, drops the cached providers and only then builds the
 * dialog, in that order.
 */
#include "sync/ui/cloud_sync_dialog.h"

#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/validators.h"
#include "sync/sync_actions.h"
#include "sync/sync_auth.h"
#include "sync/sync_controller.h"
#include "sync/ui/turn_off_sync_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Wraps, so long sentences fit the dialog's width. Several callers pass an empty text and keep the
// label, which render() fills from the state.
QLabel *paragraph(const QString &text, QWidget *parent, const QString &objectName = {})
{
    QLabel *label = makeLabel(text, TextSlot::BodyMedium, parent, objectName);
    label->setWordWrap(true);
    return label;
}

QPushButton *viewButton(const QString &text, ButtonVariant variant, QWidget *parent,
                        const QString &objectName)
{
    QPushButton *button = makeButton(text, variant, parent, objectName);
    // Enter belongs to the fields' own handlers, which do nothing while busy; a default button
    // would press through them.
    button->setAutoDefault(false);
    return button;
}

// An icon in a colour beside a heading.
QWidget *iconHeading(const QString &icon, const QColor &colour, const QString &text,
                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *mark = new QLabel(row);
    mark->setPixmap(appIcon(icon, colour).pixmap(28, 28));
    layout->addWidget(mark);
    // The stretch of 1 gives the text the spare width, so the icon keeps its own size at the left.
    layout->addWidget(
        makeLabel(text, TextSlot::TitleMedium, row, QStringLiteral("cloudSyncHeading")), 1);
    return row;
}

// A box of text on a coloured background.
QLabel *boxedText(const QString &text, const QColor &background, const QColor &foreground,
                  QWidget *parent, const QString &objectName)
{
    QLabel *box = makeLabel(text, TextSlot::BodyMedium, parent, objectName);
    box->setWordWrap(true);
    // The style rule selects the label by its object name, so callers must pass a name that is not
    // empty and is usable as a style sheet id.
    box->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; color: %3; border-radius: 8px; "
                                      "padding: 12px; }")
                           .arg(objectName, cssColor(background), cssColor(foreground)));
    return box;
}

} // namespace

// Builds the shared loading and error views first, then every page. The pages must all exist
// before the first render(), because render() uses the labels, fields and buttons that the build
// functions store in members.
CloudSyncDialog::CloudSyncDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new ProviderWatch<SyncState>(container, syncScreenStateProvider, this))
{
    setObjectName(QStringLiteral("cloudSyncDialogBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loading and error views stand outside m_views: they replace the pages while there is no
    // state to draw, and render() toggles them separately.
    m_loading = asyncLoadingView(this);
    m_loading->setObjectName(QStringLiteral("cloudSyncLoading"));
    layout->addWidget(m_loading);
    m_error = new QWidget(this);
    m_error->setObjectName(QStringLiteral("cloudSyncError"));
    auto *error = new QVBoxLayout(m_error);
    m_errorText =
        makeLabel(QString(), TextSlot::BodyMedium, m_error, QStringLiteral("cloudSyncErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorText);
    layout->addWidget(m_error);

    layout->addWidget(buildExplainer());
    layout->addWidget(buildEmail());
    layout->addWidget(buildCode());
    layout->addWidget(buildSignedIn());
    layout->addWidget(buildSettingUp());
    layout->addWidget(buildEnabled());
    layout->addWidget(buildRelinkRequired());

    // Connected after the pages are built, since render() would otherwise meet unset members. The
    // direct call below draws the present state without waiting for a change.
    connect(m_state, &ProviderWatchBase::changed, this, &CloudSyncDialog::render);
    render();
}

// Creates an empty page and registers it in m_views, which is how render() finds it. The build
// functions cast page->layout() to QVBoxLayout without a check, so the layout made here must stay
// of that type. Placing the page in the dialog is left to the constructor.
QWidget *CloudSyncDialog::addView(CloudSyncView view, const QString &objectName)
{
    auto *page = new QWidget(this);
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_views[view] = page;
    return page;
}

// Makes the label for the state's message on one page and registers it in m_messages; the caller
// must still add it to the page's layout. The explainer, setting-up and re-link pages register
// none, so render() has no message label to fill there.
QLabel *CloudSyncDialog::addMessage(CloudSyncView view, QWidget *page)
{
    QLabel *message =
        makeLabel(QString(), TextSlot::BodyMedium, page, QStringLiteral("cloudSyncMessage"));
    message->setProperty("role", QStringLiteral("error"));
    message->setWordWrap(true);
    m_messages[view] = message;
    return message;
}

// Continue moves only the dialog's own step to the email page. No sync action is called from this
// page, so reading it or pressing Continue changes nothing in the sync state.
QWidget *CloudSyncDialog::buildExplainer()
{
    QWidget *page = addView(CloudSyncView::explainer, QStringLiteral("cloudSyncExplainerView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    layout->addWidget(makeLabel(QStringLiteral("Cloud sync"), TextSlot::TitleMedium, page,
                                QStringLiteral("cloudSyncHeading")));
    layout->addWidget(paragraph(
        QStringLiteral("Cloud sync keeps this shop in step across your own devices \u2014 bill on "
                       "your desktop, see it on your phone. It is optional and off by default."),
        page));
    const struct
    {
        const char *icon, *title, *text;
    } points[] = {
        // Everything that leaves the device is named: the sync mirrors every one of these.
        {"upload", "What gets uploaded",
         "Your invoices with their lines, charges and payments, parties (customers/vendors), "
         "items and stock movements, expenses, pre-sale documents, your company profile and "
         "year closings."},
        {"cloud", "Where it lives",
         "On our sync service (PowerSync) and our database (Supabase), tied to your account. "
         "Only your own signed-in devices can read it."},
        {"linkOff", "Turning it off",
         "You can turn sync off any time from Settings. Your data always stays on this device "
         "\u2014 and you choose whether to keep or delete the cloud copy."},
    };
    // Numbers the object names so they stay distinct: the three points give syncPointTitle0 to
    // syncPointTitle2, and the same for the texts.
    int index = 0;
    for (const auto &point : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = new QLabel(page);
        icon->setPixmap(appIcon(QString::fromLatin1(point.icon), scheme.primary).pixmap(22, 22));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeLabel(QString::fromUtf8(point.title), TextSlot::TitleSmall, page,
                                   QStringLiteral("syncPointTitle%1").arg(index)));
        // Decoded as UTF-8 because the text holds a dash outside Latin-1; the icon names above are
        // plain ASCII, so Latin-1 is enough for them.
        QLabel *text = makeMutedLabel(QString::fromUtf8(point.text), TextSlot::BodySmall, page,
                                      QStringLiteral("syncPointText%1").arg(index));
        text->setWordWrap(true);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        layout->addLayout(row);
        ++index;
    }
    QLabel *promise = boxedText(
        QStringLiteral("Your business data stays on your device. We never put your invoices, "
                       "customers, or stock in the cloud \u2014 unless you turn on Cloud Sync to "
                       "share data across your own devices. You can turn it off any time."),
        scheme.secondaryContainer, scheme.onSecondaryContainer, page,
        QStringLiteral("sync_privacy_promise"));
    // font() gives no writable access, so the font is copied, changed and set back; the size and
    // weight from the text slot are kept.
    QFont italic = promise->font();
    italic.setItalic(true);
    promise->setFont(italic);
    layout->addWidget(promise);
    m_continue = viewButton(QStringLiteral("Continue"), ButtonVariant::Filled, page,
                            QStringLiteral("sync_consent_continue_button"));
    connect(m_continue, &QPushButton::clicked, this, [this] { setStep(CloudSyncStep::email); });
    layout->addWidget(m_continue);
    QLabel *consent =
        makeMutedLabel(QStringLiteral("By continuing you agree to sync your business data as "
                                      "described above."),
                       TextSlot::BodySmall, page, QStringLiteral("syncConsentNote"));
    consent->setWordWrap(true);
    layout->addWidget(consent);
    return page;
}

// The address typed here is needed after this page is left: render() names it on the code page and
// onVerifyCodePressed() reads it again. The field must therefore keep its text until the sign-in
// is finished.
QWidget *CloudSyncDialog::buildEmail()
{
    QWidget *page = addView(CloudSyncView::email, QStringLiteral("cloudSyncEmailView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(makeLabel(QStringLiteral("Enable cloud sync"), TextSlot::TitleMedium, page,
                                QStringLiteral("cloudSyncHeading")));
    layout->addWidget(paragraph(
        QStringLiteral("Sign in with your email to sync this shop across your devices. Use the "
                       "SAME email on each device to link them. No password \u2014 we email you "
                       "a 6-digit code."),
        page));
    m_email = new QLineEdit(page);
    m_email->setObjectName(QStringLiteral("sync_email_field"));
    m_email->setPlaceholderText(QStringLiteral("yourshop@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    layout->addWidget(makeFormField(QStringLiteral("Email address"), m_email, page));
    // The lambda drops the returned task on purpose of the slot's void signature: a QCoro task
    // starts at once and runs on after its handle is gone. The other handlers are connected the
    // same way.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { onSendCodePressed(); });
    layout->addWidget(addMessage(CloudSyncView::email, page));
    m_send = viewButton(QStringLiteral("Email me a code"), ButtonVariant::Filled, page,
                        QStringLiteral("sync_send_otp_button"));
    connect(m_send, &QPushButton::clicked, this, [this] { onSendCodePressed(); });
    layout->addWidget(m_send);
    return page;
}

// The code page has two ways on: verifying, which leaves the step alone and waits for the state to
// change the view, and going back, which sets the step to email.
QWidget *CloudSyncDialog::buildCode()
{
    QWidget *page = addView(CloudSyncView::code, QStringLiteral("cloudSyncCodeView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(makeLabel(QStringLiteral("Enter the code"), TextSlot::TitleMedium, page,
                                QStringLiteral("cloudSyncHeading")));
    m_codeSentTo = paragraph(QString(), page, QStringLiteral("syncCodeSentTo"));
    layout->addWidget(m_codeSentTo);
    m_code = new QLineEdit(page);
    m_code->setObjectName(QStringLiteral("sync_code_field"));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typed or pasted text keeps only its digits, at most six: a length limit on the field
    // would cut a pasted "123 456" before its blanks could be dropped.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString digits = syncCodeFieldText(text);
        // textEdited reports user edits only, so setText() here does not call this handler again.
        // Comparing first matters for the cursor: setText() moves it to the end, which would
        // disturb typing in the middle of a number.
        if (digits != text)
            m_code->setText(digits);
    });
    layout->addWidget(makeFormField(QStringLiteral("6-digit code"), m_code, page));
    connect(m_code, &QLineEdit::returnPressed, this, [this] { onVerifyCodePressed(); });
    layout->addWidget(addMessage(CloudSyncView::code, page));
    m_verify = viewButton(QStringLiteral("Verify & continue"), ButtonVariant::Filled, page,
                          QStringLiteral("sync_verify_button"));
    connect(m_verify, &QPushButton::clicked, this, [this] { onVerifyCodePressed(); });
    layout->addWidget(m_verify);
    m_differentEmail = viewButton(QStringLiteral("Use a different email"), ButtonVariant::Plain,
                                  page, QStringLiteral("syncUseDifferentEmailButton"));
    connect(m_differentEmail, &QPushButton::clicked, this, [this] {
        // The code belongs to the address it was sent to, so it is cleared, while the address
        // stays in its field to be corrected.
        m_code->clear();
        setStep(CloudSyncStep::email);
    });
    layout->addWidget(m_differentEmail, 0, Qt::AlignLeft);
    return page;
}

// Offers the two ways out of the signed-in view. Enabling leaves the step untouched and relies on
// the state to move on; signing out goes through onSignOutPressed(), which also resets the fields
// and the step.
QWidget *CloudSyncDialog::buildSignedIn()
{
    QWidget *page = addView(CloudSyncView::signedIn, QStringLiteral("cloudSyncSignedInView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(makeLabel(QStringLiteral("Signed in"), TextSlot::TitleMedium, page,
                                QStringLiteral("cloudSyncHeading")));
    m_signedInAs = paragraph(QString(), page, QStringLiteral("syncSignedInAs"));
    layout->addWidget(m_signedInAs);
    layout->addWidget(paragraph(
        QStringLiteral("Enable sync on this device to register it and start syncing this shop's "
                       "data to your other devices. If this is your second device, signing in "
                       "with the same email links it to your shop \u2014 it gets its own invoice "
                       "series and downloads your shop's data."),
        page));
    layout->addWidget(addMessage(CloudSyncView::signedIn, page));
    m_enable = viewButton(QStringLiteral("Enable sync on this device"), ButtonVariant::Filled, page,
                          QStringLiteral("sync_enable_button"));
    // The result is not needed: the view follows the state.
    connect(m_enable, &QPushButton::clicked, this, [this] {
        if (!isBusy())
            m_container.read(syncActionsProvider).enableSync();
    });
    layout->addWidget(m_enable);
    m_signOut = viewButton(QStringLiteral("Sign out"), ButtonVariant::Plain, page,
                           QStringLiteral("sync_signout_button"));
    connect(m_signOut, &QPushButton::clicked, this, [this] { onSignOutPressed(); });
    layout->addWidget(m_signOut, 0, Qt::AlignLeft);
    return page;
}

// Has no buttons and no members of its own: render() only shows or hides it, and it gives way to
// another page when shownView() picks one.
QWidget *CloudSyncDialog::buildSettingUp()
{
    QWidget *page = addView(CloudSyncView::settingUp, QStringLiteral("cloudSyncSettingUpView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(makeLabel(QStringLiteral("Setting up sync\u2026"), TextSlot::TitleMedium,
                                page, QStringLiteral("cloudSyncHeading")));
    layout->addWidget(paragraph(
        QStringLiteral("Uploading this shop's data so your other devices can catch up. You can "
                       "keep billing \u2014 this runs in the background and resumes if "
                       "interrupted."),
        page));
    auto *progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("sync_bootstrap_progress"));
    // A range of 0 to 0 makes QProgressBar show a moving busy bar, as no share of the work done is
    // known here.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(6);
    layout->addWidget(progress);
    layout->addWidget(paragraph(QStringLiteral("Preparing\u2026"), page));
    return page;
}

// The account and series sentences start empty and are filled by render(). The button does not
// turn sync off directly: onTurnOffSyncPressed() first asks what should happen to the cloud copy.
QWidget *CloudSyncDialog::buildEnabled()
{
    QWidget *page = addView(CloudSyncView::enabled, QStringLiteral("cloudSyncEnabledView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    layout->addWidget(iconHeading(QStringLiteral("cloudDone"), scheme.primary,
                                  QStringLiteral("Sync enabled"), page));
    m_enabledAs = paragraph(QString(), page, QStringLiteral("syncEnabledAs"));
    layout->addWidget(m_enabledAs);
    m_series = paragraph(QString(), page, QStringLiteral("syncSeriesText"));
    layout->addWidget(m_series);
    layout->addWidget(paragraph(
        QStringLiteral("Sign in with this same email on another device to link it to this shop."),
        page));
    layout->addWidget(addMessage(CloudSyncView::enabled, page));
    m_unlink = viewButton(QStringLiteral("Turn off sync on this device"), ButtonVariant::Outlined,
                          page, QStringLiteral("sync_unlink_button"));
    m_unlink->setIcon(appIcon(QStringLiteral("linkOff"), scheme.primary));
    connect(m_unlink, &QPushButton::clicked, this, [this] { onTurnOffSyncPressed(); });
    layout->addWidget(m_unlink, 0, Qt::AlignLeft);
    QLabel *note = makeMutedLabel(QStringLiteral("Turning off sync keeps all your data on this "
                                                 "device. You choose whether to keep or delete "
                                                 "your cloud copy."),
                                  TextSlot::BodySmall, page);
    note->setWordWrap(true);
    layout->addWidget(note);
    return page;
}

// The warning's text depends on the state, so the box starts empty and render() fills it. Its
// sign-out button shares onSignOutPressed() with the signed-in page.
QWidget *CloudSyncDialog::buildRelinkRequired()
{
    QWidget *page =
        addView(CloudSyncView::relinkRequired, QStringLiteral("cloudSyncRelinkRequiredView"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    layout->addWidget(iconHeading(QStringLiteral("error"), scheme.error,
                                  QStringLiteral("Re-link required"), page));
    m_relinkText = boxedText(QString(), scheme.errorContainer, scheme.onErrorContainer, page,
                             QStringLiteral("sync_relink_required_warning"));
    layout->addWidget(m_relinkText);
    m_relinkSignOut = viewButton(QStringLiteral("Sign out"), ButtonVariant::Outlined, page,
                                 QStringLiteral("sync_relink_signout_button"));
    m_relinkSignOut->setIcon(appIcon(QStringLiteral("linkOff"), scheme.primary));
    connect(m_relinkSignOut, &QPushButton::clicked, this, [this] { onSignOutPressed(); });
    layout->addWidget(m_relinkSignOut, 0, Qt::AlignLeft);
    QLabel *note = makeMutedLabel(QStringLiteral("Your data stays on this device. Signing out "
                                                 "lets you re-link with a fresh setup."),
                                  TextSlot::BodySmall, page);
    note->setWordWrap(true);
    layout->addWidget(note);
    return page;
}

// Gives no view while the state is loading or has failed; an error wins even if a value is also
// present. A returned view therefore guarantees that m_state->value() can be dereferenced, which
// render() relies on.
std::optional<CloudSyncView> CloudSyncDialog::shownView() const
{
    if (m_state->hasError() || !m_state->value())
        return std::nullopt;
    return cloudSyncViewFor(*m_state->value(), m_dialogState.step);
}

// False while there is no state yet. The handlers check it themselves because disabled buttons are
// not enough: the text fields stay enabled, so Enter can still reach a handler during a running
// action.
bool CloudSyncDialog::isBusy() const
{
    return m_state->value() && m_state->value()->busy;
}

// The step is not part of the watched state and raises no changed signal, so the view has to be
// redrawn here. The step is only one input: cloudSyncViewFor() weighs it together with the state.
void CloudSyncDialog::setStep(CloudSyncStep step)
{
    m_dialogState.step = step;
    render();
}

// Call it before setStep(), so the render() that follows already reads the emptied address field.
void CloudSyncDialog::clearFields()
{
    m_email->clear();
    m_code->clear();
}

void CloudSyncDialog::showSnackMessage(const QString &text)
{
    showSnack(this, text);
}

// Brings every widget in line with the current state and step. It runs from the constructor, on
// each state change and on each setStep(), so it must be repeatable and must not start an action.
// What was shown and focused is read first, then the pages switch, and the focus is settled last.
void CloudSyncDialog::render()
{
    const std::optional<CloudSyncView> view = shownView();
    m_error->setVisible(m_state->hasError());
    m_errorText->setText(QStringLiteral("Error: ") + m_state->errorText());
    // Loading, error and a page exclude one another: with neither a view nor an error, the state
    // has simply not arrived.
    m_loading->setVisible(!view && !m_state->hasError());
    // Read before the pages switch and the buttons are disabled, as both can move the focus.
    QWidget *focused = focusWidget();
    // isVisible() is also false while the dialog itself is not on screen, so the render() in the
    // constructor counts its page as newly shown. Each view that cloudSyncViewFor() can return
    // needs a page from addView(), since the lookup would otherwise yield a null pointer.
    const bool wasShown = view && m_views[*view]->isVisible();
    // An empty optional equals no view, so this one comparison also hides every page while loading
    // or after an error.
    for (const auto &[each, page] : m_views)
        page->setVisible(view == each);
    if (!view)
        return;

    const SyncState &state = *m_state->value();
    // The same message goes to each page that has a label, so it is still there if the view
    // changes. Without a message the label is hidden and takes no room.
    for (const auto &[each, message] : m_messages) {
        message->setText(state.message.value_or(QString()));
        message->setVisible(state.message.has_value());
    }
    // The state says that something runs, not what, so all three captions change together. Only
    // the visible page's caption is seen: on the email page a busy state reads as "Sending…".
    const bool busy = state.busy;
    m_send->setText(busy ? QStringLiteral("Sending\u2026") : QStringLiteral("Email me a code"));
    m_verify->setText(busy ? QStringLiteral("Verifying\u2026")
                           : QStringLiteral("Verify & continue"));
    m_enable->setText(busy ? QStringLiteral("Enabling\u2026")
                           : QStringLiteral("Enable sync on this device"));
    // Continue is left out because it only changes the step and starts no action.
    for (QPushButton *button :
         {m_send, m_verify, m_differentEmail, m_enable, m_signOut, m_unlink, m_relinkSignOut})
        button->setEnabled(!busy);
    m_codeSentTo->setText(QStringLiteral("We emailed a 6-digit code to ") +
                          m_email->text().trimmed() + QStringLiteral("."));
    m_signedInAs->setText(syncSignedInAsSentence(state.session));
    m_enabledAs->setText(syncSignedInAsSentence(state.session));
    m_series->setText(syncSeriesSentence(state.series));
    m_relinkText->setText(syncRelinkRequiredText(state));

    // Focus is placed only when the page has just appeared; doing so on every redraw would pull
    // the cursor away from someone using the dialog.
    if (!wasShown) {
        // A view that just appeared takes the keyboard in its field.
        if (*view == CloudSyncView::email)
            m_email->setFocus(Qt::OtherFocusReason);
        else if (*view == CloudSyncView::code)
            m_code->setFocus(Qt::OtherFocusReason);
        // Fits the window to the new page's height. A full-page dialog keeps its size, and the
        // cast gives null when this widget sits in some other window.
        if (auto *dialog = qobject_cast<AppDialog *>(window()); dialog && !dialog->isFullPage())
            dialog->adjustSize();
    } else if (focused && !focused->isEnabled()) {
        // The button just pressed is now disabled, so the focus moves to the dialog body instead
        // of staying on a widget that takes no keys.
        setFocus(Qt::OtherFocusReason);
    }
}

// Checks the address locally, requests the code and moves to the code page only if the request
// succeeded; otherwise the step stays at email and the address can be corrected.
QCoro::Task<> CloudSyncDialog::onSendCodePressed()
{
    if (isBusy())
        co_return;
    // The cleaned address is both validated and sent. onVerifyCodePressed() applies the same
    // function to the same field, so the code is verified against the address it was requested
    // for.
    const QString email = syncSignInEmail(m_email->text());
    if (!isValidEmail(email)) {
        showSnackMessage(QStringLiteral("Enter a valid email address."));
        co_return;
    }
    // The dialog can be closed while the request runs, which destroys this widget; the pointer
    // then turns null and setStep() is skipped.
    QPointer<CloudSyncDialog> self(this);
    const bool sent = co_await m_container.read(syncActionsProvider).sendSignInCode(email);
    if (sent && self)
        setStep(CloudSyncStep::code);
}

// Needs no QPointer, unlike the other handlers, because it touches no member once the request has
// returned. Keep it so, or add the check.
QCoro::Task<> CloudSyncDialog::onVerifyCodePressed()
{
    if (isBusy())
        co_return;
    const QString code = syncSignInCode(m_code->text());
    // An incomplete code is stopped before a request is made: "12345" has size 5 and only brings
    // up the hint.
    if (code.size() < 6) {
        showSnackMessage(QStringLiteral("Enter the 6-digit code from your email."));
        co_return;
    }
    const QString email = syncSignInEmail(m_email->text());
    // On success the state carries the session and the signed-in view shows by itself.
    co_await m_container.read(syncActionsProvider).verifySignInCode(code, email);
}

// Serves both the signed-in and the re-link page. It ends at the email step rather than the
// explainer, ready for another sign-in, with the old address and code removed.
QCoro::Task<> CloudSyncDialog::onSignOutPressed()
{
    if (isBusy())
        co_return;
    QPointer<CloudSyncDialog> self(this);
    co_await m_container.read(syncActionsProvider).signOutOfSync();
    if (!self)
        co_return;
    clearFields();
    setStep(CloudSyncStep::email);
}

// Waits twice, for the answer and for the action, and the dialog may be gone after either, so self
// is checked both times.
QCoro::Task<> CloudSyncDialog::onTurnOffSyncPressed()
{
    if (isBusy())
        co_return;
    QPointer<CloudSyncDialog> self(this);
    const std::optional<ServerCopyRetention> retention = co_await TurnOffSyncDialog::ask(this);
    // No answer means the question was left without a choice; sync then stays on and nothing is
    // reset.
    if (!retention || !self)
        co_return;
    co_await m_container.read(syncActionsProvider).disableSync(*retention);
    if (!self)
        co_return;
    // After turning sync off the dialog starts from the very beginning, so the explainer and its
    // consent note come before the next sign-in.
    clearFields();
    setStep(CloudSyncStep::explainer);
}

// The container is held by reference through the whole task and in the builder below, so it must
// outlive both the task and the dialog.
QCoro::Task<> openCloudSyncDialog(QWidget *from, ProviderContainer &container)
{
    // Starting the backend may take a while, and the widget the dialog was opened from can be
    // destroyed meanwhile.
    QPointer<QWidget> shown(from);
    // Kept in a local so the callable lives as long as the task it starts.
    const SyncBackendStart start = container.read(syncBackendStartProvider);
    try {
        // Named first: GCC 12 destroys a temporary inside co_await twice.
        QCoro::Task<> starting = start();
        co_await starting;
    } catch (const std::exception &e) {
        // The dialog still opens: the sync account cannot be built then, and says so there.
        appLog(QStringLiteral("Cloud sync backend could not be initialised"), e);
    }
    if (!shown)
        co_return;
    // Done after the start attempt, so the providers are made anew with its outcome instead of
    // keeping what they held from an earlier opening.
    container.invalidate(syncAuthProvider);
    container.invalidate(syncControllerProvider);
    // Made again with the controller, unless the controller could not be made last time and
    // the state stood alone with that failure.
    container.invalidate(syncScreenStateProvider);
    DialogBuilder build = [&container](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Cloud sync"), window);
        dialog->setObjectName(QStringLiteral("cloudSyncDialog"));
        dialog->setContent(new CloudSyncDialog(container, dialog));
        return dialog;
    };
    // The task ends when showResponsiveDialog() does, so a caller can await it. The body is made
    // inside the builder, after the invalidations, and its watch therefore reads the fresh
    // providers.
    co_await showResponsiveDialog(shown, std::move(build));
}

} // namespace tarsin

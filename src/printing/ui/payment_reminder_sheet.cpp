/*
 * Builds a payment reminder for one party and hands it to WhatsApp, SMS or the clipboard, with an
 * editor for the text template behind it. The sheet watches four providers (template, company,
 * balance, oldest unpaid date) and redraws itself whole whenever one changes, so the widgets hold
 * no state that must survive a redraw. An action passes the shown message to the share service,
 * then closes the sheet and reports on the host widget. The editor writes the template through the
 * container, and the sheet picks up the new text from the provider. Dialogs and widgets can vanish
 * during a wait, so coroutines reach them through guarded pointers afterwards.
 */
#include "printing/ui/payment_reminder_sheet.h"

#include "company/company_providers.h"
#include "parties/party_providers.h"
#include "printing/payment_reminder.h"
#include "printing/printing_providers.h"
#include "printing/share_links.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

using TemplateWatch = ProviderWatch<ReminderTemplate>;
using CompanyWatchPaymentReminderSheet = ProviderWatch<std::optional<CompanyProfileData>>;
using BalanceWatch = ProviderWatch<std::int64_t>;
using OldestWatch = ProviderWatch<std::optional<std::int64_t>>;

// Holds the loading and the no-profile view at one height, so the sheet does not jump between
// these two states. The layout takes `content` over as a child of the area, whatever parent it was
// made with.
QWidget *fixedArea(QWidget *content, QWidget *parent)
{
    auto *area = new QWidget(parent);
    area->setFixedHeight(200);
    auto *layout = new QVBoxLayout(area);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return area;
}

// Saves `text`, or restores the default and ignores `text` when `toDefault` is set. Both calls
// answer with an empty optional on success and a message on failure, so the rest is shared.
QCoro::Task<> writeTemplate(ProviderContainer &container, QPointer<AppDialog> dialog,
                            QPointer<QLabel> error, QPointer<QPushButton> save,
                            QPointer<QPushButton> reset, bool toDefault, QString text)
{
    // Both buttons stay off during the write, so a second save or reset cannot start while the
    // first is under way.
    save->setEnabled(false);
    reset->setEnabled(false);
    // Named tasks, no co_await inside ?: : GCC 12 destroys such temporaries twice.
    std::optional<QString> failure;
    if (toDefault) {
        auto written = resetTemplateToDefault(container);
        failure = co_await std::move(written);
    } else {
        auto written = saveTemplateText(container, std::move(text));
        failure = co_await std::move(written);
    }
    // The label and both buttons live inside the dialog, so this one test covers them all. It has
    // to come before any of them is touched after the wait.
    if (!dialog)
        co_return;
    if (!failure) {
        dialog->accept();
        co_return;
    }
    // After a failure the typed text is still in the field, so turning the buttons on again lets
    // the user retry.
    save->setEnabled(true);
    reset->setEnabled(true);
    error->setText(*failure);
    error->show();
}

} // namespace

// `party` is moved into the member first, so the body has to read m_party. The sheet and host are
// kept as guarded pointers because either may be gone by the time an action finishes.
PaymentReminderSheet::PaymentReminderSheet(ProviderContainer &container, Party party,
                                           AppDialog *sheet, QWidget *host)
    : QWidget(sheet)
    , m_container(container)
    , m_party(std::move(party))
    , m_sheet(sheet)
    , m_host(host)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("paymentReminderSheet"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    // Balances are read once per party: take fresh ones for this reminder.
    m_container.invalidate(partyOutstandingBalanceProvider(m_party.id));
    // Both invalidations come before the watches are made; the other way round, the watches would
    // begin with the old figures.
    m_container.invalidate(partyOldestUnpaidDateProvider(m_party.id));
    m_template = new TemplateWatch(m_container, reminderTemplateStateProvider, this);
    m_company = new CompanyWatchPaymentReminderSheet(m_container, companyProfileProvider, this);
    m_balance = new BalanceWatch(m_container, partyOutstandingBalanceProvider(m_party.id), this);
    m_oldest = new OldestWatch(m_container, partyOldestUnpaidDateProvider(m_party.id), this);
    // The signals are connected only after the watches exist, so the explicit render below draws
    // the state they start with.
    for (ProviderWatchBase *watch : {m_template, m_company, m_balance, m_oldest})
        connect(watch, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

// Rebuilds the sheet from the current provider state, ending early while something loads or when
// there is no company profile. The casts have to name the same types the constructor created,
// since the members keep only the base class and the compiler cannot check the match.
void PaymentReminderSheet::render()
{
    clearLayout(m_layout);
    const auto &templateWatch = *static_cast<TemplateWatch *>(m_template);
    const auto &companyWatch = *static_cast<CompanyWatchPaymentReminderSheet *>(m_company);
    const auto &balanceWatch = *static_cast<BalanceWatch *>(m_balance);
    const auto &oldestWatch = *static_cast<OldestWatch *>(m_oldest);
    // Cleared before the early returns, so message() is empty whenever no reminder is shown.
    m_message.clear();
    // The live template state, not the last value kept: it loads while a save is written.
    const LiveValue<ReminderTemplate> &state = m_container.read(reminderTemplateStateProvider);
    if (state.isLoading() || companyWatch.isLoading() || balanceWatch.isLoading() ||
        oldestWatch.isLoading()) {
        m_layout->addWidget(fixedArea(new BusyIndicator(36, this), this));
        return;
    }
    // There are two levels of optional here: the watch may have no value yet, and the value itself
    // may hold no profile. Both end as a null pointer. Otherwise the pointer leads into the
    // watch's own value and is used only within this call.
    const CompanyProfileData *company =
        companyWatch.value() && *companyWatch.value() ? &**companyWatch.value() : nullptr;
    if (!company) {
        m_layout->addWidget(
            fixedArea(makeLabel(QStringLiteral("Company profile not loaded."), TextSlot::BodyMedium,
                                this, QStringLiteral("reminderNoProfile")),
                      this));
        return;
    }
    // Kept raw, with its placeholders, because the editor opens on this text and not on the filled
    // message.
    m_templateText = templateWatch.value() ? templateWatch.value()->text
                                           : ReminderTemplate::defaultTemplate().text;
    // A watch without a value counts as a balance of 0 here, and below as no unpaid date.
    const std::int64_t balance = balanceWatch.value() ? *balanceWatch.value() : 0;
    const std::optional<std::int64_t> oldest =
        oldestWatch.value() ? *oldestWatch.value() : std::nullopt;
    m_message = fillReminderTemplate(balance, oldest, m_party.name, company->name, m_templateText);

    auto *heading = new QHBoxLayout;
    heading->addWidget(makeLabel(QStringLiteral("Send Reminder"), TextSlot::TitleLarge, this), 1);
    QPushButton *edit = makeButton(QStringLiteral("Edit template"), ButtonVariant::Plain, this,
                                   QStringLiteral("reminderEditTemplate"));
    connect(edit, &QPushButton::clicked, this, [this] { editTemplate(); });
    heading->addWidget(edit);
    m_layout->addLayout(heading);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("reminderMessageBox"));
    box->setProperty("card", true);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    QLabel *text =
        makeLabel(m_message, TextSlot::BodyMedium, box, QStringLiteral("reminderMessage"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxLayout->addWidget(text);
    m_layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QColor iconColour = appThemeOf(palette()).scheme.primary;
    // Adds one outlined button to the row and returns it for connecting. Buttons appear in the
    // order of the calls: WhatsApp, SMS, Copy.
    const auto addButton = [&](const char *label, const char *icon, const char *name) {
        QPushButton *button = makeButton(QString::fromUtf8(label), ButtonVariant::Outlined, this,
                                         QString::fromUtf8(name));
        button->setIcon(appIcon(QLatin1StringView(icon), iconColour));
        buttons->addWidget(button);
        return button;
    };
    // The handlers each keep a copy, so what is sent is the text that was on show when their
    // button was made, even if m_message has been cleared since.
    const QString message = m_message;
    // This button needs a number that toWhatsAppPhone can convert, while SMS below takes any phone
    // text that is not empty. A number that cannot be converted therefore still gets SMS and Copy,
    // and a party without a phone gets Copy alone.
    if (const auto phone = toWhatsAppPhone(m_party.phone)) {
        connect(addButton("WhatsApp", "chat", "reminderWhatsApp"), &QPushButton::clicked, this,
                [this, message, phone = *phone] {
                    InvoiceShareService &service = m_container.read(invoiceShareServiceProvider);
                    closeWith(service.openWhatsApp(whatsAppChatLink(message, phone)).message);
                });
    }
    const QString phoneText = m_party.phone.value_or(QString());
    if (!phoneText.isEmpty()) {
        connect(addButton("SMS", "sms", "reminderSms"), &QPushButton::clicked, this,
                [this, message, phoneText] {
                    InvoiceShareService &service = m_container.read(invoiceShareServiceProvider);
                    // openSms reports only success or failure, so the failure text is made here;
                    // the other two actions bring their own optional message.
                    const bool opened = service.openSms(smsLink(message, phoneText));
                    closeWith(
                        opened ? std::nullopt
                               : std::optional<QString>(QStringLiteral("Couldn't open SMS app.")));
                });
    }
    connect(addButton("Copy", "copy", "reminderCopy"), &QPushButton::clicked, this,
            [this, message] {
                InvoiceShareService &service = m_container.read(invoiceShareServiceProvider);
                closeWith(service.copyMessage(message).message);
            });
    buttons->addStretch();
    m_layout->addLayout(buttons);
}

// Ends an action: closes the sheet, then shows the message, if there is one, on the host, because
// the sheet is going away and could not keep it visible.
void PaymentReminderSheet::closeWith(const std::optional<QString> &snack)
{
    if (m_sheet)
        m_sheet->accept();
    if (snack && m_host)
        showSnack(m_host, *snack);
}

QCoro::Task<> PaymentReminderSheet::editTemplate()
{
    QPointer<PaymentReminderSheet> self(this);
    QString text = m_templateText;
    // The sheet can be closed while the editor is open, hence the guard. The render afterwards
    // runs whether the editor saved or was cancelled, and reads the template from the providers
    // again.
    co_await showReminderTemplateEditor(this, m_container, std::move(text));
    if (self)
        render();
}

QCoro::Task<> showPaymentReminderSheet(QWidget *parent, ProviderContainer &container, Party party)
{
    QPointer<QWidget> host(parent);
    // Named first: GCC 12 destroys a temporary handed straight into co_await twice.
    DialogBuilder build = [&container, party, host](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Payment reminder"), window, 560);
        dialog->setObjectName(QStringLiteral("paymentReminderDialog"));
        dialog->setContent(new PaymentReminderSheet(container, party, dialog, host), true);
        return dialog;
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

QCoro::Task<> showReminderTemplateEditor(QWidget *parent, ProviderContainer &container,
                                         QString text)
{
    DialogBuilder build = [&container, text](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Edit template"), window, 560);
        dialog->setObjectName(QStringLiteral("reminderTemplateEditor"));
        auto *content = new QWidget(dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *help =
            makeLabel(QStringLiteral("Placeholders available:\n{party_name}, "
                                     "{balance}, {oldest_due_date}, {shop_name}"),
                      TextSlot::BodySmall, content, QStringLiteral("reminderTemplateHelp"));
        layout->addWidget(help);
        auto *field = new QPlainTextEdit(content);
        field->setObjectName(QStringLiteral("reminderTemplateField"));
        field->setPlainText(text);
        const int line = field->fontMetrics().lineSpacing();
        // The field grows between five and ten lines of text plus a margin: with a line spacing of
        // 18 that is 106 to 196 pixels. Longer templates scroll.
        field->setMinimumHeight(line * 5 + 16);
        field->setMaximumHeight(line * 10 + 16);
        layout->addWidget(field);
        QLabel *error = makeLabel(QString(), TextSlot::BodySmall, content,
                                  QStringLiteral("reminderTemplateError"));
        error->setWordWrap(true);
        error->setStyleSheet(
            QStringLiteral("color: %1;").arg(appThemeOf(content->palette()).scheme.error.name()));
        error->hide();
        layout->addWidget(error);
        QPushButton *reset = makeButton(QStringLiteral("Reset to Default"), ButtonVariant::Plain,
                                        content, QStringLiteral("reminderTemplateReset"));
        layout->addWidget(reset, 0, Qt::AlignLeft);
        dialog->setContent(content, true);
        QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                                QStringLiteral("reminderTemplateCancel"));
        QPushButton *save = dialog->addAction(QStringLiteral("Save"), ButtonVariant::Filled,
                                              QStringLiteral("reminderTemplateSave"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        // Both writes are awaited: the editor closes only once the file holds the text.
        const auto write = [&container, dialog, error, save, reset](bool toDefault, QString value) {
            writeTemplate(container, dialog, error, save, reset, toDefault, std::move(value));
        };
        QObject::connect(save, &QPushButton::clicked, dialog,
                         [write, field] { write(false, field->toPlainText()); });
        // Reset writes the default straight away instead of filling the field, so text typed but
        // not saved is discarded once the write succeeds.
        QObject::connect(reset, &QPushButton::clicked, dialog, [write] { write(true, QString()); });
        field->setFocus();
        return dialog;
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin

/*
 * Offers sharing of one invoice from a tool button's pop-up menu. Each menu entry passes its
 * action to runShareAction(), which fetches the share service and the fonts, calls the free
 * function of the same name, and reports the outcome in a snack bar. The button works on the
 * document and format it was constructed with, so a change in either needs a new button.
 */
#include "printing/ui/invoice_share_button.h"

#include "printing/printing_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"

#include <QMenu>
#include <QPointer>

namespace tarsin {

InvoiceShareButton::InvoiceShareButton(ProviderContainer &container, InvoiceDocument document,
                                       InvoicePrintFormat format, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_document(std::move(document))
    , m_format(format)
{
    setObjectName(QStringLiteral("invoiceShareButton"));
    setToolTip(QStringLiteral("Share"));
    setAutoRaise(true);
    const QColor colour = appThemeOf(palette()).scheme.onSurface;
    setIcon(appIcon(QStringLiteral("share"), colour));
    setIconSize(QSize(22, 22));
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("invoiceShareMenu"));
    const struct
    {
        const char *text;
        const char *icon;
        const char *name;
        ShareAction action;
    } entries[] = {
        {"Share via WhatsApp", "chat", "shareWhatsApp", ShareAction::Whatsapp},
        {"Copy message", "copy", "shareCopy", ShareAction::Copy},
        {"Email", "mail", "shareEmail", ShareAction::Email},
    };
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(appIcon(QLatin1StringView(entry.icon), colour),
                                          QString::fromUtf8(entry.text));
        action->setObjectName(QLatin1StringView(entry.name));
        // `entry.action` is copied into the handler because the table is local to the constructor
        // and gone by the time an entry is clicked.
        connect(action, &QAction::triggered, this,
                [this, which = entry.action] { runShareAction(which); });
    }
    setMenu(menu);
    // The service exists while the button is shown.
    m_container.read(invoiceShareServiceProvider);
}

// There is no co_await in the body, so the work is finished by the time the call returns to the
// menu handler, which drops the task.
QCoro::Task<> InvoiceShareButton::runShareAction(ShareAction action)
{
    QPointer<InvoiceShareButton> self(this);
    InvoiceShareService &service = m_container.read(invoiceShareServiceProvider);
    const LiveValue<InvoiceFonts> &fonts = m_container.read(invoiceFontsProvider);
    // Null until the fonts have a value. The pointer leads into the provider's own value, so it is
    // good only as long as that value stays in place.
    const InvoiceFonts *loaded = fonts.value() ? &*fonts.value() : nullptr;
    ShareOutcome outcome;
    try {
        // Without its fonts the PDF would show other scripts as boxes: better not sent.
        if (action == ShareAction::Email && fonts.hasError())
            std::rethrow_exception(fonts.error());
        // The qualifier is needed: inside the class the plain name would find this member
        // function. A font error rethrown above for an e-mail lands in the same catch as a failed
        // build, and both become the "Could not save the PDF" message.
        outcome = tarsin::runShareAction(action, service, m_document, loaded, m_format,
                                         invoiceShareFolder());
    } catch (const std::exception &error) {
        outcome = {false, QStringLiteral("Could not save the PDF: ") + failureMessage(error)};
    }
    // The button may be gone after the share call, so `self` is tested before `this` is used as
    // the snack bar's anchor. An outcome without a message shows nothing.
    if (self && outcome.message)
        showSnack(this, *outcome.message);
    co_return;
}

} // namespace tarsin

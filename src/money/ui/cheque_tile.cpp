/*
 * Builds one card for a cheque: title and status badge, subtitle, an optional deposit line, the
 * amount and an action menu. Everything but the deposit line is laid out once from the entry given
 * to the constructor; that line follows the live account it names. The tile performs no transition
 * itself: a menu choice leaves as the menuSelected signal for its owner to act on.
 */
#include "money/ui/cheque_tile.h"

#include "money/cheque_register_view.h"
#include "money/money_providers.h"
#include "shared/money_format.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Starts from the neutral colours and replaces both together for cleared and bounced, so the text
// keeps the colour paired with its background. Any other status stays neutral.
QLabel *makeBadge(const QString &status, QWidget *parent)
{
    const ColorScheme &scheme = appThemeOf(parent->palette()).scheme;
    QColor background = scheme.surfaceContainerHighest;
    QColor text = scheme.onSurfaceVariant;
    if (status == QLatin1StringView("cleared")) {
        background = scheme.primaryContainer;
        text = scheme.onPrimaryContainer;
    } else if (status == QLatin1StringView("bounced")) {
        background = scheme.errorContainer;
        text = scheme.onErrorContainer;
    }
    QLabel *badge = makeLabel(chequeRegisterView::statusLabel(status), TextSlot::LabelSmall, parent,
                              QStringLiteral("chequeStatusBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; "
                                        "padding: 1px 8px; }")
                             .arg(cssColor(background), cssColor(text)));
    return badge;
}

} // namespace

ChequeTile::ChequeTile(ProviderContainer &container, const ChequeRegisterEntry &entry,
                       QWidget *parent)
    : QFrame(parent)
    , m_entry(entry)
{
    // The payment id makes the name distinct, so one tile can be found among many.
    setObjectName(QStringLiteral("chequeTile_%1").arg(entry.paymentId));
    setProperty("card", true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *title = makeLabel(chequeRegisterView::tileTitle(entry), TextSlot::TitleSmall, this,
                              QStringLiteral("chequeTitle"));
    titleRow->addWidget(title);
    titleRow->addWidget(makeBadge(entry.status, this));
    titleRow->addStretch();
    text->addLayout(titleRow);
    text->addWidget(makeMutedLabel(chequeRegisterView::tileSubtitle(entry), TextSlot::BodySmall,
                                   this, QStringLiteral("chequeSubtitle")));
    // Both conditions matter: the uuid is optional and is dereferenced below.
    if (entry.status == QLatin1StringView("cleared") && entry.depositAccountUuid) {
        QLabel *deposit = makeMutedLabel(QString(), TextSlot::BodySmall, this,
                                         QStringLiteral("chequeDepositLine"));
        // Hidden until the account is known, so no blank line shows in the meantime.
        deposit->hide();
        text->addWidget(deposit);
        auto &account = container.read(moneyAccountByUuidProvider(*entry.depositAccountUuid));
        // The label is also the context object of the connection below, so the connection ends
        // with the label and this lambda never touches a deleted one.
        const auto show = [deposit, &account] {
            // Two levels are tested: whether the live value holds anything yet, and whether what
            // it holds is an account. If the account disappears later, the line hides again.
            const bool known = account.value() && account.value()->has_value();
            deposit->setVisible(known);
            if (known)
                deposit->setText(QStringLiteral("Deposited to ") + (*account.value())->displayName);
        };
        connect(&account, &LiveValueBase::changed, deposit, show);
        // Called once directly, since a value that is already there need not signal a change.
        show();
    }
    row->addLayout(text, 1);

    const NumericTextStyle figures = numericTextStyle(font(), palette(), std::nullopt, 700);
    QLabel *amount = makeLabel(formatMoney(entry.amount), TextSlot::BodyMedium, this,
                               QStringLiteral("chequeAmount"));
    amount->setFont(figures.font);
    row->addWidget(amount);

    const auto items = chequeRegisterView::menuItems(entry.status);
    // With no transition left, no button is made and m_menu stays null, so callers have to test
    // menuButton().
    if (!items.isEmpty()) {
        m_menu = new QToolButton(this);
        m_menu->setObjectName(QStringLiteral("chequeMenu"));
        m_menu->setToolTip(QStringLiteral("Actions"));
        m_menu->setIcon(appIcon(QStringLiteral("more"), palette().color(QPalette::WindowText)));
        m_menu->setAutoRaise(true);
        m_menu->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(m_menu);
        for (const auto &[value, label] : items) {
            QAction *action = menu->addAction(label);
            action->setObjectName(value);
            // The handler needs its own copy of the value: the loop's names refer into items,
            // which is gone once the constructor returns.
            connect(action, &QAction::triggered, this,
                    [this, value = value] { emit menuSelected(value); });
        }
        m_menu->setMenu(menu);
        row->addWidget(m_menu);
    }
}

} // namespace tarsin

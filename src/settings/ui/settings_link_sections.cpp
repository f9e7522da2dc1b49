/*
 * Builds four settings cards, each with a title, a line of text and a row of buttons that open
 * something else: a route, a page laid over this one, the command palette or a dialog. The first
 * three are finished once their constructors have wired the clicks. The storage card stays live:
 * its constructor creates the buttons, then calls watchCount(), which ties syncTransfer() to the
 * godown count and runs it once, so the transfer button follows that count for as long as the card
 * exists.
 */
#include "settings/ui/settings_link_sections.h"

#include "items/item_providers.h"
#include "items/ui/godowns_screen.h"
#include "items/ui/stock_transfer_screen.h"
#include "router/router_provider.h"
#include "settings/ui/keyboard_shortcuts_page.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/responsive.h"

#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

RecycleBinSettingsSection::RecycleBinSettingsSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Recycle bin"),
                          QStringLiteral("Restore recently deleted invoices, payments, parties "
                                         "and items \u2014 or purge them for good."),
                          parent, QStringLiteral("recycleBinSettingsSection"))
{
    QPushButton *open =
        makeSettingsLinkButton(QStringLiteral("Open recycle bin"), QStringLiteral("delete"), this,
                               QStringLiteral("openRecycleBinButton"));
    // The lambda keeps a reference to the container, so the container must outlive this card. The
    // router is read at the click, not when the card is built.
    connect(open, &QPushButton::clicked, this,
            [&container] { container.read(routerProvider).push(QStringLiteral("/recycle-bin")); });
    body()->addWidget(makeSettingsButtonRow(this, {open}));
}

// The container goes unused: both buttons work through the widget tree alone.
KeyboardSearchSection::KeyboardSearchSection(ProviderContainer &, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Keyboard & search"),
                          QStringLiteral("Work faster: keyboard shortcuts and the Open Anything "
                                         "palette."),
                          parent, QStringLiteral("keyboardSearchSection"))
{
    QPushButton *shortcuts =
        makeSettingsLinkButton(QStringLiteral("View keyboard shortcuts"), QStringLiteral("info"),
                               this, QStringLiteral("viewShortcutsButton"));
    connect(shortcuts, &QPushButton::clicked, this,
            [this] { KeyboardShortcutsPage::showOver(this); });
    QPushButton *palette =
        makeSettingsLinkButton(QStringLiteral("Open Anything\u2026 (Ctrl+K)"),
                               QStringLiteral("search"), this, QStringLiteral("openPaletteButton"));
    // The search runs at click time and starts at the parent, so it follows the tree as it stands
    // then. If no ancestor declares the signal, the click does nothing.
    connect(palette, &QPushButton::clicked, this, [this] {
        // The shell owns the palette; its signal is raised by name so settings need not
        // know the shell.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            // indexOfSignal() wants the normalized signature with its parentheses, while
            // invokeMethod() wants the bare name. Renaming the signal breaks this without a
            // compile error, so both strings must change with it.
            if (w->metaObject()->indexOfSignal("commandPaletteRequested()") >= 0) {
                QMetaObject::invokeMethod(w, "commandPaletteRequested");
                return;
            }
        }
    });
    body()->addWidget(makeSettingsButtonRow(this, {shortcuts, palette}));
}

CashBankSettingsSection::CashBankSettingsSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Cash & Bank"),
                          QStringLiteral("Add bank accounts, adjust balances, and transfer "
                                         "money."),
                          parent, QStringLiteral("cashBankSettingsSection"))
{
    QPushButton *manage =
        makeSettingsLinkButton(QStringLiteral("Manage accounts"), QStringLiteral("bank"), this,
                               QStringLiteral("manageAccountsButton"));
    connect(manage, &QPushButton::clicked, this,
            [&container] { container.read(routerProvider).push(QStringLiteral("/cash-bank")); });
    body()->addWidget(makeSettingsButtonRow(this, {manage}));
}

StorageLocationsSettingsSection::StorageLocationsSettingsSection(ProviderContainer &container,
                                                                 QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Storage locations"),
                          QStringLiteral("Track stock per godown / branch and transfer between "
                                         "them."),
                          parent, QStringLiteral("storageLocationsSettingsSection"))
    , m_container(container)
{
    QPushButton *manage =
        makeSettingsLinkButton(QStringLiteral("Manage locations"), QStringLiteral("inventory"),
                               this, QStringLiteral("manageLocationsButton"));
    // The returned task is dropped on purpose of fire and forget: a QCoro task starts at once and
    // runs on to its end without its handle.
    connect(manage, &QPushButton::clicked, this, [this] { manageLocations(); });
    m_transfer = makeSettingsLinkButton(QStringLiteral("Transfer stock"), QStringLiteral("truck"),
                                        this, QStringLiteral("transferStockButton"));
    connect(m_transfer, &QPushButton::clicked, this,
            [this] { showStockTransferDialog(this, m_container); });
    body()->addWidget(makeSettingsButtonRow(this, {manage, m_transfer}));
    // Has to come after m_transfer is assigned, since syncTransfer() uses that pointer straight
    // away.
    watchCount();
}

void StorageLocationsSettingsSection::watchCount()
{
    // A unique connection needs a member function rather than a lambda; with it, a second call of
    // watchCount() would not make syncTransfer() run twice per change.
    connect(&m_container.read(liveGodownCountProvider), &LiveValueBase::changed, this,
            &StorageLocationsSettingsSection::syncTransfer, Qt::UniqueConnection);
    // The signal reports later changes only, so the present count is applied by hand.
    syncTransfer();
}

// Nothing of the card is touched after the await, so no check that it still exists is needed
// there.
QCoro::Task<> StorageLocationsSettingsSection::manageLocations()
{
    // The count is live, so the transfer button follows whatever the dialog changed.
    co_await showGodownsDialog(this, m_container);
}

void StorageLocationsSettingsSection::syncTransfer()
{
    const auto &count = m_container.read(liveGodownCountProvider);
    // A count that is loading or has no value is taken as 0, which keeps the button hidden until
    // the number is known. A count of 1 hides it too, as a transfer needs a source and a target; 2
    // shows it.
    const std::int64_t locations = count.isLoading() ? 0 : count.value().value_or(0);
    m_transfer->setVisible(locations > 1);
}

} // namespace tarsin

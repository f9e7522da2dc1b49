/*
 * Lists the keyboard shortcuts on a page laid over the current window. The static table of groups
 * is filtered down to bound entries, and the constructor builds one card for each group that is
 * left, with a row for each key. The page is a plain child of the window and sits in no layout, so
 * showOver sizes it at first and an event filter on the window keeps it the same size afterwards.
 * Closing it, by the back button or a key, also deletes it.
 */
#include "settings/ui/keyboard_shortcuts_page.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/key_cap.h"
#include "shared/ui/settings_section_card.h"
#include "shared/ui/ui_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

// Unbound places are left out of the text: with only Dashboard and Items bound, Ctrl+N would read
// "New entry on the current list — Dashboard, Items".
QString ShortcutEntry::shownDescription() const
{
    QStringList bound;
    for (const ShortcutPlace &place : places) {
        if (place.isBound)
            bound.append(place.name);
    }
    return bound.isEmpty()
               ? description
               : description + QStringLiteral(" \u2014 ") + bound.join(QStringLiteral(", "));
}

// The entry's own flag must be on; if it names places, at least one of them must be bound too. An
// entry without places depends on its flag alone.
bool ShortcutEntry::isShown() const
{
    return isBound &&
           (places.isEmpty() || std::any_of(places.cbegin(), places.cend(),
                                            [](const ShortcutPlace &p) { return p.isBound; }));
}

const QList<ShortcutGroup> &shortcutGroups()
{
    static const QList<ShortcutGroup> groups = {
        {QStringLiteral("Anywhere (desktop)"),
         {{QStringLiteral("Ctrl+K"),
           QStringLiteral("Open Anything \u2014 search screens, actions and records"),
           true,
           {}}}},
        {QStringLiteral("List screens"),
         {{QStringLiteral("Ctrl+N"),
           QStringLiteral("New entry on the current list"),
           true,
           {{QStringLiteral("Dashboard"), true},
            {QStringLiteral("Invoices"), true},
            {QStringLiteral("Purchases"), true},
            {QStringLiteral("Estimates and other documents"), true},
            {QStringLiteral("Items"), true},
            {QStringLiteral("Parties"), true},
            {QStringLiteral("Expenses / Other Income"), true},
            {QStringLiteral("Recurring"), true}}}}},
        {QStringLiteral("Bill editor"),
         {{QStringLiteral("F2"), QStringLiteral("Focus the party field"), true, {}},
          {QStringLiteral("F4"), QStringLiteral("Bill to a walk-in customer"), true, {}},
          {QStringLiteral("F5"), QStringLiteral("Paid in cash"), true, {}},
          {QStringLiteral("F6"), QStringLiteral("On credit"), true, {}},
          {QStringLiteral("Insert"), QStringLiteral("Add a line"), true, {}},
          {QStringLiteral("Ctrl+S"), QStringLiteral("Save"), true, {}},
          {QStringLiteral("Ctrl+Enter"), QStringLiteral("Save & new"), true, {}},
          {QStringLiteral("Ctrl+P"), QStringLiteral("Save & print"), true, {}},
          {QStringLiteral("Esc"), QStringLiteral("Close the editor"), true, {}}}},
        {QStringLiteral("Dialogs"),
         {{QStringLiteral("Enter"), QStringLiteral("Save / confirm"), true, {}}}},
    };
    return groups;
}

QList<ShortcutGroup> shownShortcutGroups()
{
    QList<ShortcutGroup> shown;
    for (const ShortcutGroup &group : shortcutGroups()) {
        // Starts from the title alone and copies in the entries that pass, leaving the static
        // table untouched.
        ShortcutGroup kept{group.title, {}};
        for (const ShortcutEntry &entry : group.entries) {
            if (entry.isShown())
                kept.entries.append(entry);
        }
        if (!kept.entries.isEmpty())
            shown.append(kept);
    }
    return shown;
}

// The window owns the page, and the page deletes itself on closing, so the returned pointer must
// not be used after that.
KeyboardShortcutsPage *KeyboardShortcutsPage::showOver(QWidget *from)
{
    QWidget *window = from->window();
    auto *page = new KeyboardShortcutsPage(window);
    page->setGeometry(window->rect());
    // A child added to a window that is already visible stays hidden until shown, and raise() puts
    // it above its siblings.
    page->show();
    page->raise();
    // Without the focus, Escape would go to the widget beneath and not reach keyPressEvent.
    page->setFocus(Qt::OtherFocusReason);
    return page;
}

KeyboardShortcutsPage::KeyboardShortcutsPage(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("keyboardShortcutsPage"));
    // A plain QWidget subclass needs this to paint a style sheet background; with the fill below
    // it, the screen underneath does not show through.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    // A child is not told when its window is resized, so the page watches the window's events.
    if (window)
        window->installEventFilter(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QHBoxLayout *barRow = nullptr;
    QWidget *bar = makeTopBar(this, 8, &barRow);
    barRow->addWidget(makeBackButton(bar, QStringLiteral("shortcutsBack"), [this] { close(); }));
    barRow->addWidget(makeLabel(QStringLiteral("Keyboard shortcuts"), TextSlot::TitleLarge, bar,
                                QStringLiteral("shortcutsTitle")),
                      1);
    outer->addWidget(bar);
    outer->addWidget(makeDivider(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("shortcutsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(holder);
    column->setMaximumWidth(720);
    // The 1:100:1 stretches give the column nearly all the width until it reaches 720; the rest is
    // then split evenly. With 1152 pixels inside the margins, each side gets 216.
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);
    // Counts the cards shown, not the table's groups, so the object names run on without gaps when
    // a group is left out.
    int index = 0;
    for (const ShortcutGroup &group : shownShortcutGroups()) {
        auto *card = new SettingsSectionCard(group.title, QString(), column,
                                             QStringLiteral("shortcutGroup%1").arg(index++));
        for (const ShortcutEntry &entry : group.entries) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            auto *capBox = new QWidget(card);
            // The fixed width lines up the descriptions whatever the length of the key text; the
            // stretch after the cap keeps it at the left.
            capBox->setFixedWidth(110);
            auto *capLayout = new QHBoxLayout(capBox);
            capLayout->setContentsMargins(0, 0, 0, 0);
            capLayout->addWidget(new KeyCap(entry.keys, capBox, QStringLiteral("shortcutKeys")));
            capLayout->addStretch();
            row->addWidget(capBox);
            QLabel *text = makeMutedLabel(entry.shownDescription(), TextSlot::BodyMedium, card,
                                          QStringLiteral("shortcutDescription"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            card->body()->addLayout(row);
        }
        cards->addWidget(card);
    }
    // Takes up spare height, so a short list stays at the top.
    cards->addStretch();
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}

// Only follows the window's size and does not consume the event, so the window still handles its
// own resize.
bool KeyboardShortcutsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void KeyboardShortcutsPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Returning here keeps the key from also reaching the window behind; other keys go to the
        // base class, which ignores them so that they pass to the parent.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarsin

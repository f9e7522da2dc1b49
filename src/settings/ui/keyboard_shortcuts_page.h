#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace tarsin {

// A screen where a key works, and whether it is bound there yet.
struct ShortcutPlace
{
    QString name;
    bool isBound;
};

struct ShortcutEntry
{
    QString keys; // as shown in the key cap
    QString description;
    bool isBound;                // the key does something today; the page lists only those that do
    QList<ShortcutPlace> places; // named after the description, where the key is bound

    // The description, then " — " and the places where the key is bound, if it names any.
    QString shownDescription() const;
    bool isShown() const;
};

struct ShortcutGroup
{
    QString title;
    QList<ShortcutEntry> entries;
};

// Every shortcut of the design, each flagged with whether it is bound yet: turning a flag on
// when a screen binds its key puts the key back on the page.
const QList<ShortcutGroup> &shortcutGroups();
// The groups as the page lists them: bound keys only, and no group left empty.
QList<ShortcutGroup> shownShortcutGroups();

// A read-only full page listing the shortcuts. It covers the whole window above the current
// screen, which stays as it was; its back arrow (or Escape) closes it.
class KeyboardShortcutsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardShortcutsPage)

public:
    explicit KeyboardShortcutsPage(QWidget *window);

    // Shows the page over the window of `from`.
    static KeyboardShortcutsPage *showOver(QWidget *from);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tarsin

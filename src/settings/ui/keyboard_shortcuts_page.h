#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace tarsin {

struct ShortcutEntry
{
    QString keys; // as shown in the key cap
    QString description;
};

struct ShortcutGroup
{
    QString title;
    QList<ShortcutEntry> entries;
};

// The shortcuts the program binds, as the page lists them.
const QList<ShortcutGroup> &shortcutGroups();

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

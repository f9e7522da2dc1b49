#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QShortcut;
class QStackedWidget;

namespace tarsin {

class AppRouter;
class ProviderContainer;
class ShellLayout;

// The program's one window. It shows the router's top page: shell pages inside the main
// layout, full-screen pages above it. Pages under the top one stay alive, so closing a
// pushed page returns to the page it came from as it was left.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(ProviderContainer &container, QWidget *parent = nullptr);
    ~MainWindow() override;

    ShellLayout *shell() const { return m_shell; }
    // Shrinks the window to the screen's free area when that is smaller than the window (an
    // 800 × 600 screen), so it never opens larger than the screen.
    void fitToScreen();
    // Takes the size the window had when last closed on this computer (the default size for
    // none) and remembers its size from now on at each close. True when it was maximised: the
    // caller then shows it maximised. fitToScreen() still holds it to the screen.
    bool restoreSavedSize();
    QWidget *currentPage() const;
    QString currentLocation() const;

signals:
    // After the first paint of the window.
    void firstFramePainted();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Shown
    {
        QString location;
        bool shell = false;
        QWidget *page = nullptr;
    };

    void sync();
    void dropFrom(int index);

    ProviderContainer &m_container;
    AppRouter &m_router;
    QStackedWidget *m_stack;
    ShellLayout *m_shell;
    QWidget *m_shellHost;
    QList<Shown> m_shown;
    // List pages left for another page of the main layout, kept by location and shown again
    // when their route comes back: making and polishing a list page costs the window a frame.
    QHash<QString, QPointer<QWidget>> m_kept;
    bool m_painted = false;
    bool m_remembersSize = false;
    // Ctrl+K over full-screen pages (previews, statements), which the main layout's own key
    // does not reach.
    QShortcut *m_paletteKey = nullptr;
};

} // namespace tarsin

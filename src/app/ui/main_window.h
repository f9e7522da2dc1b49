#pragma once

#include <QMainWindow>

namespace tarsin {

// The program's one window; the frame of every screen.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void showStatus(const QString &text);
};

} // namespace tarsin

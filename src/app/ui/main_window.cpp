#include "app/ui/main_window.h"

#include <QLabel>

namespace tarsin {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tarsin"));
    resize(1200, 800);
    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("statusLabel"));
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignCenter);
    setCentralWidget(status);
}

MainWindow::~MainWindow() = default;

void MainWindow::showStatus(const QString &text)
{
    if (auto *label = findChild<QLabel *>(QStringLiteral("statusLabel")))
        label->setText(text);
}

} // namespace tarsin

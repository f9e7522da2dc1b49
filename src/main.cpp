#include "app/ui/main_window.h"
#include "database/app_database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFutureWatcher>
#include <QTimer>

#include <exception>

using namespace tarsin;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarsin"));
    QApplication::setOrganizationName(QStringLiteral("Tarsin"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption quitAfterStart(QStringLiteral("quit-after-start"),
                                      QStringLiteral("Open the database, show the window, exit."));
    parser.addOption(quitAfterStart);
    parser.process(app);

    AppDatabase database;
    MainWindow window;
    window.showStatus(QStringLiteral("Opening the books\u2026"));
    window.show();

    int exitCode = 0;
    QFutureWatcher<void> opened;
    QObject::connect(&opened, &QFutureWatcher<void>::finished, &window, [&] {
        try {
            opened.waitForFinished();
            window.showStatus(QStringLiteral("Tarsin"));
        } catch (const std::exception &error) {
            exitCode = 1;
            window.showStatus(QStringLiteral("Could not open the database: ")
                              + QString::fromUtf8(error.what()));
        }
        if (parser.isSet(quitAfterStart))
            QTimer::singleShot(0, &app, [&] { QApplication::exit(exitCode); });
    });
    // The first statement opens (and on a first start creates) the database file.
    opened.setFuture(database.run([](Connection &) {}));
    const int rc = QApplication::exec();
    database.close().waitForFinished();
    return rc == 0 ? exitCode : rc;
}

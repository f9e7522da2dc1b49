#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says this for every top-level window it shows; it hides what matters.
void dropOffscreenChatter(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text == QLatin1StringView("This plugin does not support "
                                                          "propagateSizeHints()"))
        return;
    previousHandler(type, context, text);
}

} // namespace

// Widget tests drive real widgets on the offscreen platform, themed as the program is.
int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(dropOffscreenChatter);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    tarsin::registerAppFonts();
    QApplication::setFont(tarsin::appFont(tarsin::TextSlot::BodyMedium));
    QApplication::setPalette(tarsin::lightAppTheme().palette());
    app.setStyleSheet(tarsin::lightAppTheme().styleSheet());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

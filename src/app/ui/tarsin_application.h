#pragma once

#include <QApplication>

namespace tarsin {

// The application object: an exception that escapes an event handler is logged as an
// uncaught error instead of ending the program.
class TarsinApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarsinApplication)

public:
    TarsinApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tarsin

#pragma once

#include <QWidget>

namespace tarsin {

// The only window of a second instance: it opens nothing else, and Close ends the process.
class AlreadyRunningScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlreadyRunningScreen)

public:
    explicit AlreadyRunningScreen(QWidget *parent = nullptr);
};

} // namespace tarsin

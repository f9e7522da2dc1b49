#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Whether a record dated `date` may still change: a closed year is said in a snack bar at once,
// before any question is asked that the store would only refuse after it.
QCoro::Task<bool> dateIsOpenOrSay(QWidget *screen, ProviderContainer &container, std::int64_t date);

} // namespace tarsin

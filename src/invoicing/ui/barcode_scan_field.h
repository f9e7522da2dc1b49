#pragma once

#include "invoicing/editor_scan_burst_detector.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>

class QTimer;

namespace tarsin {

// The editor's field for hand-held scanners that type like a keyboard. A code is taken when
// Enter is pressed, or when a fast burst of characters ends without one; an empty Enter (a
// scanner's Enter after its code was already taken) is ignored.
class BarcodeScanField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeScanField)

public:
    using ScanHandler = std::function<void(const QString &code)>;
    using Clock = std::function<std::int64_t()>;

    explicit BarcodeScanField(ScanHandler onScan, QWidget *parent = nullptr);

    // Whole milliseconds; the wall clock unless a test gives its own.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Takes a burst that has ended by now (the pause timer runs it).
    void checkForEndedBurst();

private:
    void onTextEdited(const QString &text);
    void onSubmitted();
    void deliver(const QString &code);

    ScanHandler m_onScan;
    Clock m_clock;
    ScanBurstDetector m_detector;
    QString m_lastText;
    QTimer *m_pauseTimer;
};

} // namespace tarsin

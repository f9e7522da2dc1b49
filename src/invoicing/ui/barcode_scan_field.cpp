/*
 * Tells a scanner's fast typing from a person's by passing appended characters, with their times,
 * to a burst detector. A code leaves through deliver() either when the pause timer finds the burst
 * over or when Enter is pressed. m_lastText mirrors the field, so that each edit can be compared
 * with the text before it.
 */
#include "invoicing/ui/barcode_scan_field.h"

#include "invoicing/invoice_editor_state.h"
#include "shared/ui/app_icons.h"

#include <QDateTime>
#include <QTimer>

namespace tarsin {

BarcodeScanField::BarcodeScanField(ScanHandler onScan, QWidget *parent)
    : QLineEdit(parent)
    , m_onScan(std::move(onScan))
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_pauseTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("barcodeScanField"));
    setPlaceholderText(QStringLiteral("Scan barcode to add a line…"));
    addAction(appIcon(QStringLiteral("barcode"), palette().color(QPalette::PlaceholderText)),
              QLineEdit::LeadingPosition);
    m_pauseTimer->setSingleShot(true);
    // Just past the gap limit, so the burst has ended when it fires.
    m_pauseTimer->setInterval(int(ScanBurstDetector::kGapLimitMillis) + 10);
    connect(m_pauseTimer, &QTimer::timeout, this, &BarcodeScanField::checkForEndedBurst);
    connect(this, &QLineEdit::textEdited, this, &BarcodeScanField::onTextEdited);
    connect(this, &QLineEdit::returnPressed, this, &BarcodeScanField::onSubmitted);
}

void BarcodeScanField::onTextEdited(const QString &text)
{
    // Only text added at the end counts as typing: going from "890" to "8901" feeds just "1". A
    // deletion or an edit in the middle discards the burst.
    if (text.size() > m_lastText.size() && text.startsWith(m_lastText)) {
        const std::int64_t now = m_clock();
        for (qsizetype i = m_lastText.size(); i < text.size(); ++i)
            m_detector.feed(text[i], now);
        m_pauseTimer->start();
    } else {
        m_detector.reset();
        m_pauseTimer->stop();
    }
    m_lastText = text;
}

void BarcodeScanField::checkForEndedBurst()
{
    // If the timer fires while the burst still runs, it waits another interval rather than cutting
    // the code short.
    if (m_detector.isInBurst(m_clock())) {
        m_pauseTimer->start();
        return;
    }
    if (const auto code = m_detector.takeEndedBurst(m_clock()))
        deliver(*code);
}

void BarcodeScanField::onSubmitted()
{
    // Stopped and reset first, so the same code is not delivered again by the timer.
    m_pauseTimer->stop();
    m_detector.reset();
    const QString submitted = text();
    if (trimTrailingNewlines(submitted).isEmpty()) {
        clear();
        m_lastText.clear();
        return;
    }
    deliver(submitted);
}

void BarcodeScanField::deliver(const QString &code)
{
    // clear() does not emit textEdited, so the mirror is emptied by hand. Both happen before the
    // handler runs, which therefore finds the field ready for the next scan.
    m_lastText.clear();
    clear();
    if (m_onScan)
        m_onScan(code);
}

} // namespace tarsin

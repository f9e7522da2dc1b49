#pragma once

#include "sync/sync_status.h"
#include "sync/sync_status_texts.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

class QLabel;

namespace tarsin {

// The theme colour of a tone.
QColor syncToneColour(const QPalette &palette, SyncTone tone);

// The head of the status dialog: a large icon for the phase and "Cloud sync".
class SyncStatusHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusHeader)

public:
    explicit SyncStatusHeader(QWidget *parent);

    void setPhase(SyncPhase phase);
    // The icon name shown, for tests.
    QString iconName() const { return m_iconName; }

private:
    QLabel *m_icon;
    QString m_iconName;
};

} // namespace tarsin

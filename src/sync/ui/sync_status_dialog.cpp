#include "sync/ui/sync_status_dialog.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/ui_helpers.h"
#include "sync/sync_status_provider.h"
#include "sync/sync_status_texts.h"
#include "sync/ui/sync_status_header.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarsin {

SyncStatusDialog::SyncStatusDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_status(new ProviderWatch<SyncStatusSnapshot>(container, syncStatusProvider, this))
    , m_gate(new ProviderWatch<SyncGateDecision>(container, syncGateProvider, this))
    , m_header(new SyncStatusHeader(this))
    , m_rows(new QWidget(this))
    , m_lastError(new QWidget(this))
{
    setObjectName(QStringLiteral("syncStatusDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_header);

    m_rows->setObjectName(QStringLiteral("syncStatusRows"));
    auto *grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    layout->addWidget(m_rows);

    auto *lastError = new QVBoxLayout(m_lastError);
    lastError->setContentsMargins(0, 0, 0, 0);
    lastError->setSpacing(4);
    lastError->addWidget(makeLabel(QStringLiteral("Last error"), TextSlot::TitleSmall, m_lastError,
                                   QStringLiteral("syncLastErrorHeading")));
    m_lastErrorText =
        makeLabel(QString(), TextSlot::BodySmall, m_lastError, QStringLiteral("syncLastErrorText"));
    m_lastErrorText->setProperty("role", QStringLiteral("error"));
    m_lastErrorText->setWordWrap(true);
    lastError->addWidget(m_lastErrorText);
    layout->addWidget(m_lastError);

    QLabel *note = makeMutedLabel(
        QStringLiteral("Your business data is always safe on this device. Cloud sync is an "
                       "optional convenience to keep your shop in step across your own devices "
                       "\u2014 if it is offline or errors, you can keep billing as usual and it "
                       "will catch up automatically."),
        TextSlot::BodySmall, this, QStringLiteral("syncStatusNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    connect(m_status, &ProviderWatchBase::changed, this, &SyncStatusDialog::render);
    connect(m_gate, &ProviderWatchBase::changed, this, &SyncStatusDialog::render);
    render();
}

void SyncStatusDialog::render()
{
    // While the status loads, or after it failed, the engine counts as not running.
    const SyncStatusSnapshot snapshot =
        m_status->value() ? *m_status->value() : SyncStatusSnapshot::disabledSnapshot();
    const std::optional<SyncGateDecision> gate =
        m_gate->value() ? std::optional(*m_gate->value()) : std::nullopt;
    m_header->setPhase(snapshot.phase);

    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    clearLayout(grid);
    int at = 0;
    for (const SyncStatusRow &row : syncStatusRows(snapshot, gate)) {
        grid->addWidget(makeMutedLabel(row.label, TextSlot::BodyMedium, m_rows,
                                       row.objectName + QStringLiteral("Label")),
                        at, 0);
        QLabel *value = makeLabel(row.value, TextSlot::BodyMedium, m_rows, row.objectName);
        value->setWordWrap(true);
        grid->addWidget(value, at, 1);
        ++at;
    }

    const std::optional<QString> error = syncStatusLastError(snapshot);
    m_lastErrorText->setText(error.value_or(QString()));
    m_lastError->setVisible(error.has_value());
}

QCoro::Task<> openSyncStatusDialog(QWidget *from, ProviderContainer &container)
{
    DialogBuilder build = [&container](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Sync status"), window);
        dialog->setObjectName(QStringLiteral("syncStatusAppDialog"));
        dialog->setContent(new SyncStatusDialog(container, dialog));
        return dialog;
    };
    co_await showResponsiveDialog(from, std::move(build));
}

} // namespace tarsin

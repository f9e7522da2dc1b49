/*
 * Shows the state of the sync engine, its last error and the changes it has set aside, and lets
 * the user send those again. Two watches, on the status and on the gate decision, both lead to
 * render, which redraws the rows and error from their present values. The set-aside list needs a
 * database read, so render starts loadSetAside for it, and only when the count differs from
 * m_shownSetAside. sendAgain resets that count to force a fresh read. Both coroutines can outlive
 * the dialog and check for that after waiting.
 */
#include "sync/ui/sync_status_dialog.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/ui_helpers.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_engine_controller.h"
#include "sync/sync_status_provider.h"
#include "sync/sync_status_texts.h"
#include "sync/sync_upload_connector.h"
#include "sync/ui/sync_status_header.h"

#include <QCoro/QCoroFuture>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

SyncStatusDialog::SyncStatusDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_status(new ProviderWatch<SyncStatusSnapshot>(container, syncStatusProvider, this))
    , m_gate(new ProviderWatch<SyncGateDecision>(container, syncGateProvider, this))
    , m_header(new SyncStatusHeader(this))
    , m_rows(new QWidget(this))
    , m_lastError(new QWidget(this))
    , m_container(container)
    , m_setAside(new QWidget(this))
    , m_setAsideList(new QWidget(this))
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

    // Changes the backend refused for good, with the reason each was given.
    m_setAside->setObjectName(QStringLiteral("syncSetAside"));
    auto *aside = new QVBoxLayout(m_setAside);
    aside->setContentsMargins(0, 0, 0, 0);
    aside->setSpacing(4);
    aside->addWidget(makeLabel(QStringLiteral("Set aside"), TextSlot::TitleSmall, m_setAside,
                               QStringLiteral("syncSetAsideHeading")));
    m_setAsideList->setObjectName(QStringLiteral("syncSetAsideList"));
    auto *list = new QVBoxLayout(m_setAsideList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    aside->addWidget(m_setAsideList);
    QPushButton *again = makeButton(QStringLiteral("Send again"), ButtonVariant::Tonal, m_setAside,
                                    QStringLiteral("syncSendAgainButton"));
    connect(again, &QPushButton::clicked, this, [this] { sendAgain(); });
    aside->addWidget(again, 0, Qt::AlignLeft);
    // The section starts hidden and is shown only by loadSetAside, once it has read at least one
    // change.
    m_setAside->setVisible(false);
    layout->addWidget(m_setAside);

    QLabel *note = makeMutedLabel(
        QStringLiteral("Your business data is always safe on this device. Cloud sync is an "
                       "optional convenience to keep your shop in step across your own devices "
                       "\u2014 if it is offline or errors, you can keep billing as usual and it "
                       "will catch up automatically."),
        TextSlot::BodySmall, this, QStringLiteral("syncStatusNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    // Both signals are connected after the layouts and labels exist, since render writes to them
    // directly. The call below fills the dialog without waiting for either provider to change.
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

    // The cast relies on the constructor having installed a QGridLayout on m_rows. The grid is
    // emptied and refilled from row 0 on each render, with labels in column 0 and values in the
    // stretching column 1.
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

    // Status updates that leave the count alone cause no database read. The new count is stored
    // first because loadSetAside reads it and, as a QCoro task, starts running within the call.
    if (snapshot.setAside != m_shownSetAside) {
        m_shownSetAside = snapshot.setAside;
        loadSetAside();
    }
}

QCoro::Task<> SyncStatusDialog::loadSetAside()
{
    // The guard is taken before the first suspension, while the dialog surely exists; it turns
    // null if the dialog is destroyed during the read.
    QPointer<SyncStatusDialog> self(this);
    if (m_shownSetAside <= 0) {
        m_setAside->setVisible(false);
        co_return;
    }
    // The engine is fetched anew for each load rather than kept in a member, as there may be none
    // at the moment; the section is then hidden.
    SyncEngine *engine = m_container.read(syncEngineControllerProvider).currentEngine();
    if (engine == nullptr) {
        m_setAside->setVisible(false);
        co_return;
    }
    std::vector<SetAsideChange> changes;
    try {
        auto reading = engine->database().run([](SyncDatabase &db) { return setAsideChanges(db); });
        changes = co_await reading;
    } catch (const std::exception &) {
        // The file closed meanwhile: nothing to list.
    }
    // Closing the dialog during the read destroys its widgets, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    auto *list = static_cast<QVBoxLayout *>(m_setAsideList->layout());
    // The old lines stay up until the new ones are ready. Nothing suspends between clearing and
    // refilling, so two overlapping loads cannot mix their lines.
    clearLayout(list);
    // Caps the lines, not the read: with 23 changes, 20 are listed and a last line says "and 3
    // more"; with exactly 20 that line is absent.
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < changes.size() && i < kShown; ++i) {
        const SetAsideChange &change = changes[i];
        QLabel *line =
            makeLabel(change.table + QLatin1Char('/') + change.rowId + QStringLiteral(" \u2014 ") +
                          change.reason,
                      TextSlot::BodySmall, m_setAsideList, QStringLiteral("syncSetAsideRow"));
        line->setWordWrap(true);
        list->addWidget(line);
    }
    if (changes.size() > kShown)
        list->addWidget(makeMutedLabel(QStringLiteral("and ") +
                                           QString::number(changes.size() - kShown) +
                                           QStringLiteral(" more"),
                                       TextSlot::BodySmall, m_setAsideList));
    // After a failed read the vector is still empty, so the section hides just as it does when the
    // database lists nothing.
    m_setAside->setVisible(!changes.empty());
}

QCoro::Task<> SyncStatusDialog::sendAgain()
{
    QPointer<SyncStatusDialog> self(this);
    SyncEngine *engine = m_container.read(syncEngineControllerProvider).currentEngine();
    if (engine == nullptr)
        co_return;
    try {
        auto sending = engine->resendSetAside();
        co_await sending;
    } catch (const std::exception &) {
        // Not reached or refused as a session: the status shows why; the list stays.
    }
    if (!self)
        co_return;
    // No real count equals -1, so render reloads the list even if the number is unchanged. If 3
    // changes were sent and 3 are set aside again, comparing 3 with 3 would have left the old
    // reasons on screen. This also runs after a failed send.
    m_shownSetAside = -1;
    render();
}

QCoro::Task<> openSyncStatusDialog(QWidget *from, ProviderContainer &container)
{
    // The builder makes the frame as a child of the given window and the status view as a child of
    // the frame, so Qt's parent ownership frees both. The container is captured by reference and
    // kept by the view, so it must outlive the dialog.
    DialogBuilder build = [&container](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Sync status"), window);
        dialog->setObjectName(QStringLiteral("syncStatusAppDialog"));
        dialog->setContent(new SyncStatusDialog(container, dialog));
        return dialog;
    };
    co_await showResponsiveDialog(from, std::move(build));
}

} // namespace tarsin

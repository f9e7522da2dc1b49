#pragma once

#include "yearend/recycle_bin.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace tarsin {

class ListScreen;
class ProviderContainer;

// What was deleted, newest first, in a tab per kind, with the restore and the purge of one
// record and the purge of everything; every purge needs PURGE typed to confirm.
class RecycleBinScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecycleBinScreen)

public:
    RecycleBinScreen(ProviderContainer &container, QWidget *parent);

    ListScreen *list() const { return m_list; }

private:
    QCoro::Task<> restore(RecycleBinEntry entry);
    QCoro::Task<> purge(RecycleBinEntry entry);
    QCoro::Task<> purgeAll();

    ProviderContainer &m_container;
    ListScreen *m_list;
};

// The purge confirmation: true only when it closed with "Purge", which is enabled while the
// field reads PURGE (trimmed, any case).
QCoro::Task<bool> showPurgeConfirm(QWidget *parent, QString title, QString message);

// "Type PURGE to confirm" accepts the word in any case with spaces around it.
bool purgeConfirmMatches(const QString &typed);

// The text under an entry's title: its subtitle and the IST date of its deletion.
QString recycleBinEntryDetail(const RecycleBinEntry &entry);

} // namespace tarsin

#pragma once

#include "database/tables/party_tables.h"
#include "parties/party_ledger_entry.h"
#include "parties/party_list.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>

namespace tarsin {

class ListScreen;
class ProviderContainer;
class SegmentedControl;
template <class T> class ProviderWatch;

// "/parties": every live customer and vendor with its outstanding balance, searched by name,
// GSTIN or phone, narrowed to customers or vendors and to one group; the editor, the groups,
// the custom fields and the import start here, and each row offers its statement, its edit
// and its deletion (a hide when invoices name it).
class PartiesScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartiesScreen)

public:
    explicit PartiesScreen(ProviderContainer &container, QWidget *parent = nullptr);

    ListScreen *list() const { return m_list; }

private:
    // The outstanding balances as the screen last heard them, read from any thread.
    class Balances
    {
    public:
        void set(const PartyOutstandingMap *map);
        std::optional<std::int64_t> of(std::int64_t partyId) const;

    private:
        mutable std::mutex m_lock;
        PartyOutstandingMap m_map;
        bool m_known = false;
    };

    QWidget *buildFilters();
    bool groupExists(const QString &uuid) const;
    void push(const QString &location);
    QCoro::Task<> newParty();
    QCoro::Task<> editParty(std::int64_t id);
    QCoro::Task<> sendReminder(std::int64_t id);
    QCoro::Task<> sendWhatsApp(std::int64_t id);
    QCoro::Task<> deleteParty(PartyListRow row);

    ProviderContainer &m_container;
    ListScreen *m_list;
    SegmentedControl *m_scope = nullptr;
    PartyScope m_scopeValue = PartyScope::Both;
    std::optional<QString> m_group;
    std::shared_ptr<Balances> m_balances;
    ProviderWatch<PartyOutstandingMap> *m_outstanding = nullptr;
    ProviderWatch<std::vector<PartyGroup>> *m_groups = nullptr;
};

} // namespace tarsin

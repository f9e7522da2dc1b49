/*
 * Hands each party operation to the database as a function that builds its DAOs on the connection
 * it receives, and returns a future for the result. Single reads and single-step writes go through
 * run, while writes that check names or take several steps go through transaction. The functions
 * capture their arguments by value, because they may run after the caller's own variables are
 * gone. An exception thrown inside one reaches the caller through the future.
 */
#include "parties/party_repository.h"

#include "database/app_database.h"
#include "parties/parties_dao.h"
#include "parties/party_balances_dao.h"
#include "parties/party_custom_fields_dao.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

#include <QFuture>

#include <algorithm>

namespace tarsin {

PartyRepository::PartyRepository(AppDatabase &db)
    : m_db(&db)
{
}

// Shared by create, update and save, so all three write the same fields and check the name alike.
PartiesCompanion PartyRepository::partyChanges(const PartyInput &input)
{
    PartiesCompanion changes;
    changes.type = input.type;
    // The name is the one field not copied as it stands: storedName may refuse it, and the second
    // argument names the field.
    changes.name = storedName(input.name, QStringLiteral("Party name"));
    changes.gstin = input.gstin;
    changes.stateCode = input.stateCode;
    changes.phone = input.phone;
    changes.email = input.email;
    changes.billingAddress = input.billingAddress;
    changes.shippingAddress = input.shippingAddress;
    changes.openingBalancePaise = input.openingBalancePaise;
    changes.balanceType = input.balanceType;
    changes.groupUuid = input.groupUuid;
    changes.creditLimitPaise = input.creditLimitPaise;
    return changes;
}

QFuture<std::vector<Party>> PartyRepository::getLiveParties() const
{
    return m_db->run([](Connection &c) { return PartiesDao(c).getLiveParties(); });
}

QFuture<std::optional<Party>> PartyRepository::getPartyById(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartiesDao(c).getPartyById(id); });
}

QFuture<std::vector<Party>> PartyRepository::searchPartiesByName(const QString &text) const
{
    return m_db->run([text](Connection &c) { return PartiesDao(c).searchPartiesByName(text); });
}

QFuture<Party> PartyRepository::createParty(const PartyInput &input) const
{
    // Checked on the worker, so a refused name reaches the caller through the future.
    return m_db->transaction([input](Connection &c) {
        PartiesDao dao(c);
        // The row is read back within the same transaction, so the caller gets the party as
        // stored, with its new id; the insert just before is why the result is dereferenced
        // unchecked.
        return *dao.getPartyById(dao.insertParty(partyChanges(input)));
    });
}

QFuture<Party> PartyRepository::updateParty(std::int64_t id, const PartyInput &input) const
{
    return m_db->transaction([id, input](Connection &c) {
        PartiesDao dao(c);
        dao.updatePartyRow(id, partyChanges(input));
        auto party = dao.getPartyById(id);
        // The update itself does not report a missing party here; reading the row back does.
        // Throwing inside the transaction makes the future fail instead of yielding a party.
        if (!party)
            throw InvalidStateError(QStringLiteral("This party was deleted or does not exist."));
        return *party;
    });
}

QFuture<Party>
PartyRepository::saveParty(std::optional<std::int64_t> id, const PartyInput &input,
                           const std::vector<std::pair<QString, QString>> &customValues) const
{
    return m_db->transaction([id, input, customValues](Connection &c) {
        PartiesDao dao(c);
        std::int64_t partyId = 0;
        // Both branches leave the id in partyId, since the custom values below need it and a new
        // party has none until it is inserted.
        if (id) {
            dao.updatePartyRow(*id, partyChanges(input));
            partyId = *id;
        } else {
            partyId = dao.insertParty(partyChanges(input));
        }
        auto party = dao.getPartyById(partyId);
        // This check stands before the custom values, so none is written for a party that is not
        // live.
        if (!party)
            throw InvalidStateError(QStringLiteral("This party was deleted or does not exist."));
        PartyCustomFieldsDao values(c);
        for (const auto &[fieldUuid, value] : customValues) {
            // Trimming serves only the blank test; a value such as " A1 " is passed on with its
            // spaces.
            if (!value.trimmed().isEmpty())
                values.setValue(fieldUuid, partyId, value);
        }
        return *party;
    });
}

QFuture<bool> PartyRepository::deleteParty(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartiesDao(c).softDeleteParty(id); });
}

QFuture<bool> PartyRepository::restoreParty(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartiesDao(c).restoreParty(id); });
}

QFuture<bool> PartyRepository::purgePartyIfUnused(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartiesDao(c).purgePartyIfUnused(id); });
}

QFuture<int> PartyRepository::importParties(const std::vector<PartyImportRow> &rows) const
{
    // The future is already finished with 0, so callers need no special case for an empty file.
    if (rows.empty())
        return QtFuture::makeReadyFuture(0);
    return m_db->transaction([rows](Connection &c) {
        // The captured rows are const inside the function, so the names are changed in a copy. All
        // names are checked before the first row is handed to the DAO, and one refused name stops
        // the whole import.
        std::vector<PartyImportRow> stored = rows;
        for (PartyImportRow &row : stored)
            row.name = storedName(row.name, QStringLiteral("Party name"));
        return PartiesDao(c).importParties(stored);
    });
}

QFuture<std::int64_t> PartyRepository::countPartyInvoices(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartiesDao(c).countLiveInvoicesOfParty(id); });
}

QFuture<std::int64_t> PartyRepository::partyOutstandingPaise(std::int64_t id) const
{
    return m_db->run([id](Connection &c) -> std::int64_t {
        // The balance is asked for only after the party is found live, which is what makes a
        // deleted party count as 0 even if it still has invoices or payments.
        const auto party = PartiesDao(c).getPartyById(id);
        if (!party)
            return 0;
        return PartyBalancesDao(c).partyBalance(id);
    });
}

QFuture<std::optional<std::int64_t>> PartyRepository::oldestUnpaidDate(std::int64_t id) const
{
    return m_db->run([id](Connection &c) -> std::optional<std::int64_t> {
        PartiesDao dao(c);
        // An empty result can therefore also mean that the party is not live.
        if (!dao.getPartyById(id))
            return std::nullopt;
        return dao.oldestUnpaidDate(id);
    });
}

QFuture<std::vector<PartyLedgerEntry>> PartyRepository::getPartyLedgerEntries(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { return PartyBalancesDao(c).getPartyLedgerEntries(id); });
}

QFuture<std::optional<PartyLedgerSource>>
PartyRepository::getPartyLedgerSource(std::int64_t id) const
{
    return m_db->run([id](Connection &c) -> std::optional<PartyLedgerSource> {
        auto party = PartiesDao(c).getPartyById(id);
        if (!party)
            return std::nullopt;
        // The entries are looked up by id, not through the party, which has already been moved
        // from at that point.
        return PartyLedgerSource{std::move(*party), PartyBalancesDao(c).getPartyLedgerEntries(id)};
    });
}

QFuture<std::optional<PartyLedgerView>>
PartyRepository::getPartyLedgerView(std::int64_t id, std::int64_t from, std::int64_t to,
                                    std::size_t leading) const
{
    return m_db->run([=](Connection &c) -> std::optional<PartyLedgerView> {
        auto party = PartiesDao(c).getPartyById(id);
        if (!party)
            return std::nullopt;
        // Statement, references and balance are read through one DAO on one connection, within a
        // single run.
        PartyBalancesDao balances(c);
        // The opening balance is signed first, because the lines' running balances start from it.
        auto statement = std::make_shared<const PartyStatementLines>(balances.partyStatementLines(
            id, signedOpeningBalance(party->openingBalancePaise, party->balanceType), from, to));
        // The span may not reach past the lines, hence the smaller of the two counts: with leading
        // 50 and 12 lines, 12 references are read. This must come before the statement is moved
        // into the view.
        std::vector<QString> refs = balances.partyLineRefs(
            std::span(statement->lines).first(std::min(leading, statement->lines.size())));
        // No period is passed, so this can differ from the statement's closing balance.
        const std::int64_t outstanding = balances.partyBalance(id);
        return PartyLedgerView{std::move(*party), std::move(statement), outstanding,
                               std::move(refs)};
    });
}

QFuture<std::vector<QString>>
PartyRepository::partyLineRefs(std::vector<PartyStatementLine> lines) const
{
    // Moving the lines into the function spares a copy of a long list and keeps them alive until
    // it runs.
    return m_db->run([lines = std::move(lines)](Connection &c) {
        return PartyBalancesDao(c).partyLineRefs(lines);
    });
}

LiveQuery<std::vector<Party>> *PartyRepository::watchLiveParties(QObject *parent) const
{
    return m_db->watch([](Connection &c) { return PartiesDao(c).getLiveParties(); }, parent);
}

LiveQuery<PartyOutstandingMap> *PartyRepository::watchPartyOutstanding(QObject *parent) const
{
    return m_db->watch([](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); },
                       parent);
}

} // namespace tarsin

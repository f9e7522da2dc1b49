#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace tarsin {
class Connection;
} // namespace tarsin

namespace tarsin::test {

// What the crash writers reported committed in one shop, line by line. A "try" line opens a
// write that its result line (or "refused") closes, so after a kill at most one write is in
// doubt: it may have committed or not.
class WriterReports final
{
public:
    struct Bill
    {
        QString type;
        QString number;
        bool isLive = true;
        std::int64_t totalPaise = 0;
    };
    struct Document
    {
        QString number;
        std::optional<std::int64_t> convertedInto;
    };
    struct Payment
    {
        std::optional<std::int64_t> invoiceId;
        std::int64_t amountPaise = 0;
        QString chequeStatus; // "bounced" or "cleared" once reported, else empty
        // Settled from it, the allocations deleted with their bills included
        std::int64_t allocatedPaise = 0;
    };

    // One whole line of a writer's output.
    void take(const QByteArray &line);
    // The write in doubt, as its "try" line names it; empty when none is.
    QString writeInDoubt() const { return m_inDoubt; }

    // After a kill: takes the write in doubt, and whatever it may have added without a line,
    // from the file as it stands. Reported facts are never overwritten by anything else.
    void adoptUnreported(Connection &connection);
    // The reported facts that the file does not hold.
    QStringList missing(Connection &connection) const;

    std::size_t factCount() const { return m_facts; }

private:
    bool m_hasProfile = false;
    // Id to whether it is live; deleted ones were sent to the recycle bin.
    std::map<std::int64_t, bool> m_items;
    std::map<std::int64_t, bool> m_parties;
    std::map<std::int64_t, bool> m_templates;
    std::set<std::int64_t> m_purgedPayments;
    std::map<std::int64_t, Bill> m_bills;
    std::map<std::int64_t, Document> m_documents;
    std::map<std::int64_t, Payment> m_payments;
    QString m_inDoubt;
    std::size_t m_facts = 0;
};

// sqlite_master of a database, one line per object, in name order.
QStringList schemaOf(Connection &connection);

// What must hold in a shop's file after any kill, whatever was written: a sound file with the
// complete schema and its first rows, whole bills and documents with their stock, serials and
// payments, a paid amount and status that follow from the payments, and gap-free numbering
// under each counter. One line per problem; empty when the books are sound.
QStringList bookProblems(Connection &connection, const QStringList &referenceSchema);

} // namespace tarsin::test

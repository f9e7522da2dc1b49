#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <vector>

namespace tarsin {

class DataTableView;

// The texts of a long statement's rows, read a page at a time as the rows show: a statement is
// read narrow (dates, amounts, balances) in full and the text of a row only once it is on screen
// or near it. `read(first, count)` reads the texts of the table's rows [first, first + count).
class StatementTexts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatementTexts)

public:
    using Read = std::function<QFuture<std::vector<QString>>(int first, int count)>;
    static constexpr int kPage = 200;

    // `leading` holds the texts of the first rows, read with the statement.
    StatementTexts(DataTableView *table, int rows, std::vector<QString> leading, Read read);

    // Null while the row's text is not read yet.
    const QString *text(int row) const;

signals:
    void arrived();

private:
    void readShown();
    void readPage(int page);

    DataTableView *m_table;
    Read m_read;
    std::vector<QString> m_texts;
    std::vector<bool> m_known;
    std::set<int> m_asked;
};

} // namespace tarsin

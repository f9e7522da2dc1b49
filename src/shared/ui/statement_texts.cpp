#include "shared/ui/statement_texts.h"

#include "shared/ui/data_table_view.h"

#include <QFutureWatcher>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace tarsin {

StatementTexts::StatementTexts(DataTableView *table, int rows, std::vector<QString> leading,
                               Read read)
    : QObject(table)
    , m_table(table)
    , m_read(std::move(read))
    , m_texts(std::size_t(rows))
    , m_known(std::size_t(rows), false)
{
    const std::size_t known = std::min(leading.size(), m_texts.size());
    std::move(leading.begin(), leading.begin() + std::ptrdiff_t(known), m_texts.begin());
    std::fill(m_known.begin(), m_known.begin() + std::ptrdiff_t(known), true);
    for (int page = 0; (page + 1) * kPage <= int(known); ++page)
        m_asked.insert(page);
    if (known > 0 && int(known) == rows)
        m_asked.insert(int(known - 1) / kPage);
    QScrollBar *bar = table->tableView()->verticalScrollBar();
    // A scroll, and the grid laid out or given more rows.
    connect(bar, &QScrollBar::valueChanged, this, [this] { readShown(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { readShown(); });
    connect(this, &StatementTexts::arrived, this,
            [this] { m_table->tableView()->viewport()->update(); });
    // Rows given to a table that keeps its scroll place may show past the first page at once,
    // with no scroll to tell.
    QMetaObject::invokeMethod(this, &StatementTexts::readShown, Qt::QueuedConnection);
}

const QString *StatementTexts::text(int row) const
{
    return row >= 0 && std::size_t(row) < m_known.size() && m_known[std::size_t(row)]
               ? &m_texts[std::size_t(row)]
               : nullptr;
}

void StatementTexts::readShown()
{
    const QTableView *grid = m_table->tableView();
    const int count = std::min(grid->model()->rowCount(), int(m_texts.size()));
    const int height = grid->viewport()->height();
    if (count == 0 || !grid->isVisible() || height <= 0)
        return; // laid out later, and asked again then
    const int first = std::max(grid->rowAt(0), 0);
    int last = grid->rowAt(height - 1);
    if (last < 0)
        last = count - 1; // the rows end above the bottom
    // The page after the last row shown too, so that rows scrolled to a little have theirs.
    const int lastPage = std::min(last / kPage + 1, (count - 1) / kPage);
    for (int page = first / kPage; page <= lastPage; ++page) {
        if (m_asked.insert(page).second)
            readPage(page);
    }
}

void StatementTexts::readPage(int page)
{
    const int first = page * kPage;
    const int count = std::min(kPage, int(m_texts.size()) - first);
    auto *watcher = new QFutureWatcher<std::vector<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, page, first] {
        watcher->deleteLater();
        try {
            std::vector<QString> texts = watcher->result();
            for (std::size_t i = 0; i < texts.size() && first + int(i) < int(m_texts.size()); ++i) {
                m_texts[std::size_t(first) + i] = std::move(texts[i]);
                m_known[std::size_t(first) + i] = true;
            }
            emit arrived();
        } catch (...) {
            // Asked again when next shown; the rows keep their amounts meanwhile.
            m_asked.erase(page);
        }
    });
    watcher->setFuture(m_read(first, count));
}

} // namespace tarsin

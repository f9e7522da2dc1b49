#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace tarsin {

// The rows of a list screen as the live query read them: one immutable vector shared by the
// provider, the selection and the table, so a screen never copies its rows.
template <class Row> using ListRows = std::shared_ptr<const std::vector<Row>>;

// Shares rows read for a list. When the last holder of many rows lets go of them, wherever
// that is (a list read again after a write while no screen shows it, a provider disposed),
// they are freed on a pool thread: freeing a million rows' texts holds up the UI thread for a
// good part of a second.
template <class Row> ListRows<Row> shareRows(std::vector<Row> rows)
{
    constexpr std::size_t kFreedAwayFrom = 5'000;
    if (rows.size() < kFreedAwayFrom)
        return std::make_shared<const std::vector<Row>>(std::move(rows));
    auto owned = std::make_unique<const std::vector<Row>>(std::move(rows));
    return ListRows<Row>(owned.release(), [](const std::vector<Row> *gone) {
        std::shared_ptr<const std::vector<Row>> held(gone);
        // No pool once the application has gone: then they go here.
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([held = std::move(held)]() mutable { held.reset(); });
    });
}

// Lets go of rows a list no longer shows; when this was the last hold they are freed on a pool
// thread, since freeing a hundred thousand rows' texts would hold up the UI thread for
// milliseconds.
template <class Row> void releaseInBackground(ListRows<Row> rows)
{
    if (rows && rows.use_count() == 1)
        QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable { rows.reset(); });
}

// The indices of the rows that pass, in row order.
template <class Row>
std::vector<int> passingRows(const std::vector<Row> &rows,
                             const std::function<bool(const Row &)> &test)
{
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (test(rows[i]))
            shown.push_back(int(i));
    }
    return shown;
}

// The same for a long list, or for the rows of `within` alone (indices in row order): slices
// of it tested on the pool's threads at once. The calling thread tests slices too, so a pool
// thread may call it; the test is called from several threads and must only read.
template <class Row>
std::vector<int> passingRowsAtOnce(const std::vector<Row> &rows,
                                   const std::function<bool(const Row &)> &test,
                                   const std::vector<int> *within = nullptr)
{
    constexpr std::size_t kSlice = 65'536;
    const std::size_t count = within ? within->size() : rows.size();
    const auto testSlice = [&](std::size_t from, std::size_t to, std::vector<int> &passed) {
        for (std::size_t k = from; k < to; ++k) {
            const int i = within ? (*within)[k] : int(k);
            if (test(rows[std::size_t(i)]))
                passed.push_back(i);
        }
    };
    if (count <= kSlice) {
        std::vector<int> shown;
        shown.reserve(count);
        testSlice(0, count, shown);
        return shown;
    }
    std::vector<std::vector<int>> parts((count + kSlice - 1) / kSlice);
    QtConcurrent::blockingMap(parts, [&](std::vector<int> &part) {
        const std::size_t from = std::size_t(&part - parts.data()) * kSlice;
        testSlice(from, std::min(count, from + kSlice), part);
    });
    std::size_t passed = 0;
    for (const std::vector<int> &part : parts)
        passed += part.size();
    std::vector<int> shown;
    shown.reserve(passed);
    for (const std::vector<int> &part : parts)
        shown.insert(shown.end(), part.begin(), part.end());
    return shown;
}

// Which of the loaded rows a list shows: the indices of the rows that pass the screen's test,
// in row order. A test that only narrows the last one (the search text grew by a letter, the
// rest unchanged) runs over the rows shown, not over all of them.
template <class Row> class ListSelection final
{
public:
    using Test = std::function<bool(const Row &)>;

    const ListRows<Row> &rows() const { return m_rows; }
    const std::vector<int> &shown() const { return m_shown; }
    // All loaded rows, before the test.
    std::size_t total() const { return m_rows ? m_rows->size() : 0; }
    const Row &shownRow(std::size_t i) const { return (*m_rows)[std::size_t(m_shown[i])]; }

    void setRows(ListRows<Row> rows)
    {
        m_rows = std::move(rows);
        select(false);
    }

    // `narrows`: every row the new test keeps, the previous one kept too.
    void setTest(Test test, bool narrows)
    {
        m_test = std::move(test);
        select(narrows);
    }

    // Rows, their test and the indices that pass it, worked out elsewhere (passingRows on a
    // pool thread); nothing is tested again.
    void assign(ListRows<Row> rows, Test test, std::vector<int> shown)
    {
        m_rows = std::move(rows);
        m_test = std::move(test);
        m_shown = std::move(shown);
    }

private:
    void select(bool narrows)
    {
        if (!m_rows) {
            m_shown.clear();
            return;
        }
        const std::vector<Row> &rows = *m_rows;
        if (!m_test) {
            m_shown.resize(rows.size());
            std::iota(m_shown.begin(), m_shown.end(), 0);
            return;
        }
        if (narrows) {
            std::erase_if(m_shown, [&](int i) { return !m_test(rows[std::size_t(i)]); });
            return;
        }
        m_shown = passingRows(rows, m_test);
    }

    ListRows<Row> m_rows;
    Test m_test;
    std::vector<int> m_shown;
};

} // namespace tarsin

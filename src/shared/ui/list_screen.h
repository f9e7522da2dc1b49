#pragma once

#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/provider_watch.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <typeinfo>
#include <utility>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tarsin {

class FlowLayout;

// Each sorted column's keys of every loaded row, made once for those rows (a name lower-cased
// costs more than the sort) and kept until other rows arrive. Any thread may ask.
template <class Row> class RowSortKeys final
{
public:
    using Keys = std::shared_ptr<const std::vector<SortKey>>;

    Keys of(const ListRows<Row> &rows, int column, const std::function<SortKey(const Row &)> &key)
    {
        const std::lock_guard lock(m_mutex);
        // Compared by owner, not address: a new list may take the place of one freed.
        if (m_rows.owner_before(rows) || rows.owner_before(m_rows) || m_rows.expired()) {
            m_rows = rows;
            m_keys.clear();
        }
        Keys &made = m_keys[column];
        if (!made) {
            auto keys = std::make_shared<std::vector<SortKey>>();
            keys->reserve(rows->size());
            for (const Row &row : *rows)
                keys->push_back(key(row));
            made = std::move(keys);
        }
        return made;
    }

private:
    std::mutex m_mutex;
    std::weak_ptr<const std::vector<Row>> m_rows;
    std::map<int, Keys> m_keys;
};

// A button of a list's toolbar; on a compact window it shows only its icon, its text as the
// tooltip.
struct ListButton
{
    QString text;
    QString icon;
    bool filled = false;
    QString objectName;
    std::function<void()> onClicked;
};

// The bar under a list: the count of the rows shown and labelled sums, the last one bold.
struct ListTotals
{
    QString countText;
    QList<std::pair<QString, QString>> figures;
};

// What the table shows when nothing passes: `noMatchText` while the list has rows, otherwise
// an icon, a title, a line of text and a button.
struct ListEmptyContent
{
    QString noMatchText;
    QString icon;
    QString title;
    QString text;
    QString buttonText;
    std::function<void()> onButton;
};

// One list screen of the program: a live query's rows, the columns that show them, and the
// test of a row against the chosen filter chip and the search text.
template <class Row> struct ListScreenSetup
{
    QString title;
    QString searchHint; // no search field when empty
    int searchMaxWidth = 280;
    // Chip texts; the first keeps every row.
    QStringList filters;
    QList<ListButton> buttons;
    // Compact windows keep a title row above the search (else the search leads the toolbar).
    bool compactKeepsTitle = false;
    // Loading failures read this prefix and the error.
    QString errorPrefix = QStringLiteral("Error: ");
    DataTableConfig<Row> table;
    // The query is trimmed and lower-cased; filter is the chip's index.
    using Matches = std::function<bool(const Row &, int filter, const QString &query)>;
    Matches matches;
    // For a screen whose test also reads its own filters: the test with those filters as they
    // are now, copied into it, so that it may run on a pool thread (testAwayAbove). Asked on
    // the UI thread at each refresh; takes the place of `matches`.
    std::function<Matches()> matchesNow;
    std::function<ListTotals(const ListSelection<Row> &)> totals; // no bar when empty
    ListEmptyContent empty;
    // Ctrl+N anywhere on the screen.
    std::function<void()> onNew;
    // Whether the screen's own filter controls (addFilterWidget) narrow the rows now.
    std::function<bool()> ownFiltersNarrow;
    // The first rows in the list's own order, read ahead of the whole list so the screen
    // shows them at once; the count and the totals wait for the whole list.
    std::function<QFuture<ListRows<Row>>()> firstRows;
    // A list of more rows than this tests them on a pool thread, so that a letter typed into
    // the search never holds up the window: the first matches among the leading rows show at
    // once, every match and the totals when the whole test is done. Only for a test, totals
    // and sort keys that read nothing but the rows, the chip, the query and what `matchesNow`
    // copied (or what is safe to read from any thread), as they run on that thread.
    // 0: always on the UI thread.
    std::size_t testAwayAbove = 0;
};

// The shared frame of the list screens: a toolbar (title, the count of all rows, the search
// field with its clear button, the buttons), the filter chips, the sortable table over the
// rows that pass, its empty content and the totals bar. The rows come from a live provider
// and are never copied: the selection keeps indices into them, and typing one more letter
// tests only the rows already shown.
class ListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListScreen)

public:
    explicit ListScreen(QWidget *parent = nullptr);
    ~ListScreen() override;

    // Once. The screen watches the provider from here on.
    template <class Row>
    void configure(ProviderContainer &container, const Provider<LiveValue<ListRows<Row>>> &rows,
                   ListScreenSetup<Row> setup)
    {
        auto binding = std::make_shared<Binding<Row>>();
        binding->setup = std::move(setup);
        m_binding = binding;
        // Asked first, so the worker reads the short page before the whole list.
        if (binding->setup.firstRows) {
            auto *early = new QFutureWatcher<ListRows<Row>>(this);
            connect(early, &QFutureWatcherBase::finished, this, [this, binding, early] {
                early->deleteLater();
                if (binding->watch->value() || early->future().isCanceled())
                    return;
                try {
                    binding->first = early->future().result();
                } catch (...) {
                    return; // the whole list will say what went wrong
                }
                refresh(true);
            });
            early->setFuture(binding->setup.firstRows());
        }
        auto *watch = new ProviderWatch<ListRows<Row>>(container, rows, this);
        binding->watch = watch;
        m_table->configure(binding->setup.table);
        build(binding->setup.title, binding->setup.searchHint, binding->setup.searchMaxWidth,
              binding->setup.filters, binding->setup.buttons, binding->setup.compactKeepsTitle,
              binding->setup.empty, binding->setup.onNew);
        m_errorPrefix = binding->setup.errorPrefix;
        m_state = [binding]() -> State {
            if (binding->watch->hasError())
                return {false, binding->watch->errorText(), false};
            if (binding->watch->value())
                return {true, {}, false};
            return {binding->first != nullptr, {}, binding->first != nullptr};
        };
        m_select = [this, binding](bool rowsChanged, bool narrows) {
            ListSelection<Row> &selection = binding->selection;
            if (rowsChanged) {
                const ListRows<Row> *loaded = binding->watch->value();
                binding->latest = loaded ? *loaded : binding->first;
                if (loaded)
                    binding->first.reset();
            }
            // The first chip and no search keep every row without asking each.
            typename ListSelection<Row>::Test test;
            const bool ownNarrow =
                binding->setup.ownFiltersNarrow && binding->setup.ownFiltersNarrow();
            const bool hasTest = binding->setup.matches || binding->setup.matchesNow;
            if (hasTest && (m_filter != 0 || !m_query.isEmpty() || ownNarrow)) {
                test = [matches = binding->setup.matchesNow ? binding->setup.matchesNow()
                                                            : binding->setup.matches,
                        filter = m_filter,
                        query = m_query](const Row &row) { return matches(row, filter, query); };
            }
            const ListRows<Row> current = binding->latest;
            const std::size_t total = current ? current->size() : 0;
            // Every test since the last finished selection kept only rows it kept: the new one
            // needs to look at those alone.
            const bool narrowing =
                narrows && !rowsChanged && binding->chainNarrows && selection.rows() == current;
            const std::size_t away = binding->setup.testAwayAbove;
            if (away > 0 && total > away) {
                binding->chainNarrows = narrowing;
                auto within = narrowing
                                  ? std::make_shared<const std::vector<int>>(selection.shown())
                                  : std::shared_ptr<const std::vector<int>>();
                auto kept = narrowing ? binding->kept : std::shared_ptr<const KeptOrder>();
                // A letter or a chip shows its first matches at once, and so does a table with
                // nothing on it yet; new rows and a cleared search keep the rows shown until
                // the whole list is ordered.
                if ((test && !rowsChanged) || m_table->rowCount() == 0) {
                    std::vector<int> page;
                    if (test) {
                        page = leadingMatches(*current, test, within.get());
                    } else {
                        page.resize(std::min(total, kLeadingMatches));
                        std::iota(page.begin(), page.end(), 0);
                    }
                    if (!page.empty())
                        m_table->setRows(current, std::move(page));
                }
                const std::size_t pageSize = std::size_t(m_table->rowCount());
                // Everything that reads every row happens here, away from the UI thread: the
                // test, the order, the totals; the table gets its rows ready to show.
                QThreadPool::globalInstance()->start([screen = QPointer<ListScreen>(this), binding,
                                                      rows = current, test, within, kept,
                                                      ordering = m_table->ordering<Row>(),
                                                      totals = binding->setup.totals,
                                                      generation = m_generation]() mutable {
                    std::vector<int> shown;
                    if (!test) {
                        shown.resize(rows->size());
                        std::iota(shown.begin(), shown.end(), 0);
                    } else {
                        shown = passingRowsAtOnce(*rows, test, within.get());
                    }
                    // A narrowed search under the same sort keeps the order it narrows, so
                    // only the rows that fell out go; a sort again would cost the most here.
                    const bool sameSort = kept && within && kept->column == ordering.column &&
                                          kept->ascending == ordering.ascending &&
                                          kept->order.size() == within->size();
                    auto order = sameSort ? narrowedOrder(*within, kept->order, shown)
                                          : sortedBy(ordering, rows, shown, *binding);
                    auto keptNow = std::make_shared<const KeptOrder>(
                        KeptOrder{ordering.column, ordering.ascending, order.order});
                    std::vector<int> tableRows = shown;
                    auto passed = std::make_shared<ListSelection<Row>>();
                    passed->assign(rows, std::move(test), std::move(shown));
                    Selected selected{rows->size(), tableRows.size(),
                                      totals ? totals(*passed) : ListTotals{}, false};
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [screen, binding = std::move(binding), passed = std::move(passed),
                         tableRows = std::move(tableRows), ordering = std::move(ordering),
                         order = std::move(order), selected = std::move(selected),
                         keptNow = std::move(keptNow), generation]() mutable {
                            if (!screen || screen->m_generation != generation)
                                return;
                            // The old rows and indices go on a pool thread: freeing them
                            // here would cost the UI thread more than showing the new.
                            auto previous = std::make_shared<ListSelection<Row>>(
                                std::exchange(binding->selection, std::move(*passed)));
                            binding->chainNarrows = true;
                            binding->kept = std::move(keptNow);
                            screen->m_table->setRows(binding->selection.rows(),
                                                     std::move(tableRows), ordering,
                                                     std::move(order));
                            QThreadPool::globalInstance()->start(
                                [previous = std::move(previous)]() mutable { previous.reset(); });
                            screen->showSelected(selected, screen->m_state().partial);
                        },
                        Qt::QueuedConnection);
                });
                return Selected{total, pageSize, {}, true};
            }
            ListRows<Row> previous = selection.rows();
            if (previous != current)
                selection.assign(current, nullptr, {});
            selection.setTest(std::move(test), narrowing);
            binding->chainNarrows = true;
            binding->kept.reset();
            m_table->setRows(selection);
            if (previous != current)
                releaseInBackground(std::move(previous));
            return selectedOf(binding);
        };
        connect(watch, &ProviderWatchBase::changed, this, [this] { refresh(true); });
        if (!watch->value()) {
            refresh(true);
            return;
        }
        // Rows already loaded (a list shown again) fill the table in the event after the one
        // that makes the screen, so that neither holds up the window for long; it comes before
        // the first paint, which shows the rows.
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (m_fillQueued)
                refresh(true);
        });
    }

    DataTableView *table() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    int filter() const { return m_filter; }
    // Back to the first chip and an empty search (a screen reused for another kind).
    void resetFilters();
    // Tests every row again and redraws the cells, after the screen's own filters or what
    // its cells read besides the rows changed.
    void refilter();
    // For a screen whose test reads more than the chip and the search (a category, a set that
    // a provider gives): a control after the chips, a chip shown or not, the chip chosen, and
    // refilter() once that outside state changed.
    void addFilterWidget(QWidget *widget);
    void setFilterChipVisible(int filter, bool visible);
    void setFilter(int filter);
    // On a compact window the toolbar button of that object name gives way to an entry of the
    // toolbar's More menu, which stands before the first filled button.
    void moveToCompactMenu(const QString &buttonName, const QString &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct BindingBase
    {
        virtual ~BindingBase() = default;
    };
    // The order the table was given for the selection's rows, under that sort.
    struct KeptOrder
    {
        std::optional<int> column;
        bool ascending = true;
        std::vector<int> order; // positions in the selection's rows, in view order
    };
    template <class Row> struct Binding final : BindingBase
    {
        ListScreenSetup<Row> setup;
        ProviderWatch<ListRows<Row>> *watch = nullptr;
        ListSelection<Row> selection;
        ListRows<Row> first;  // the early page, until the whole list is there
        ListRows<Row> latest; // the rows of the newest refresh, tested or being tested
        bool chainNarrows = true;
        std::shared_ptr<const KeptOrder> kept; // null: the table worked out its own order
        std::shared_ptr<RowSortKeys<Row>> sortKeys = std::make_shared<RowSortKeys<Row>>();
    };
    struct State
    {
        bool loaded;
        QString error;
        bool partial; // only the early page so far
    };
    struct Selected
    {
        std::size_t total;
        std::size_t shown;
        ListTotals totals;
        bool testing = false; // only the leading matches so far
    };
    // The first matches among the leading rows (or among `within`, the rows an earlier test
    // kept), found at once while the whole test runs elsewhere.
    template <class Row>
    static std::vector<int> leadingMatches(const std::vector<Row> &rows,
                                           const std::function<bool(const Row &)> &test,
                                           const std::vector<int> *within)
    {
        std::vector<int> page;
        const std::size_t looked = within ? within->size() : rows.size();
        for (std::size_t k = 0; k < std::min(looked, kLeadingRows); ++k) {
            const int i = within ? (*within)[k] : int(k);
            if (test(rows[std::size_t(i)])) {
                page.push_back(i);
                if (page.size() == kLeadingMatches)
                    break;
            }
        }
        return page;
    }
    // The order of `shown`, rows that `before` held too (both in row order), that keeps the
    // view order `kept` gave `before`: what sorting them again would give, ties too, as a sort
    // breaks ties by row order and a descending one is the ascending reversed.
    static DataTableView::MadeOrder narrowedOrder(const std::vector<int> &before,
                                                  const std::vector<int> &kept,
                                                  const std::vector<int> &shown);
    // What `ordering` gives the rows `shown`, from the keys made once for those rows.
    template <class Row>
    static DataTableView::MadeOrder
    sortedBy(const DataTableView::Ordering<Row> &ordering, const ListRows<Row> &rows,
             const std::vector<int> &shown, const Binding<Row> &binding)
    {
        const auto &columns = binding.setup.table.columns;
        if (!ordering.column || *ordering.column < 0 || *ordering.column >= columns.size() ||
            !columns[*ordering.column].sortKey)
            return DataTableView::makeOrder(ordering, *rows, shown);
        const auto keys =
            binding.sortKeys->of(rows, *ordering.column, columns[*ordering.column].sortKey);
        DataTableView::MadeOrder made{
            sortedOrder([&](int i) { return (*keys)[std::size_t(shown[std::size_t(i)])]; },
                        int(shown.size()), ordering.ascending),
            {}};
        made.position.resize(made.order.size());
        for (std::size_t i = 0; i < made.order.size(); ++i)
            made.position[std::size_t(made.order[i])] = int(i);
        return made;
    }
    template <class Row> Selected selectedOf(const std::shared_ptr<Binding<Row>> &binding) const
    {
        const ListSelection<Row> &selection = binding->selection;
        return Selected{selection.total(), selection.shown().size(),
                        binding->setup.totals ? binding->setup.totals(selection) : ListTotals{},
                        false};
    }
    static constexpr std::size_t kLeadingRows = 20'000;
    static constexpr std::size_t kLeadingMatches = 100;

    void build(const QString &title, const QString &hint, int searchWidth,
               const QStringList &filters, const QList<ListButton> &buttons, bool compactTitle,
               const ListEmptyContent &empty, const std::function<void()> &onNew);
    void makeEmptyContent();
    void layoutToolbar();
    void refresh(bool rowsChanged, bool narrows = false);
    void showSelected(const Selected &selected, bool partial);
    void searchEdited(const QString &text);
    void showTotals(const ListTotals &totals);

    std::shared_ptr<BindingBase> m_binding;
    std::function<State()> m_state;
    std::function<Selected(bool rowsChanged, bool narrows)> m_select;
    QString m_errorPrefix;
    QString m_query;
    int m_filter = 0;
    int m_generation = 0;      // each refresh outdates the tests still running for an earlier one
    bool m_fillQueued = false; // the loaded rows wait for the event after the screen's making
    bool m_compactTitle = false;
    bool m_hasSearch = true;
    int m_searchWidth = 280;
    int m_laidOutMode = -1; // 0 compact, 1 buttons on their own line, 2 one line

    QStackedLayout *m_pages = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_toolbarRows = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_buttons;
    QList<ListButton> m_buttonSpecs;
    QPushButton *m_more = nullptr;
    QStringList m_inMenu; // object names of the buttons the More menu holds when compact
    QButtonGroup *m_chips = nullptr;
    FlowLayout *m_chipRow = nullptr;
    QWidget *m_buttonBar = nullptr;
    DataTableView *m_table = nullptr;
    ListEmptyContent m_emptyContent;
    QWidget *m_empty = nullptr; // made the first time no row shows
    QLabel *m_noMatch = nullptr;
    QWidget *m_none = nullptr;
    QFrame *m_totals = nullptr;
    // What the totals bar holds now, so that new figures of the same labels only set texts.
    QPointer<QLabel> m_totalsCount;
    QList<QLabel *> m_totalsFigures;
    QStringList m_totalsLabels;
    bool m_totalsCompact = false;
};

} // namespace tarsin

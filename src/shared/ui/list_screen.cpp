/*
 * Builds a list page with search, filter chips, buttons, a table and a totals bar, and switches
 * between loading, error and content. The constructor makes only the content widget and the table;
 * build makes the rest and must run before the filter and search methods are used. A search edit,
 * a chip click or a filter set by code ends in refresh, which asks m_state how the data stands
 * and, once it is loaded, m_select for the rows. showSelected then puts the result on the screen.
 * The toolbar follows its own path: build and each resize call layoutToolbar, which rebuilds the
 * rows only when the arrangement changes.
 */
#include "shared/ui/list_screen.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/flow_layout.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

namespace {

QString chipStyle(const QPalette &palette)
{
    const ColorScheme &s = appThemeOf(palette).scheme;
    // The rules match the filterChip property, so a plain button put in the same row through
    // addFilterWidget is not styled as a chip.
    return QStringLiteral("QPushButton[filterChip=\"true\"] { min-height: 32px; padding: 0 14px;"
                          " border-radius: 8px; border: 1px solid %1; background: transparent;"
                          " color: %2; font-weight: 500; }\n"
                          "QPushButton[filterChip=\"true\"]:checked { background: %3; color: %4;"
                          " border-color: %3; font-weight: 600; }\n")
        .arg(cssColor(s.outline), cssColor(s.onSurfaceVariant), cssColor(s.secondaryContainer),
             cssColor(s.onSecondaryContainer));
}

QString totalsStyle(const QPalette &palette)
{
    const ColorScheme &s = appThemeOf(palette).scheme;
    // The name selector keeps the background and rounding off the labels inside the bar.
    return QStringLiteral("#listTotals { background: %1; border-radius: 10px; }")
        .arg(cssColor(s.surfaceContainer));
}

// Hides a widget, or shows one hidden before. A widget never hidden shows with its parent;
// showing it by hand while the parent is still hidden would polish and lay it out early.
void setShown(QWidget *widget, bool shown)
{
    if (!shown || widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->setVisible(shown);
}

} // namespace

ListScreen::ListScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("listScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // Made where they stay: moving a widget tree to another parent polishes all of it again.
    m_content = new QWidget(this);
    m_table = new DataTableView(m_content);
}

ListScreen::~ListScreen() = default;

// Gets the sorted order of a narrowed list from the order made before, without sorting again. kept
// holds positions in before, in sorted order, each at most once; shown must be a part of before in
// the same sequence. With before {10, 20, 30, 40}, kept {3, 0, 2, 1} and shown {10, 20, 40}, now
// becomes {0, 1, -1, 2}, the order {2, 0, 1} and the positions {1, 2, 0}.
DataTableView::MadeOrder ListScreen::narrowedOrder(const std::vector<int> &before,
                                                   const std::vector<int> &kept,
                                                   const std::vector<int> &shown)
{
    // Where each row of `before` stands in `shown`, -1 where it fell out.
    std::vector<int> now(before.size(), -1);
    // One pass is enough because both lists run in the same sequence: k moves on only at a match.
    std::size_t k = 0;
    for (std::size_t i = 0; i < before.size() && k < shown.size(); ++i) {
        if (before[i] == shown[k])
            now[i] = int(k++);
    }
    DataTableView::MadeOrder made;
    made.order.reserve(shown.size());
    for (const int position : kept) {
        if (const int at = now[std::size_t(position)]; at >= 0)
            made.order.push_back(at);
    }
    // position is the inverse of order: for a row of shown it gives its place in the sorted list.
    made.position.resize(made.order.size());
    for (std::size_t i = 0; i < made.order.size(); ++i)
        made.position[std::size_t(made.order[i])] = int(i);
    return made;
}

void ListScreen::build(const QString &title, const QString &hint, int searchWidth,
                       const QStringList &filters, const QList<ListButton> &buttons,
                       bool compactTitle, const ListEmptyContent &empty,
                       const std::function<void()> &onNew)
{
    m_compactTitle = compactTitle;
    m_searchWidth = searchWidth;
    m_buttonSpecs = buttons;
    m_pages = new QStackedLayout(this);
    m_loading = asyncLoadingView(this);
    m_pages->addWidget(m_loading);
    auto *errorPage = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(errorPage);
    m_error = makeLabel(QString(), TextSlot::BodyMedium, errorPage, QStringLiteral("listError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    // The error page must stay the second one added, since refresh selects it by index 1.
    m_pages->addWidget(errorPage);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(pagePadding(this));
    column->setSpacing(0);

    // Left empty here; layoutToolbar fills it at the end of build.
    m_toolbarRows = new QVBoxLayout;
    m_toolbarRows->setSpacing(8);
    m_title = makeLabel(title, TextSlot::TitleLarge, m_content, QStringLiteral("listTitle"));
    m_count =
        makeMutedLabel(QString(), TextSlot::BodyMedium, m_content, QStringLiteral("listCount"));
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(QStringLiteral("listSearch"));
    m_search->setPlaceholderText(hint);
    m_search->setMaximumWidth(searchWidth);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(
        appIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText)),
        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &ListScreen::searchEdited);
    // An empty hint means a screen without search. The field is made all the same and only hidden,
    // so layoutToolbar and resetFilters can use it without a null test.
    m_hasSearch = !hint.isEmpty();
    setShown(m_search, m_hasSearch);
    m_buttonBar = new QWidget(m_content);
    m_buttonBar->setObjectName(QStringLiteral("listButtons"));
    // layoutToolbar casts this bar's layout back to FlowLayout, so it must stay one.
    auto *bar = new FlowLayout(m_buttonBar);
    for (const ListButton &spec : buttons) {
        QPushButton *button =
            makeButton(spec.text, spec.filled ? ButtonVariant::Filled : ButtonVariant::Outlined,
                       m_buttonBar, spec.objectName);
        bar->addWidget(button);
        const QColor ink = spec.filled ? appThemeOf(palette()).scheme.onPrimary
                                       : appThemeOf(palette()).scheme.primary;
        button->setIcon(appIcon(spec.icon, ink));
        // A button may come without a callback; calling an empty std::function would throw.
        connect(button, &QPushButton::clicked, this, [callback = spec.onClicked] {
            if (callback)
                callback();
        });
        // m_buttons and m_buttonSpecs run in step: layoutToolbar finds a button's text and name by
        // the same index.
        m_buttons.append(button);
    }
    column->addLayout(m_toolbarRows);
    column->addSpacing(12);

    auto *chips = new QWidget(m_content);
    chips->setObjectName(QStringLiteral("listFilters"));
    chips->setStyleSheet(chipStyle(palette()));
    auto *chipRow = new FlowLayout(chips);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    for (qsizetype i = 0; i < filters.size(); ++i) {
        auto *chip = new QPushButton(filters[i], chips);
        chip->setObjectName(QStringLiteral("listFilter") + QString::number(i));
        chip->setProperty("filterChip", true);
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip's id is its index in filters, the number m_filter holds, so button(2) is the
        // chip of filter 2.
        m_chips->addButton(chip, int(i));
        chipRow->addWidget(chip);
    }
    m_chipRow = chipRow;
    // idClicked also comes for a click on the chip already checked, which changes nothing. It does
    // not come from setChecked, so code that checks a chip has to refresh by itself.
    connect(m_chips, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_filter)
            return;
        m_filter = id;
        refresh(false);
    });
    setShown(chips, !filters.isEmpty());
    column->addWidget(chips);
    column->addSpacing(12);

    m_emptyContent = empty;
    column->addWidget(m_table, 1);

    m_totals = new QFrame(m_content);
    m_totals->setObjectName(QStringLiteral("listTotals"));
    m_totals->setStyleSheet(totalsStyle(palette()));
    column->addSpacing(8);
    column->addWidget(m_totals);
    m_pages->addWidget(m_content);

    if (onNew) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
        // The whole window while the list shows: the sidebar may hold the focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [onNew] { onNew(); });
    }
    // Last, because it measures and places the title, count, search field and buttons made above.
    layoutToolbar();
}

// Only a list that shows no row needs its empty content; most never do.
void ListScreen::makeEmptyContent()
{
    // Holds both empty messages, one for a search or filter that matches nothing and one for a
    // list with no rows; showSelected picks between them. The stretches above and below keep the
    // message in the middle.
    m_empty = new QWidget(m_table->tableView()->viewport());
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    m_noMatch = makeMutedLabel(m_emptyContent.noMatchText, TextSlot::BodyMedium, m_empty,
                               QStringLiteral("listNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_noMatch);
    m_none = new QWidget(m_empty);
    m_none->setObjectName(QStringLiteral("listNone"));
    auto *noneLayout = new QVBoxLayout(m_none);
    noneLayout->setSpacing(8);
    auto *icon = new QLabel(m_none);
    icon->setPixmap(appIcon(m_emptyContent.icon, appThemeOf(palette()).scheme.onSurfaceVariant)
                        .pixmap(QSize(40, 40)));
    noneLayout->addWidget(icon, 0, Qt::AlignHCenter);
    noneLayout->addWidget(makeLabel(m_emptyContent.title, TextSlot::TitleMedium, m_none,
                                    QStringLiteral("listNoneTitle")),
                          0, Qt::AlignHCenter);
    QLabel *text = makeMutedLabel(m_emptyContent.text, TextSlot::BodyMedium, m_none,
                                  QStringLiteral("listNoneText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    noneLayout->addWidget(text);
    // Without a button text the empty list offers no action.
    if (!m_emptyContent.buttonText.isEmpty()) {
        QPushButton *button = makeButton(m_emptyContent.buttonText, ButtonVariant::Filled, m_none,
                                         QStringLiteral("listNoneButton"));
        button->setIcon(appIcon(QStringLiteral("plus"), appThemeOf(palette()).scheme.onPrimary));
        connect(button, &QPushButton::clicked, this, [callback = m_emptyContent.onButton] {
            if (callback)
                callback();
        });
        noneLayout->addWidget(button, 0, Qt::AlignHCenter);
    }
    emptyLayout->addWidget(m_none);
    emptyLayout->addStretch();
    m_table->setEmptyWidget(m_empty);
}

// Arranges title, count, search and buttons for the present width. The widgets are made once and
// kept; only the rows around them are taken down and built again.
void ListScreen::layoutToolbar()
{
    const bool compact = isCompactWindow(this);
    // Wide enough for title, search and buttons on one line? Otherwise the buttons go to a
    // line of their own (and wrap there), so the toolbar never widens the window.
    int oneLine = m_title->sizeHint().width() + m_count->sizeHint().width() + 8 * 3 +
                  std::min(m_searchWidth, 240) + m_buttonBar->layout()->sizeHint().width();
    const QMargins padding = pagePadding(this);
    // width() is that of the whole screen, so the page padding counts as well.
    oneLine += padding.left() + padding.right();
    // Mode 0 is compact, 1 puts the buttons on a second line and 2 keeps one line, which also
    // serves a screen with no buttons. With a title of 120, a count of 30, gaps of 24, a search of
    // 240, buttons of 300 and padding of 48, one line needs 762: a width of 800 gives mode 2 and
    // 700 gives mode 1.
    const int mode = compact ? 0 : (width() >= oneLine || m_buttons.isEmpty() ? 2 : 1);
    if (m_laidOutMode == mode)
        return;
    m_laidOutMode = mode;
    // Only layout items are deleted. The title, search field and button bar are children of
    // m_content, so they live on and go into the new rows.
    while (QLayoutItem *item = m_toolbarRows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QPushButton *button = m_buttons[i];
        // Compact buttons show just their icon, and the tooltip takes the text up to two spaces
        // and a bracket: "New item  (Ctrl+N)" gives "New item".
        button->setText(compact ? QString() : m_buttonSpecs[i].text);
        button->setToolTip(compact ? m_buttonSpecs[i].text.section(QStringLiteral("  ("), 0, 0)
                                   : QString());
    }
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_toolbarRows->addLayout(first);
    // A compact window drops the title and count unless build was told to keep them; the search
    // field then moves to a line below.
    const bool titleRow = !compact || m_compactTitle;
    setShown(m_title, titleRow);
    setShown(m_count, titleRow);
    if (titleRow) {
        first->addWidget(m_title);
        first->addWidget(m_count);
    }
    if (!compact) {
        first->addStretch(1);
        first->addWidget(m_search, 1);
        first->addSpacing(4);
    } else if (!m_compactTitle) {
        first->addWidget(m_search, 1);
    } else {
        first->addStretch(1);
    }
    // QWIDGETSIZE_MAX lifts the limit, so the compact search field can fill its line.
    m_search->setMaximumWidth(compact ? QWIDGETSIZE_MAX : m_searchWidth);
    auto *bar = static_cast<FlowLayout *>(m_buttonBar->layout());
    // Emptied and filled again, as which buttons it holds and where More stands differ between
    // compact and wide.
    while (bar->count() > 0)
        delete bar->takeAt(0);
    bool moreShown = false;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        const bool intoMenu = compact && m_inMenu.contains(m_buttonSpecs[i].objectName);
        setShown(m_buttons[i], !intoMenu);
        // More goes just before the first filled button, even if that button itself is in the
        // menu. Without a filled button it is added last, after the loop.
        if (m_more && compact && !moreShown && m_buttonSpecs[i].filled) {
            bar->addWidget(m_more);
            moreShown = true;
        }
        if (!intoMenu)
            bar->addWidget(m_buttons[i]);
    }
    if (m_more) {
        if (compact && !moreShown)
            bar->addWidget(m_more);
        m_more->setVisible(compact);
    }
    setShown(m_buttonBar, !m_buttons.isEmpty());
    // The stretch pushes the buttons to the right end of their own line.
    if (mode == 1) {
        auto *second = new QHBoxLayout;
        second->addStretch(1);
        second->addWidget(m_buttonBar);
        m_toolbarRows->addLayout(second);
    } else {
        first->addWidget(m_buttonBar);
    }
    if (compact && m_compactTitle) {
        auto *second = new QHBoxLayout;
        second->addWidget(m_search, 1);
        m_toolbarRows->addLayout(second);
    }
}

// In a compact window the named button leaves the bar and its action is reached from the More
// menu; a wide window still shows the button. The name is looked up among the buttons given to
// build, so build must come first, and an unknown name is ignored.
void ListScreen::moveToCompactMenu(const QString &buttonName, const QString &entry)
{
    const auto spec = std::find_if(m_buttonSpecs.cbegin(), m_buttonSpecs.cend(),
                                   [&](const ListButton &b) { return b.objectName == buttonName; });
    if (spec == m_buttonSpecs.cend())
        return;
    // Made for the first entry and shared by the later ones.
    if (!m_more) {
        m_more =
            makeButton(QString(), ButtonVariant::Outlined, m_buttonBar, QStringLiteral("listMore"));
        m_more->setIcon(appIcon(QStringLiteral("more"), appThemeOf(palette()).scheme.primary));
        m_more->setToolTip(QStringLiteral("More"));
        auto *menu = new QMenu(m_more);
        menu->setObjectName(QStringLiteral("listMoreMenu"));
        m_more->setMenu(menu);
    }
    // The entry runs a copy of the button's own callback, so both do the same thing.
    m_more->menu()->addAction(entry, this, [callback = spec->onClicked] {
        if (callback)
            callback();
    });
    m_inMenu.append(buttonName);
    // No mode is -1, so the next layoutToolbar rebuilds the rows even though the window has not
    // changed size.
    m_laidOutMode = -1;
    if (m_toolbarRows)
        layoutToolbar();
}

void ListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before build has made the toolbar.
    if (m_toolbarRows)
        layoutToolbar();
}

void ListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen takes the keyboard when it shows, so Ctrl+N works before any click.
    QTimer::singleShot(0, this, [this] {
        // This runs on a later turn of the event loop, when the screen may be hidden again or a
        // child, such as the search field, may already hold the focus and should keep it.
        if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
    });
}

void ListScreen::resetFilters()
{
    // Clearing the field would otherwise reach searchEdited and refresh while the old filter still
    // stands. Blocked, the one refresh at the end sees both query and filter reset.
    const QSignalBlocker blocker(m_search);
    m_search->clear();
    m_query.clear();
    m_filter = 0;
    if (QAbstractButton *first = m_chips->button(0))
        first->setChecked(true);
    refresh(false);
}

void ListScreen::addFilterWidget(QWidget *widget)
{
    // count() as the index puts the widget after the chips and those added earlier.
    m_chipRow->insertWidget(m_chipRow->count(), widget);
    // build hides a row that has no chips, so the first widget added has to bring it back.
    setShown(m_chipRow->parentWidget(), true);
}

void ListScreen::setFilterChipVisible(int filter, bool visible)
{
    // Hiding the chip of the current filter leaves m_filter, and so the rows, as they are.
    if (QAbstractButton *chip = m_chips->button(filter))
        setShown(chip, visible);
}

void ListScreen::setFilter(int filter)
{
    if (QAbstractButton *chip = m_chips->button(filter))
        chip->setChecked(true);
    // Set here because checking a chip by code does not reach the idClicked handler.
    m_filter = filter;
    refresh(false);
}

void ListScreen::refilter()
{
    refresh(false);
}

void ListScreen::searchEdited(const QString &text)
{
    // Trimmed and lower-cased before the comparison, so a trailing space or a change of case alone
    // starts no new selection.
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    // From no search every match is among the rows shown, so a first letter narrows too.
    const bool narrows = query.contains(m_query);
    // Replaced only after narrows has been worked out against the old query: going from "ri" to
    // "rice" narrows, going back from "rice" to "ri" does not.
    m_query = query;
    refresh(false, narrows);
}

// Brings the screen in line with the data, query and filter. It ends on exactly one of the three
// pages, or does nothing while no m_state is set.
void ListScreen::refresh(bool rowsChanged, bool narrows)
{
    if (!m_state)
        return;
    // A chip or a filter set before the loaded rows came in takes them too.
    rowsChanged = rowsChanged || std::exchange(m_fillQueued, false);
    // Raised before the early returns, so a number noted before this refresh no longer matches,
    // even when the error or loading page follows.
    ++m_generation;
    const State state = m_state();
    // Tested before loaded, so an error hides the table even if rows are there.
    if (!state.error.isEmpty()) {
        m_error->setText(m_errorPrefix + state.error);
        m_pages->setCurrentIndex(1);
        return;
    }
    if (!state.loaded) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    showSelected(m_select(rowsChanged, narrows), state.partial);
}

void ListScreen::showSelected(const Selected &selected, bool partial)
{
    // While rows are still coming in the count is not final, so an ellipsis stands for it.
    m_count->setText(partial ? QStringLiteral("…") : QString::number(selected.total));
    // total picks the empty message, shown decides whether one is needed. With a total of 12 and
    // none shown the no-match text appears; with a total of 0 it is the content for an empty list.
    const bool any = selected.total > 0;
    if (selected.shown == 0 && !m_empty)
        makeEmptyContent();
    // Once made, the empty content is kept up to date on every call, also while the table has
    // rows.
    if (m_empty) {
        setShown(m_noMatch, any);
        setShown(m_none, !any);
    }
    // While the test runs the bar keeps the last totals: hiding it would shift the table.
    if (!selected.testing) {
        // The bar is hidden while the list is partial, when no row is shown, or when there is no
        // count text.
        const bool totals = !partial && selected.shown > 0 && !selected.totals.countText.isEmpty();
        setShown(m_totals, totals);
        if (totals)
            showTotals(selected.totals);
    }
    m_pages->setCurrentWidget(m_content);
}

void ListScreen::showTotals(const ListTotals &totals)
{
    const bool compact = isCompactWindow(this);
    QStringList labels;
    for (const auto &figure : totals.figures)
        labels.append(figure.first);
    // The same bar with other figures: only its texts change, so the screen lays out nothing.
    if (m_totalsCount && labels == m_totalsLabels && compact == m_totalsCompact) {
        m_totalsCount->setText(totals.countText);
        // Equal labels mean the same number of figures in the same order, so index i is valid in
        // both lists.
        for (qsizetype i = 0; i < totals.figures.size(); ++i)
            m_totalsFigures[i]->setText(totals.figures[i].second);
        return;
    }
    m_totalsLabels = labels;
    m_totalsCompact = compact;
    // These pointers are to labels deleted just below, so they are dropped first.
    m_totalsFigures.clear();
    // A widget can hold only one layout, so the old one must go before the new one is made.
    // Deleting it does not delete the widgets it placed, which is why the children are deleted
    // separately.
    delete m_totals->layout();
    qDeleteAll(m_totals->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *outer = new QVBoxLayout(m_totals);
    outer->setContentsMargins(16, 10, 16, 10);
    QLabel *count = makeMutedLabel(totals.countText, TextSlot::BodyMedium, m_totals,
                                   QStringLiteral("listTotalsCount"));
    m_totalsCount = count;
    auto *figures = new QWidget(m_totals);
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    // The stretch keeps the figures at the right end.
    row->addStretch(1);
    for (qsizetype i = 0; i < totals.figures.size(); ++i) {
        const auto &[label, value] = totals.figures[i];
        auto *pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(
            makeMutedLabel(label + QStringLiteral("  "), TextSlot::BodyMedium, figures));
        QLabel *figure =
            makeLabel(value, TextSlot::BodyMedium, figures, QStringLiteral("listTotal") + label);
        QFont font = figure->font();
        // The last figure is bold: of three, i = 2 gives 3 == 3.
        font.setWeight(i + 1 == totals.figures.size() ? QFont::Bold : QFont::Medium);
        figure->setFont(font);
        m_totalsFigures.append(figure);
        pair->addWidget(figure);
        row->addLayout(pair);
    }
    // A compact window puts the figures under the count without measuring whether both would fit
    // on one line.
    if (compact) {
        outer->addWidget(count);
        outer->addWidget(figures);
        return;
    }
    // The figures go under the count when the two do not fit one line.
    auto *line = new WrappingRow(count, figures, m_totals);
    line->setSpacing(20);
    outer->addWidget(line);
}

} // namespace tarsin

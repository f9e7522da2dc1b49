/*
 * Lays a dimmed sheet over the window with a panel that holds a query field and a list of matches.
 * Typed text goes to CommandPaletteState, whose changed signal runs rebuild(); that makes the row
 * widgets anew if the rows differ, and highlight() then marks the selected one. The keyboard stays
 * in the query field, where the event filter turns the arrows, Enter and Esc into calls on the
 * state and the dialog. Esc, a click outside and an opened row all end in dismiss(), which gives
 * the focus back and closes the widget, and closing deletes it.
 */
#include "app/ui/command_palette_dialog.h"

#include "app/ui/dashboard_cards.h"
#include "database/app_database_provider.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/clickable_frame.h"
#include "shared/ui/key_cap.h"
#include "shared/ui/ui_helpers.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tarsin {

namespace {

// The panel's distance from the top, the space kept at its sides and below, and the largest size
// it takes; placePanel() works out the rest.
constexpr int kTop = 80;
constexpr int kMargin = 40;
constexpr int kMaxWidth = 560;
constexpr int kMaxHeight = 480;

// One row of the list; a click opens it.
class PaletteRowView final : public ClickableFrame
{
public:
    PaletteRowView(const PaletteRow &row, int index, std::function<void()> onClick, QWidget *parent)
        : ClickableFrame(std::move(onClick), parent)
    {
        // The index makes the name unique among the rows, so the "#name" rule that highlight()
        // sets colours this row and not the labels inside it.
        setObjectName(QStringLiteral("paletteRow%1").arg(index));
        setAttribute(Qt::WA_StyledBackground);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setPixmap(
            appIcon(row.icon, appThemeOf(palette()).scheme.onSurfaceVariant).pixmap(QSize(20, 20)));
        line->addWidget(icon);
        line->addWidget(makeOneLineLabel(row.label, TextSlot::BodyMedium, this,
                                         QStringLiteral("paletteRowLabel")),
                        1);
        if (!row.hint.isEmpty())
            line->addWidget(new KeyCap(row.hint, this, QStringLiteral("paletteRowHint")));
    }
};

} // namespace

// The window's focus widget is noted in the initialiser list, before openCommandPalette() moves
// the keyboard to the query field. Read any later, it would be that field, and dismiss() could not
// give the focus back.
CommandPaletteDialog::CommandPaletteDialog(AppRouter &router, CommandPaletteState::Search search,
                                           const QString &initialQuery, QWidget *window,
                                           QWidget *focusHome)
    : QWidget(window)
    , m_router(router)
    , m_state(new CommandPaletteState(std::move(search), initialQuery, this))
    , m_panel(new QFrame(this))
    , m_query(new QLineEdit(m_panel))
    , m_scroll(new QScrollArea(m_panel))
    , m_listLayout(nullptr)
    , m_previousFocus(window ? window->focusWidget() : nullptr)
    , m_focusHome(focusHome)
{
    setObjectName(QStringLiteral("commandPalette"));
    // close() thereby deletes the dialog along with its state, panel and rows, so the caller of
    // openCommandPalette() must not keep the bare pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_panel->setObjectName(QStringLiteral("commandPalettePanel"));
    m_panel->setProperty("card", true);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_query->setObjectName(QStringLiteral("palette-query"));
    m_query->setPlaceholderText(
        QStringLiteral("Open anything \u2014 screens, actions, records\u2026"));
    m_query->setFrame(false);
    m_query->setMinimumHeight(48);
    m_query->setFont(appFont(TextSlot::BodyLarge));
    m_query->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent;"
                                          " padding: 0 12px; }"));
    m_query->addAction(appIcon(QStringLiteral("search"), scheme.onSurfaceVariant),
                       QLineEdit::LeadingPosition);
    auto *field = new QHBoxLayout;
    field->setContentsMargins(4, 0, 12, 0);
    field->addWidget(m_query, 1);
    field->addWidget(new KeyCap(QStringLiteral("Esc"), m_panel, QStringLiteral("paletteEscHint")));
    column->addLayout(field);
    column->addWidget(makeDivider(Qt::Horizontal, m_panel));
    m_scroll->setObjectName(QStringLiteral("paletteList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click or wheel turn on the list must not take the keyboard from the query field, where the
    // arrows and Enter are caught.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll, 1);

    // Filled before textChanged is connected: the state already received the initial query in its
    // constructor and need not be given it twice.
    m_query->setText(initialQuery);
    m_query->setCursorPosition(int(initialQuery.size()));
    m_query->installEventFilter(this);
    connect(m_query, &QLineEdit::textChanged, m_state, &CommandPaletteState::setQuery);
    connect(m_state, &CommandPaletteState::changed, this, &CommandPaletteDialog::rebuild);
    // A child widget is not resized along with its parent, so the window's own resize events are
    // watched to keep it covered.
    if (window)
        window->installEventFilter(this);
    placePanel();
    // The first list is built by hand, as changed has not been heard for the initial query.
    rebuild();
}

void CommandPaletteDialog::placePanel()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // In a window of 1200 by 700 the panel is 560 wide at x 320 and 480 high. At 500 by 300 the
    // margins decide: 500 - 80 = 420 wide at x 40, and 300 - 80 - 40 = 180 high. The floors of 200
    // and 120 keep it usable in a tiny window.
    const int width = qMin(kMaxWidth, this->width() - 2 * kMargin);
    const int height = qMin(kMaxHeight, this->height() - kTop - kMargin);
    m_panel->setGeometry((this->width() - width) / 2, kTop, qMax(width, 200), qMax(height, 120));
}

void CommandPaletteDialog::rebuild()
{
    const QList<PaletteSection> sections = m_state->sections();
    QList<PaletteRow> shown;
    for (const PaletteSection &section : sections)
        shown.append(section.rows);
    // With the same rows in the same order only the selection can have moved, so the widgets are
    // kept. The test of m_listLayout lets the very first run through: an empty result would
    // otherwise equal the empty m_shown, and the "Nothing matches" text would not be made.
    if (m_listLayout && shown == m_shown && m_rows.size() == shown.size())
        return highlight();

    m_shown = shown;
    // Emptied before setWidget() deletes the old holder, so the list holds no pointer to a deleted
    // row.
    m_rows.clear();
    // Has no parent until setWidget() takes ownership of it at the end.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("paletteRows"));
    m_listLayout = new QVBoxLayout(holder);
    m_listLayout->setContentsMargins(8, 8, 8, 8);
    m_listLayout->setSpacing(2);
    if (shown.isEmpty()) {
        QLabel *none =
            makeMutedLabel(QStringLiteral("Nothing matches \u2014 try a screen name, a "
                                          "party, an item or an invoice number."),
                           TextSlot::BodyMedium, holder, QStringLiteral("paletteNothing"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        // Together with the stretch added at the end, this centres the message in the height of
        // the list.
        m_listLayout->addStretch(1);
        m_listLayout->addWidget(none);
    }
    for (const PaletteSection &section : sections) {
        if (!section.heading.isEmpty()) {
            QLabel *heading = makeMutedLabel(section.heading, TextSlot::LabelMedium, holder,
                                             QStringLiteral("paletteHeading"));
            heading->setContentsMargins(12, 10, 12, 4);
            m_listLayout->addWidget(heading);
        }
        for (const PaletteRow &row : section.rows) {
            // The index runs on through the sections and skips headings, which is how
            // selectedIndex() counts too. The row is captured by value, because `sections` is gone
            // once this function returns.
            auto *view = new PaletteRowView(
                row, int(m_rows.size()), [this, row] { activate(row); }, holder);
            m_listLayout->addWidget(view);
            m_rows.append(view);
        }
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(holder); // deletes the previous rows
    highlight();
}

void CommandPaletteDialog::highlight()
{
    const AppTheme &theme = appThemeOf(palette());
    const int selected = m_state->selectedIndex();
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *row = m_rows[i];
        const bool isSelected = i == selected;
        // Moving from row 2 to row 3 restyles just those two. "styled" marks a row already handled
        // once, since on a new row the unset "selected" also reads as false.
        if (row->property("selected").toBool() == isSelected && row->property("styled").toBool())
            continue;
        row->setProperty("selected", isSelected);
        row->setProperty("styled", true);
        row->setStyleSheet(
            isSelected ? QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                             .arg(row->objectName(), cssColor(theme.scheme.secondaryContainer))
                       : QString());
    }
    // An empty list has no row to bring into view.
    if (selected < 0 || selected >= m_rows.size())
        return;
    // Once the list is laid out, the selected row is brought to the middle of the view.
    QPointer<QWidget> row = m_rows[selected];
    // The call waits for the next turn of the event loop. By then a rebuild may have deleted the
    // row, hence the QPointer, and naming `this` as context drops the call if the dialog is gone.
    // With a viewport 400 high and a row of 40, the margin is 180 above and below, which centres
    // the row.
    QTimer::singleShot(0, this, [this, row] {
        if (row)
            m_scroll->ensureWidgetVisible(
                row, 0, qMax(0, (m_scroll->viewport()->height() - row->height()) / 2));
    });
}

void CommandPaletteDialog::activate(const PaletteRow &row)
{
    // The dialog lives on until the event loop deletes it, so a second click or Enter could still
    // arrive; it must not open another page.
    if (m_isClosing)
        return;
    // Closed before the router acts, so that a focus set by the new page is not overwritten by the
    // one restored here. close() leaves the deletion to the event loop, so members can still be
    // used below.
    dismiss();
    if (row.opensByPush)
        m_router.push(row.path);
    else
        m_router.go(row.path);
}

void CommandPaletteDialog::dismiss()
{
    m_isClosing = true;
    m_state->stopSearching();
    // The window outlives the palette and should stop sending it resize events.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The pending search is dropped with the state; the keyboard goes back where it was, so
    // Ctrl+K works again at once.
    hide();
    // A widget deleted meanwhile reads as null, and one on a hidden page cannot take the keyboard;
    // both fall through to the next choice, and the window itself comes last.
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    else if (m_focusHome)
        m_focusHome->setFocus(Qt::OtherFocusReason);
    else if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    // The widget is already hidden; this call is what leads to its deletion.
    close();
}

bool CommandPaletteDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the window handle its own resize as well.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        placePanel();
        return false;
    }
    if (watched == m_query &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt asks with ShortcutOverride before it fires a shortcut. Accepting that event makes the
        // key arrive as an ordinary KeyPress, so a shortcut of the window on the same key does not
        // take it. The action itself waits for the press, or one keystroke would act twice.
        const bool press = event->type() == QEvent::KeyPress;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (press)
                m_state->moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
            event->accept();
            return press;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (press) {
                // Without a selected row Enter does nothing, and the palette stays open.
                if (const auto row = m_state->selectedRow())
                    activate(*row);
            }
            event->accept();
            return press;
        case Qt::Key_Escape:
            if (press)
                dismiss();
            event->accept();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The keyboard stays in the palette.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteDialog::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The panel is a direct child, so its geometry and the event's position share the same
    // coordinates.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void CommandPaletteDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor scrim = appThemeOf(palette()).scheme.scrim;
    // About a third opaque, so the page stays visible; the panel is a child and is painted above
    // it.
    scrim.setAlphaF(0.32);
    painter.fillRect(rect(), scrim);
}

CommandPaletteDialog *openCommandPalette(QWidget *context, ProviderContainer &container,
                                         const QString &initialQuery)
{
    QWidget *window = context->window();
    // The empty name matches any palette among the window's direct children. The visibility test
    // passes over one that is hidden and still waiting for its deletion.
    if (auto *open =
            window->findChild<CommandPaletteDialog *>(QString(), Qt::FindDirectChildrenOnly);
        open && open->isVisible()) {
        // An empty query leaves what the user has typed. A new one goes through textChanged, so
        // the list follows it.
        if (!initialQuery.isEmpty())
            open->queryField()->setText(initialQuery);
        open->queryField()->setFocus(Qt::OtherFocusReason);
        return open;
    }
    // The search keeps a reference to the database, which must therefore outlive the palette.
    AppDatabase &db = container.read(appDatabaseProvider);
    auto *dialog = new CommandPaletteDialog(
        container.read(routerProvider),
        [&db](const QString &text) { return searchPaletteRecordsIn(db, text); }, initialQuery,
        window, context);
    dialog->show();
    dialog->raise();
    dialog->queryField()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

} // namespace tarsin

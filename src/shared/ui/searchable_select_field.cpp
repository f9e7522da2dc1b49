/*
 * A line edit with a filtered drop-down list under it. Typing, a click or the Down key runs
 * recompute(), which fills m_matches from the current text, and then open(), which shows the
 * popup. The model and the delegate keep no rows of their own but read the field's matches, texts
 * and highlight, so a change to m_matches has to be followed by a model reset. Highlight and
 * choice count in options, the matches followed by the create entry, which leaves out the "No
 * matches" row. Focus stays in the edit, whose keys the event filter turns into list actions.
 */
#include "shared/ui/searchable_select_field.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// OptionRole gives the number that m_highlight and choose() work with: the row for a match, the
// match count for the create entry, -1 for the notice row.
enum Role { KindRole = Qt::UserRole + 1, OptionRole };
enum Kind { MatchRow, EmptyRow, CreateRow };

} // namespace

// Rows: the matches, then "No matches" when there are none, then the create entry.
class SelectListModel final : public QAbstractListModel
{
public:
    explicit SelectListModel(SearchableSelectField *field)
        : QAbstractListModel(field)
        , m_field(field)
    {
    }

    // No rows are stored here, so a reset only makes the view ask for them again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        const int matches = int(m_field->m_matches.size());
        const bool hasQuery = !m_field->query().isEmpty();
        // Rows and options can differ: a query without matches, with creating on offer, gives two
        // rows (notice and create entry) but an optionCount() of 1.
        return matches + (hasQuery && matches == 0 ? 1 : 0) + (m_field->offersCreate() ? 1 : 0);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int matches = int(m_field->m_matches.size());
        const int row = index.row();
        Kind kind = MatchRow;
        // Row 0 without matches can only be the notice, because the create entry also needs a
        // query, and a query without matches puts the notice above it.
        if (row >= matches)
            kind = (matches == 0 && row == 0) ? EmptyRow : CreateRow;
        if (role == KindRole)
            return kind;
        if (role == OptionRole)
            return kind == MatchRow ? row : kind == CreateRow ? matches : -1;
        if (role == Qt::DisplayRole) {
            if (kind == EmptyRow) {
                const QString notice = m_field->noMatchNotice();
                return notice.isEmpty() ? QStringLiteral("No matches") : notice;
            }
            if (kind == CreateRow) {
                const QString typed = m_field->m_edit->text().trimmed();
                return m_field->m_createLabel ? m_field->m_createLabel(typed) : typed;
            }
            // A match holds an index into the label and subtitle lists, not the text itself, so
            // m_matches must not be used with other lists than those it was computed from.
            return (
                *m_field->m_texts.labels)[std::size_t(m_field->m_matches[std::size_t(row)].item)];
        }
        return {};
    }

private:
    SearchableSelectField *m_field;
};

// Draws an entry: the label (the matched part bold in the accent colour), the subtitle.
class SelectListDelegate final : public QStyledItemDelegate
{
public:
    explicit SelectListDelegate(SearchableSelectField *field)
        : QStyledItemDelegate(field)
        , m_field(field)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, SearchableSelectField::kEntryHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ColorScheme &scheme = appThemeOf(m_field->palette()).scheme;
        const int kind = index.data(KindRole).toInt();
        const int optionIndex = index.data(OptionRole).toInt();
        painter->save();
        // The notice row has option -1 and m_highlight can be -1 too; the sign test keeps the
        // notice from being painted as highlighted.
        if (optionIndex >= 0 && optionIndex == m_field->m_highlight)
            painter->fillRect(option.rect, scheme.surfaceContainerHigh);
        QRect text = option.rect.adjusted(12, 4, -12, -4);
        if (kind == EmptyRow) {
            painter->setFont(appFont(TextSlot::BodyMedium));
            painter->setPen(scheme.onSurfaceVariant);
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        } else if (kind == CreateRow) {
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1),
                              scheme.outlineVariant);
            appIcon(QStringLiteral("plus"), scheme.primary)
                .paint(painter, QRect(text.left(), text.center().y() - 9, 18, 18));
            QFont font = appFont(TextSlot::BodyMedium);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(scheme.primary);
            const QRect label = text.adjusted(26, 0, 0, 0);
            painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight,
                                                            label.width()));
        } else {
            const SelectMatch &match = m_field->m_matches[std::size_t(index.row())];
            const QString &subtitle = (*m_field->m_texts.subtitles)[std::size_t(match.item)];
            const bool twoLines = !subtitle.isEmpty();
            // Of the 44 px of an entry 36 remain inside the margins: 20 for the label and 16 for
            // the subtitle. Without a subtitle the label is centred in all 36.
            const QRect top = twoLines ? QRect(text.left(), text.top(), text.width(), 20) : text;
            drawEmphasised(painter, top, index.data().toString(), match.labelRange,
                           appFont(TextSlot::BodyMedium), scheme.onSurface, scheme.primary);
            if (twoLines)
                drawEmphasised(painter, QRect(text.left(), text.top() + 20, text.width(), 16),
                               subtitle, match.subtitleRange, appFont(TextSlot::BodySmall),
                               scheme.onSurfaceVariant, scheme.primary);
        }
        painter->restore();
    }

private:
    static void drawEmphasised(QPainter *painter, const QRect &rect, const QString &text,
                               const std::optional<TextRange> &range, QFont font,
                               const QColor &colour, const QColor &accent)
    {
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
        // The range counts characters of the full text, so a label that had to be shortened is
        // drawn plain.
        if (!range || shown != text) {
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, shown);
            return;
        }
        QFont bold = font;
        bold.setWeight(QFont::Bold);
        // Before, inside and after the match: a range of 3 to 6 in "Storage" gives "Sto", "rag"
        // and "e". The end is exclusive.
        const QString parts[3] = {text.left(range->start),
                                  text.mid(range->start, range->end - range->start),
                                  text.mid(range->end)};
        int x = rect.left();
        for (int i = 0; i < 3; ++i) {
            const QFont &f = i == 1 ? bold : font;
            painter->setFont(f);
            painter->setPen(i == 1 ? accent : colour);
            const int w = QFontMetrics(f).horizontalAdvance(parts[i]);
            // Each part is measured in its own font, as bold is wider, and gets one spare pixel
            // that does not move the next part.
            painter->drawText(QRect(x, rect.top(), w + 1, rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
            x += w;
        }
    }

    SearchableSelectField *m_field;
};

SearchableSelectField::SearchableSelectField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    // Until setTexts() is called the pointers lead to a shared empty list, so recompute() can
    // dereference them without a null check.
    static const std::vector<QString> none;
    m_texts = {&none, &none, &none};
    setObjectName(QStringLiteral("searchableSelectField"));
    m_edit->setObjectName(QStringLiteral("selectFieldEdit"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);

    // textEdited fires for the user's typing only, so the setText() in choose() does not open the
    // list again. The notice depends on m_matches, hence recompute() comes first; while a notice
    // shows, nothing is highlighted and Enter cannot create by accident.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        recompute();
        m_highlight = noMatchNotice().isEmpty() ? 0 : -1;
        open();
    });
}

SearchableSelectField::~SearchableSelectField()
{
    // open() moves the popup to the window, so it is no longer deleted as a child of this field.
    // If the window went first, the pointer is null and the delete does nothing.
    delete m_popup.data();
}

void SearchableSelectField::ensurePopup()
{
    if (m_model)
        return;
    m_popup = new QFrame(this);
    m_popup->setObjectName(QStringLiteral("selectFieldList"));
    m_popup->setProperty("card", true);
    // Neither the popup nor the list takes focus: a click on an entry would otherwise take it from
    // the edit, and FocusOut closes the list.
    m_popup->setFocusPolicy(Qt::NoFocus);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 4, 1, 4);
    m_list = new QListView(m_popup);
    m_list->setObjectName(QStringLiteral("selectFieldListView"));
    m_list->setFocusPolicy(Qt::NoFocus);
    // Without mouse tracking, entered would fire only while a button is held.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Model and delegate belong to the field, not to the popup, so they stay valid when the window
    // deletes the popup.
    m_model = new SelectListModel(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SelectListDelegate(this));
    popupLayout->addWidget(m_list);
    m_popup->hide();

    connect(m_list, &QListView::entered, this, [this](const QModelIndex &index) {
        const int option = index.data(OptionRole).toInt();
        // Hovering moves the same highlight as the arrow keys. A repaint is enough here, since the
        // rows stay the same.
        if (option >= 0 && option != m_highlight) {
            m_highlight = option;
            m_list->viewport()->update();
        }
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const int option = index.data(OptionRole).toInt();
        if (option >= 0)
            choose(option);
    });
}

void SearchableSelectField::setHintText(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void SearchableSelectField::setLeadingIcon(const QIcon &icon)
{
    m_edit->addAction(icon, QLineEdit::LeadingPosition);
}

void SearchableSelectField::setTexts(Texts texts, std::shared_ptr<const void> owner)
{
    // The texts are borrowed pointers and the owner keeps them alive. They are replaced before the
    // old owner is released, so m_texts does not point at freed lists in between.
    m_texts = texts;
    m_options = std::move(owner);
    if (isOpen()) {
        recompute();
        // A notice held the highlight back (no options yet); matches that came take it.
        if (m_highlight < 0 && !m_matches.empty())
            m_highlight = 0;
        syncList();
    } else {
        // The old matches index the previous lists. They are dropped here, and typing, a click or
        // Down computes new ones before opening.
        m_matches.clear();
        if (m_model)
            m_model->reset();
    }
}

QString SearchableSelectField::query() const
{
    // Lower case is for matching only; the create and notice callbacks get the trimmed text with
    // its case as typed.
    return m_edit->text().trimmed().toLower();
}

int SearchableSelectField::optionCount() const
{
    return int(m_matches.size()) + (offersCreate() ? 1 : 0);
}

bool SearchableSelectField::offersCreate() const
{
    // The entry is offered beside matches too, even when one of them equals the typed text.
    return m_create && !query().isEmpty();
}

QString SearchableSelectField::noMatchNotice() const
{
    // An empty result means no special notice: the model then shows "No matches", and typing
    // highlights the first option as usual.
    if (!m_matches.empty() || !m_noMatchNotice || query().isEmpty())
        return {};
    return m_noMatchNotice(m_edit->text().trimmed());
}

bool SearchableSelectField::isOpen() const
{
    return m_popup && m_popup->isVisible();
}

void SearchableSelectField::recompute()
{
    m_matches = matchSelectItems(query(), *m_texts.search, *m_texts.labels, *m_texts.subtitles,
                                 kMaxResults);
    // A shorter list pulls the highlight back to its last option: 5 becomes 1 when two options
    // remain. A highlight of -1 passes through unchanged.
    const int options = optionCount();
    if (m_highlight >= options)
        m_highlight = options > 0 ? options - 1 : 0;
    if (m_model)
        m_model->reset();
}

QStringList SearchableSelectField::shownEntries() const
{
    QStringList entries;
    // Reads the model whether or not the list is open, notice row included; before the popup is
    // first built the result is empty.
    for (int row = 0; m_model && row < m_model->rowCount(); ++row)
        entries << m_model->index(row).data().toString();
    return entries;
}

void SearchableSelectField::open()
{
    ensurePopup();
    if (!m_popup)
        return;
    QWidget *window = this->window();
    // As a child of the window the list can reach beyond the field's own parents instead of being
    // clipped by them. The filter on the window lets the list follow its size. setParent() hides a
    // widget, so show() has to come afterwards.
    if (m_popup->parentWidget() != window) {
        m_popup->setParent(window);
        window->installEventFilter(this);
    }
    syncList();
    m_popup->show();
    m_popup->raise();
}

void SearchableSelectField::close()
{
    if (m_popup)
        m_popup->hide();
}

void SearchableSelectField::syncList()
{
    if (!m_model)
        return;
    m_model->reset();
    if (!m_popup)
        return; // the list went with it
    placePopup();
    if (m_highlight >= 0 && m_highlight < m_model->rowCount()) {
        // Every entry counts 44 px: scroll just enough to show the highlighted one.
        const int top = m_highlight * kEntryHeight;
        const int bottom = top + kEntryHeight;
        QScrollBar *bar = m_list->verticalScrollBar();
        const int visible = m_list->viewport()->height();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + visible)
            bar->setValue(bottom - visible);
    }
    m_list->viewport()->update();
}

void SearchableSelectField::placePopup()
{
    QWidget *window = m_popup ? m_popup->parentWidget() : nullptr;
    if (!window)
        return;
    const QPoint below = m_edit->mapTo(window, QPoint(0, m_edit->height() + 4));
    const int rows = m_model->rowCount();
    // Three rows give 3 * 44 + 10 = 142 px. An empty list keeps the height of one row, and
    // kMaxListHeight caps a long one.
    const int height = std::min(kMaxListHeight, std::max(1, rows) * kEntryHeight + 10);
    m_popup->setGeometry(below.x(), below.y(), m_edit->width(), height);
}

void SearchableSelectField::moveHighlight(int step)
{
    const int options = optionCount();
    if (options == 0)
        return;
    // Adding the count keeps the sum from going negative and wraps at both ends: of five options,
    // 4 down gives 0 and 0 up gives 4.
    m_highlight = (m_highlight + step + options) % options;
    syncList();
}

void SearchableSelectField::choose(int option)
{
    const int matches = int(m_matches.size());
    // With three matches, options 0 to 2 are matches and 3 is the create entry.
    if (option < matches) {
        // The index is copied and the list closed before the callback runs, so the callback may
        // call setTexts() and replace m_matches.
        const int item = m_matches[std::size_t(option)].item;
        m_edit->setText((*m_texts.labels)[std::size_t(item)]);
        close();
        if (m_select)
            m_select(item);
        return;
    }
    const QString typed = m_edit->text().trimmed();
    close();
    if (m_create)
        m_create(typed);
}

bool SearchableSelectField::eventFilter(QObject *watched, QEvent *event)
{
    // Resizing the window can shift or stretch the edit, so an open list is placed again. The
    // event itself is passed on.
    if (m_popup && watched == m_popup->parentWidget() && watched != m_edit) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isOpen())
            placePopup();
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusOut:
        close();
        break;
    case QEvent::MouseButtonPress:
        // Opens on the text already in the box, so a chosen label filters the list at once. The
        // press still reaches the edit and sets the cursor.
        if (!isOpen()) {
            recompute();
            open();
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Each key can arrive twice, first as ShortcutOverride and then as KeyPress. Both use the
        // same test, so a key claimed in the first is handled in the second.
        const bool open = isOpen();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool commandHeld = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        bool consume = false;
        if (key->key() == Qt::Key_Down) {
            consume = true;
        } else if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Escape) {
            // With the list closed, Up and Escape go on to the edit and the screen, where Escape
            // may close a dialog.
            consume = open;
        } else if (enter && !commandHeld) {
            // Enter with Ctrl or Meta held is left to the screen. A plain Enter is consumed when
            // there is an option, even if none is highlighted, in which case it does nothing.
            consume = open && optionCount() > 0;
        }
        if (!consume)
            break;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before any shortcut of the screen sees it.
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            if (open) {
                moveHighlight(1);
            } else {
                // Down on a closed list only opens it with the first option highlighted; the next
                // press moves on.
                recompute();
                m_highlight = 0;
                this->open();
            }
        } else if (key->key() == Qt::Key_Up) {
            moveHighlight(-1);
        } else if (key->key() == Qt::Key_Escape) {
            close();
        } else if (m_highlight >= 0) {
            choose(m_highlight);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarsin

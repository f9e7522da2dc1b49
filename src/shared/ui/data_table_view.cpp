#include "shared/ui/data_table_view.h"

#include "shared/numeric_text_style.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/responsive.h"

#include <QApplication>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

namespace tarsin {

// The grid inside the table: row-wise keyboard traversal, hover tracking, action clicks.
class DataTableGrid final : public QTableView
{
public:
    explicit DataTableGrid(DataTableView *owner)
        : QTableView(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("dataTableGrid"));
        setMouseTracking(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(false);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        verticalHeader()->hide();
        horizontalHeader()->setSectionsClickable(true);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setFixedHeight(38);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setStretchLastSection(false);
    }

    int hoverRow() const { return m_hoverRow; }
    int focusRow() const { return hasFocus() ? currentIndex().row() : -1; }
    bool isHighlighted(int row) const
    {
        return row >= 0 && (row == m_hoverRow || row == focusRow());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (row >= 0) {
                m_owner->openRow(row);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Menu:
            if (row >= 0) {
                m_owner->showActionsMenu(
                    row, viewport()->mapToGlobal(visualRect(model()->index(row, 0)).bottomLeft()));
                event->accept();
                return;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            QTableView::keyPressEvent(event);
            return;
        default:
            break;
        }
        // Escape and letters belong to the screen.
        event->ignore();
    }

    // Tab and Shift+Tab go from row to row; past the ends they leave the table.
    bool focusNextPrevChild(bool next) override
    {
        const int rows = model() ? model()->rowCount() : 0;
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        const int target = next ? row + 1 : row - 1;
        if (hasFocus() && row >= 0 && target >= 0 && target < rows) {
            setCurrentIndex(model()->index(target, 0));
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
            setCurrentIndex(model()->index(0, 0));
        QTableView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
        viewport()->update();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int row = indexAt(event->position().toPoint()).row();
        if (row != m_hoverRow) {
            m_hoverRow = row;
            viewport()->update();
        }
        QTableView::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hoverRow = -1;
        viewport()->update();
        QTableView::leaveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        if (event->button() != Qt::LeftButton || !index.isValid()) {
            QTableView::mouseReleaseEvent(event);
            return;
        }
        const int row = index.row();
        if (index.column() == m_owner->m_model->actionsColumn()) {
            const QList<RowAction> actions = m_owner->actionsOf(row);
            if (m_owner->showsInlineActions(row)) {
                for (int i = 0; i < actions.size(); ++i) {
                    if (m_owner->actionButtonRect(row, i).contains(pos)) {
                        if (actions[i].onSelected)
                            actions[i].onSelected();
                        return;
                    }
                }
            } else if (!actions.isEmpty() && m_owner->moreButtonRect(row).contains(pos)) {
                m_owner->showActionsMenu(row, viewport()->mapToGlobal(pos));
                return;
            }
            if (!actions.isEmpty())
                return;
        }
        m_owner->openRow(row);
    }

private:
    DataTableView *m_owner;
    int m_hoverRow = -1;
};

// Paints the row highlight, the focus bar, the dividers and the action buttons.
class DataTableDelegate final : public QStyledItemDelegate
{
public:
    DataTableDelegate(DataTableView *owner, DataTableGrid *grid)
        : QStyledItemDelegate(grid)
        , m_owner(owner)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ColorScheme &scheme = appThemeOf(m_grid->palette()).scheme;
        const int row = index.row();
        painter->save();
        if (m_grid->isHighlighted(row))
            painter->fillRect(option.rect, scheme.surfaceContainerHigh);
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                          scheme.outlineVariant);
        if (index.column() == 0 && row == m_grid->focusRow())
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), 2, option.rect.height()),
                              scheme.primary);
        painter->restore();

        if (index.column() == m_owner->m_model->actionsColumn()) {
            paintActions(painter, row, scheme);
            return;
        }
        QRect area = option.rect.adjusted(12, 0, -12, 0);
        if (const QVariant photo = index.data(DataTableModel::kThumbnailRole); photo.isValid()) {
            paintThumbnail(painter, area, photo.toString(), scheme);
            area.setLeft(area.left() + kThumbnail + 8);
        }
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        const auto tone = CellTone(index.data(DataTableModel::kToneRole).toInt());
        if (tone != CellTone::None) {
            paintPill(painter, area, alignment, index.data().toString(), tone, scheme);
            return;
        }
        const QVariant colour = index.data(Qt::ForegroundRole);
        const QColor pen = colour.isValid() ? colour.value<QColor>() : scheme.onSurface;
        const int weight = index.data(DataTableModel::kWeightRole).toInt();
        const QFont font =
            fontFor(option.font, index.data(DataTableModel::kFiguresRole).toBool(), weight);
        painter->save();
        painter->setFont(font);
        painter->setPen(pen);
        const QString shown =
            QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, area.width());
        painter->drawText(area, alignment, shown);
        painter->restore();
    }

private:
    // Fonts are made once per kind of cell, not once per painted cell.
    QFont fontFor(const QFont &base, bool figures, int weight) const
    {
        if (base != m_base) {
            m_base = base;
            m_fonts.clear();
        }
        const int key = (figures ? 10000 : 0) + weight;
        auto found = m_fonts.find(key);
        if (found == m_fonts.end()) {
            QFont font = base;
            if (figures)
                font = numericTextStyle(base, m_grid->palette(), std::nullopt, weight).font;
            else if (weight > 0)
                font.setWeight(QFont::Weight(weight));
            found = m_fonts.emplace(key, font).first;
        }
        return found->second;
    }

    // A small fully rounded label in a status colour pair.
    void paintPill(QPainter *painter, const QRect &area, int alignment, const QString &text,
                   CellTone tone, const ColorScheme &scheme) const
    {
        const AppStatusColors &status = appStatusColorsOf(m_grid->palette());
        QColor fill = scheme.surfaceContainerHighest;
        QColor ink = scheme.onSurfaceVariant;
        switch (tone) {
        case CellTone::Success:
            fill = status.successContainer;
            ink = status.onSuccessContainer;
            break;
        case CellTone::Warning:
            fill = status.warningContainer;
            ink = status.onWarningContainer;
            break;
        case CellTone::Info:
            fill = status.infoContainer;
            ink = status.onInfoContainer;
            break;
        case CellTone::Error:
            fill = scheme.errorContainer;
            ink = scheme.onErrorContainer;
            break;
        case CellTone::Neutral:
        case CellTone::None:
            break;
        }
        static const QFont font = appFont(TextSlot::LabelMedium);
        static const QFontMetrics metrics(font);
        const int height = std::min(22, area.height() - 4);
        const int width = std::min(area.width(), metrics.horizontalAdvance(text) + 16);
        const int left = (alignment & Qt::AlignRight) ? area.right() - width + 1 : area.left();
        const QRect pill(left, area.top() + (area.height() - height) / 2, width, height);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(pill, height / 2.0, height / 2.0);
        painter->setFont(font);
        painter->setPen(ink);
        painter->drawText(pill, Qt::AlignCenter,
                          metrics.elidedText(text, Qt::ElideRight, pill.width() - 12));
        painter->restore();
    }

    void paintActions(QPainter *painter, int row, const ColorScheme &scheme) const
    {
        const QList<RowAction> actions = m_owner->actionsOf(row);
        if (actions.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (m_owner->showsInlineActions(row)) {
            for (int i = 0; i < actions.size(); ++i) {
                const QRect box = m_owner->actionButtonRect(row, i);
                const QRect icon(box.center() - QPoint(8, 8), QSize(18, 18));
                actions[i].icon.paint(painter, icon);
            }
        } else {
            const QRect box = m_owner->moreButtonRect(row);
            painter->setPen(Qt::NoPen);
            painter->setBrush(scheme.onSurfaceVariant);
            for (int dot = -1; dot <= 1; ++dot)
                painter->drawEllipse(QPointF(box.center()) + QPointF(0, dot * 5.0), 1.8, 1.8);
        }
        painter->restore();
    }

    DataTableView *m_owner;
    DataTableGrid *m_grid;
    static constexpr int kThumbnail = 28;

    // The photo decoded once at 112 px wide and kept while its file is unchanged; the
    // placeholder when there is none or it cannot be read, and until it is decoded: that runs
    // on a pool thread, since a big picture takes a good part of a second to decode.
    void paintThumbnail(QPainter *painter, const QRect &area, const QString &file,
                        const ColorScheme &scheme) const
    {
        const QRect box(area.left(), area.center().y() - kThumbnail / 2 + 1, kThumbnail,
                        kThumbnail);
        QPixmap photo;
        if (!file.isEmpty()) {
            const QFileInfo info(file);
            const QString key =
                file + QLatin1Char('@') + QString::number(info.lastModified().toMSecsSinceEpoch());
            if (QPixmap *kept = m_photos->kept.object(key))
                photo = *kept;
            else if (!m_photos->decoding.contains(key))
                decodeInBackground(file, key);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(box), 6, 6);
        painter->setClipPath(rounded);
        if (photo.isNull()) {
            painter->fillRect(box, scheme.surfaceContainer);
            const QRect icon(box.center().x() - 8, box.center().y() - 8, 16, 16);
            appIcon(QStringLiteral("image"), scheme.onSurfaceVariant).paint(painter, icon);
        } else {
            // Filled and centred, as a square crop.
            const QSize shown = photo.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(box.center().x() - shown.width() / 2 + 1,
                               box.center().y() - shown.height() / 2 + 1, shown.width(),
                               shown.height());
            painter->drawPixmap(target, photo);
        }
        painter->restore();
    }

    // Lives on the UI thread; a decoding finished after the table went finds it gone.
    struct Photos
    {
        QCache<QString, QPixmap> kept{300};
        QSet<QString> decoding;
    };

    void decodeInBackground(const QString &file, const QString &key) const
    {
        m_photos->decoding.insert(key);
        QThreadPool::globalInstance()->start([file, key, photos = std::weak_ptr<Photos>(m_photos),
                                              viewport = QPointer<QWidget>(m_grid->viewport())] {
            QImageReader reader(file);
            const QSize size = reader.size();
            if (size.isValid() && size.width() > 0)
                reader.setScaledSize(QSize(112, std::max(1, size.height() * 112 / size.width())));
            const QImage image = reader.read();
            QMetaObject::invokeMethod(qApp, [photos, key, image, viewport] {
                const std::shared_ptr<Photos> shared = photos.lock();
                if (!shared)
                    return;
                shared->decoding.remove(key);
                shared->kept.insert(key, new QPixmap(QPixmap::fromImage(image)));
                if (viewport)
                    viewport->update();
            });
        });
    }

    mutable QFont m_base;
    mutable std::map<int, QFont> m_fonts;
    std::shared_ptr<Photos> m_photos = std::make_shared<Photos>();
};

DataTableView::DataTableView(QWidget *parent)
    : QWidget(parent)
    , m_model(new DataTableModel(this))
    , m_proxy(new DataTableSortProxy(m_model, this))
    , m_grid(new DataTableGrid(this))
{
    setObjectName(QStringLiteral("dataTableView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->setModel(m_proxy);
    m_grid->setItemDelegate(new DataTableDelegate(this, m_grid));
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DataTableView::clickHeader);
}

DataTableView::~DataTableView() = default;

QTableView *DataTableView::tableView() const
{
    return m_grid;
}

void DataTableView::applyColumns(QList<TableColumn> columns, std::optional<int> sortColumn,
                                 bool ascending)
{
    m_model->setColumns(std::move(columns));
    m_proxy->setSort(sortColumn, ascending);
    layoutColumns();
    updateEmpty();
}

void DataTableView::applyRowCount(int rows)
{
    m_model->setRowCount(rows);
    if (m_maxActions) {
        m_mostActions = *m_maxActions;
    } else {
        m_mostActions = 0;
        for (int row = 0; row < rows; ++row)
            m_mostActions = std::max(m_mostActions, int(actionsOf(row).size()));
    }
    layoutColumns();
    updateEmpty();
}

void DataTableView::setEmptyWidget(QWidget *empty)
{
    delete m_empty;
    m_empty = empty;
    if (m_empty)
        m_empty->setParent(m_grid->viewport());
    updateEmpty();
}

void DataTableView::updateEmpty()
{
    if (!m_empty)
        return;
    m_empty->setGeometry(m_grid->viewport()->rect());
    m_empty->setVisible(m_model->rowCount() == 0);
}

bool DataTableView::isCompact() const
{
    return isCompactWindow(this);
}

QString DataTableView::cellText(int viewRow, int column) const
{
    return m_proxy->index(viewRow, column).data().toString();
}

void DataTableView::clickHeader(int column)
{
    if (column < 0 || column >= m_model->columns().size() || !m_model->columns()[column].sortKey)
        return;
    if (m_proxy->effectiveSortColumn() == column)
        m_proxy->setSort(column, !m_proxy->isAscending());
    else
        m_proxy->setSort(column, true);
    auto *header = m_grid->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column,
                             m_proxy->isAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_grid->viewport()->update();
}

QList<RowAction> DataTableView::actionsOf(int viewRow) const
{
    const int source = m_proxy->sourceRow(viewRow);
    if (source < 0 || !m_actions)
        return {};
    return m_actions(source);
}

bool DataTableView::showsInlineActions(int viewRow) const
{
    return isCompact() || m_grid->isHighlighted(viewRow);
}

int DataTableView::actionsColumnWidth() const
{
    if (!isCompact())
        return m_actionsWidth;
    return std::max(m_actionsWidth, 48 * m_mostActions);
}

QRect DataTableView::actionButtonRect(int viewRow, int actionIndex) const
{
    const QRect cell = m_grid->visualRect(m_proxy->index(viewRow, m_model->actionsColumn()));
    const int count = int(actionsOf(viewRow).size());
    const int size = isCompact() ? 48 : 40;
    const int right = cell.right() - 4;
    const int left = right - size * (count - actionIndex) + 1;
    return {left, cell.top() + (cell.height() - size) / 2, size, size};
}

QRect DataTableView::moreButtonRect(int viewRow) const
{
    const QRect cell = m_grid->visualRect(m_proxy->index(viewRow, m_model->actionsColumn()));
    return {cell.right() - 4 - 36 + 1, cell.top() + (cell.height() - 36) / 2, 36, 36};
}

void DataTableView::layoutColumns()
{
    const bool compact = isCompact();
    m_grid->verticalHeader()->setDefaultSectionSize(compact ? 48 : 38);
    const QList<TableColumn> &columns = m_model->columns();
    const int actions = actionsColumnWidth();
    const int available = m_grid->viewport()->width();
    int fixed = 0;
    int flexTotal = 0;
    for (const TableColumn &c : columns) {
        if (c.width)
            fixed += *c.width;
        else
            flexTotal += std::max(1, c.flex);
    }
    // Wide and roomy: the flexible columns share what the fixed ones leave.
    const bool share = !compact && fixed + actions <= available;
    const int spare = available - fixed - actions;
    int given = 0;
    int lastFlexible = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const TableColumn &c = columns[i];
        int w = 0;
        if (c.width)
            w = *c.width;
        else if (share) {
            w = flexTotal > 0 ? spare * std::max(1, c.flex) / flexTotal : 0;
            lastFlexible = i;
        } else
            w = c.compactWidth;
        m_grid->setColumnWidth(i, w);
        given += w;
    }
    // Rounding leftovers go to the last flexible column, so the table fills the width.
    if (share && lastFlexible >= 0 && given + actions < available)
        m_grid->setColumnWidth(lastFlexible,
                               m_grid->columnWidth(lastFlexible) + available - given - actions);
    m_grid->setColumnWidth(int(columns.size()), actions);
}

void DataTableView::openRow(int viewRow)
{
    const int source = m_proxy->sourceRow(viewRow);
    if (source < 0)
        return;
    emit rowOpened(source);
    if (m_open)
        m_open(source);
}

void DataTableView::showActionsMenu(int viewRow, const QPoint &globalPos)
{
    const QList<RowAction> actions = actionsOf(viewRow);
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowActionsMenu"));
    for (const RowAction &action : actions) {
        QAction *entry = menu.addAction(action.icon, action.label);
        if (action.destructive)
            entry->setProperty("destructive", true);
        connect(entry, &QAction::triggered, this, [callback = action.onSelected] {
            if (callback)
                callback();
        });
    }
    menu.exec(globalPos);
}

void DataTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
    updateEmpty();
}

} // namespace tarsin

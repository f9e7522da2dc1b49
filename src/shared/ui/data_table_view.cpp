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
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>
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

    // The owner lays columns out over the viewport's width, which is only known here: a page
    // laid out while hidden, or a vertical scroll bar appearing, changes it after the owner's
    // own resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        if (viewport()->width() != m_laidOutWidth) {
            m_laidOutWidth = viewport()->width();
            m_owner->layoutColumns();
        }
        // The empty content covers the viewport, whose size is only known here.
        m_owner->updateEmpty();
    }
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
            if (!actions.isEmpty() && m_owner->moreButtonRect(row).contains(pos)) {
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
    int m_laidOutWidth = -1;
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
        // One text and one measure per cell: shaping a text is most of a cell's cost, so the
        // width found here serves the column's growth and the eliding alike.
        const QString text = index.data().toString();
        const auto tone = CellTone(index.data(DataTableModel::kToneRole).toInt());
        const bool figures = index.data(DataTableModel::kFiguresRole).toBool();
        const int weight = index.data(DataTableModel::kWeightRole).toInt();
        const QVariant photo = index.data(DataTableModel::kThumbnailRole);
        const QFont font = fontFor(option.font, figures, weight);
        const int advance = tone != CellTone::None
                                ? pillAdvance(text)
                                : advanceOf(font, fontKey(figures, weight), text);
        // A column sized to its values widens once a value shown later needs more room.
        const int column = index.column();
        if (m_owner->m_model->columns()[column].width && option.rect.width() > 0) {
            const int needed = neededFor(advance, tone, photo.isValid());
            if (needed > option.rect.width())
                m_owner->growColumn(column, needed);
        }
        QRect area = option.rect.adjusted(kPadding, 0, -kPadding, 0);
        if (photo.isValid()) {
            paintThumbnail(painter, area, photo.toString(), scheme);
            area.setLeft(area.left() + kThumbnail + kThumbnailGap);
        }
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        if (tone != CellTone::None) {
            paintPill(painter, area, alignment, text, advance, tone, scheme);
            return;
        }
        const QVariant colour = index.data(Qt::ForegroundRole);
        const QColor pen = colour.isValid() ? colour.value<QColor>() : scheme.onSurface;
        painter->save();
        painter->setPen(pen);
        const int key = fontKey(figures, weight);
        const QString shown = advance < area.width() ? text : elided(font, key, text, area.width());
        if (!drawLaidOut(painter, area, alignment, font, key, shown)) {
            painter->setFont(font);
            painter->drawText(area, alignment, shown);
        }
        painter->restore();
    }

    // The width a cell's content takes with its padding: photo, text or pill. A cell about to
    // be painted (one of the rows on screen) is laid out for its paint as it is measured, so
    // that the window's first paint of a page shapes no text: one shaping serves both.
    int widthNeeded(const QModelIndex &index, bool layOut = false) const
    {
        const QString text = index.data().toString();
        const auto tone = CellTone(index.data(DataTableModel::kToneRole).toInt());
        const bool photo = index.data(DataTableModel::kThumbnailRole).isValid();
        if (tone != CellTone::None)
            return neededFor(pillAdvance(text, layOut), tone, photo);
        const bool figures = index.data(DataTableModel::kFiguresRole).toBool();
        const int weight = index.data(DataTableModel::kWeightRole).toInt();
        return neededFor(advanceOf(fontFor(m_grid->font(), figures, weight),
                                   fontKey(figures, weight), text, layOut),
                         tone, photo);
    }
    int thumbnailWidth() const { return kThumbnail + kThumbnailGap; }

private:
    static int fontKey(bool figures, int weight) { return (figures ? 10000 : 0) + weight; }
    static constexpr int kPillFont = -1;

    int neededFor(int advance, CellTone tone, bool photo) const
    {
        int width = 2 * kPadding + (photo ? kThumbnail + kThumbnailGap : 0);
        return width + advance + (tone != CellTone::None ? kPillPadding : 1);
    }

    // Widths are kept per font and text: dates, statuses, names and amounts repeat from row to
    // row and from paint to paint, and each measure would shape the text anew.
    int advanceOf(const QFont &font, int key, const QString &text, bool layOut = false) const
    {
        QHash<QString, int> &widths = m_widths[key];
        if (const auto kept = widths.constFind(text); kept != widths.cend()) {
            if (layOut)
                (void)laidOut(font, key, text);
            return *kept;
        }
        if (widths.size() >= kKeptWidths)
            widths.clear();
        // The line's advance is the width QFontMetrics gives, from the same shaping.
        const QTextLayout *laid = layOut ? laidOut(font, key, text) : nullptr;
        const int width = laid && laid->lineCount() == 1
                              ? qRound(laid->lineAt(0).horizontalAdvance())
                              : QFontMetrics(font).horizontalAdvance(text);
        widths.insert(text, width);
        return width;
    }
    static const QFont &pillFont()
    {
        static const QFont font = appFont(TextSlot::LabelMedium);
        return font;
    }
    int pillAdvance(const QString &text, bool layOut = false) const
    {
        return advanceOf(pillFont(), kPillFont, text, layOut);
    }
    // A text that cannot fit its room, cut with an ellipsis: kept per font, room and text, since
    // the same names are cut to the same width from paint to paint.
    QString elided(const QFont &font, int key, const QString &text, int width) const
    {
        const QString cacheKey = QString::number(key) + QLatin1Char(':') + QString::number(width) +
                                 QLatin1Char(':') + text;
        if (const auto kept = m_elided.constFind(cacheKey); kept != m_elided.cend())
            return *kept;
        if (m_elided.size() >= kKeptWidths)
            m_elided.clear();
        const QString cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        m_elided.insert(cacheKey, cut);
        return cut;
    }

    // Whether a text is only Latin letters, figures, punctuation and signs (₹, —, …), which
    // the kept layouts draw exactly as drawText does; a line of another script can sit a pixel
    // off there, so it is drawn by drawText.
    static bool isPlainText(const QString &text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x0250 && (u < 0x2000 || u > 0x21ff)))
                return false;
        }
        return !text.isEmpty();
    }

    // Draws a text that fits on one line as the painter's drawText(area, alignment, text) does
    // (the same layout, centred and aligned the same way), from a layout kept per font and text:
    // a cell painted again is neither shaped again nor has its font looked up again. False for
    // a text that drawText would lay out otherwise (another script, control characters) or
    // clip.
    bool drawLaidOut(QPainter *painter, const QRect &area, int alignment, const QFont &font,
                     int key, const QString &text) const
    {
        const QTextLayout *laid = laidOut(font, key, text);
        if (!laid)
            return false;
        const QTextLine line = laid->lineAt(0);
        const QRectF r(area);
        if (laid->lineCount() != 1 || line.height() > r.height() ||
            line.naturalTextWidth() > r.width())
            return false;
        qreal top = (r.height() - line.height()) / 2;
        if (painter->transform().type() <= QTransform::TxScale) {
            if (const qreal scale = painter->transform().m22(); scale != 0)
                top = -qRound(-top * scale) / scale;
        }
        qreal left = 0;
        if (alignment & Qt::AlignRight)
            left = r.width() - line.horizontalAdvance();
        else if (alignment & Qt::AlignHCenter)
            left = (r.width() - line.horizontalAdvance()) / 2;
        line.draw(painter, QPointF(r.x() + left, r.y() + top));
        return true;
    }
    // The kept layout of a plain text in one line (made on first use), or null for a text of
    // another script, which drawText lays out otherwise.
    const QTextLayout *laidOut(const QFont &font, int key, const QString &text) const
    {
        if (!isPlainText(text))
            return nullptr;
        const QString cacheKey = QChar(ushort(key & 0xffff)) + text;
        QTextLayout *laid = m_laidOut.object(cacheKey);
        if (!laid) {
            laid = new QTextLayout(text, font, m_grid->viewport());
            QTextOption option;
            option.setTextDirection(m_grid->layoutDirection());
            option.setAlignment(Qt::AlignLeft);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            laid->setTextOption(option);
            laid->setCacheEnabled(true);
            laid->beginLayout();
            QTextLine line = laid->createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            laid->endLayout();
            m_laidOut.insert(cacheKey, laid);
        }
        return laid;
    }

    // Fonts are made once per kind of cell, not once per painted cell.
    QFont fontFor(const QFont &base, bool figures, int weight) const
    {
        if (base != m_base) {
            m_base = base;
            m_fonts.clear();
            m_widths.clear();
            m_laidOut.clear();
            m_elided.clear();
        }
        const int key = fontKey(figures, weight);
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
                   int advance, CellTone tone, const ColorScheme &scheme) const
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
        const QFont &font = pillFont();
        const int height = std::min(22, area.height() - 4);
        const int width = std::min(area.width(), advance + kPillPadding);
        const int left = (alignment & Qt::AlignRight) ? area.right() - width + 1 : area.left();
        const QRect pill(left, area.top() + (area.height() - height) / 2, width, height);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(pill, height / 2.0, height / 2.0);
        painter->setPen(ink);
        const QString shown =
            advance < pill.width() - 12 ? text : elided(font, kPillFont, text, pill.width() - 12);
        if (!drawLaidOut(painter, pill, Qt::AlignCenter, font, kPillFont, shown)) {
            painter->setFont(font);
            painter->drawText(pill, Qt::AlignCenter, shown);
        }
        painter->restore();
    }

    void paintActions(QPainter *painter, int row, const ColorScheme &scheme) const
    {
        const QList<RowAction> actions = m_owner->actionsOf(row);
        if (actions.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = m_owner->moreButtonRect(row);
        if (m_grid->isHighlighted(row)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(scheme.surfaceContainerHighest);
            painter->drawEllipse(box);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.onSurfaceVariant);
        for (int dot = -1; dot <= 1; ++dot)
            painter->drawEllipse(QPointF(box.center()) + QPointF(0, dot * 5.0), 1.8, 1.8);
        painter->restore();
    }

    DataTableView *m_owner;
    DataTableGrid *m_grid;
    static constexpr int kThumbnail = 28;
    static constexpr int kThumbnailGap = 8;
    static constexpr int kPadding = 12;
    static constexpr int kPillPadding = 16;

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
        if (photo.isNull()) {
            painter->drawPixmap(box, placeholder(scheme, painter->device()->devicePixelRatioF()));
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(box), 6, 6);
        painter->setClipPath(rounded);
        // Filled and centred, as a square crop.
        const QSize shown = photo.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(box.center().x() - shown.width() / 2 + 1,
                           box.center().y() - shown.height() / 2 + 1, shown.width(),
                           shown.height());
        painter->drawPixmap(target, photo);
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

    // The picture of a row without a photo, drawn once per look: drawing its icon and rounded
    // clip anew for every row of every paint was most of what a paint of the list cost.
    const QPixmap &placeholder(const ColorScheme &scheme, qreal ratio) const
    {
        const QColor fill = scheme.surfaceContainer;
        const QColor ink = scheme.onSurfaceVariant;
        if (m_placeholder.isNull() || m_placeholderFill != fill || m_placeholderInk != ink ||
            m_placeholder.devicePixelRatio() != ratio) {
            QPixmap drawn(QSize(kThumbnail, kThumbnail) * ratio);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 6, 6);
            const int at = kThumbnail / 2 - 8;
            appIcon(QStringLiteral("image"), ink).paint(&painter, QRect(at, at, 16, 16));
            painter.end();
            m_placeholder = drawn;
            m_placeholderFill = fill;
            m_placeholderInk = ink;
        }
        return m_placeholder;
    }

    mutable QPixmap m_placeholder;
    mutable QColor m_placeholderFill;
    mutable QColor m_placeholderInk;
    mutable QFont m_base;
    mutable std::map<int, QFont> m_fonts;
    mutable std::map<int, QHash<QString, int>> m_widths;
    mutable QCache<QString, QTextLayout> m_laidOut{1500};
    mutable QHash<QString, QString> m_elided;
    static constexpr qsizetype kKeptWidths = 4096;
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
    m_delegate = new DataTableDelegate(this, m_grid);
    m_grid->setItemDelegate(m_delegate);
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
    m_needed.assign(std::size_t(m_model->columns().size()), 0);
    m_proxy->setSort(sortColumn, ascending);
    layoutColumns();
    updateEmpty();
    showRemainingRows();
}

void DataTableView::applyRowCount(int rows)
{
    const bool filling = m_proxy->rowCount() == 0;
    m_proxy->replaceRows(rows);
    if (m_maxActions) {
        m_mostActions = *m_maxActions;
    } else {
        m_mostActions = 0;
        for (int row = 0; row < rows; ++row)
            m_mostActions = std::max(m_mostActions, int(actionsOf(row).size()));
    }
    // The rows on screen are measured before they are painted; the rest of a filling table's
    // sample waits for an event of its own, so the first paint does not wait for it.
    measureRows(0, kSampledRows);
    if (filling && !m_sampleQueued) {
        m_sampleQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_sampleQueued = false;
            if (measureRows(kSampledRows, kMeasuredRows))
                layoutColumns();
        });
    }
    layoutColumns();
    updateEmpty();
    showRemainingRows();
}

void DataTableView::showRemainingRows()
{
    if (m_stepQueued || m_proxy->showsEveryRow())
        return;
    m_stepQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_stepQueued = false;
        if (m_proxy->showMoreRows())
            showRemainingRows();
    });
}

void DataTableView::alignRow(QWidget *row, QList<QWidget *> cells)
{
    // Its cells follow the columns' widths; they must not hold the window at its current width.
    row->setSizePolicy(QSizePolicy::Ignored, row->sizePolicy().verticalPolicy());
    const auto align = [this, row, cells] {
        QLayout *layout = row->layout();
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(-m_grid->horizontalScrollBar()->value(), m.top(), 0, m.bottom());
        for (int i = 0; i < cells.size(); ++i) {
            // A total wider than every row widens its column too.
            if (auto *label = qobject_cast<QLabel *>(cells[i]); label && !isFlexible(i)) {
                const QMargins pad = label->contentsMargins();
                growColumn(i, label->fontMetrics().horizontalAdvance(label->text()) + pad.left() +
                                  pad.right() + 1);
            }
            cells[i]->setFixedWidth(m_grid->columnWidth(i));
        }
    };
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, row, align);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, row, align);
    m_alignedRows.emplace_back(row, align);
    align();
}

void DataTableView::realignRows()
{
    for (const auto &[row, align] : m_alignedRows) {
        if (row)
            align();
    }
}

void DataTableView::setEmptyWidget(QWidget *empty)
{
    if (m_empty != empty)
        delete m_empty;
    m_empty = empty;
    if (m_empty) {
        if (m_empty->parentWidget() != m_grid->viewport())
            m_empty->setParent(m_grid->viewport());
        m_empty->hide();
    }
    updateEmpty();
}

void DataTableView::updateEmpty()
{
    if (!m_empty)
        return;
    m_empty->setGeometry(m_grid->viewport()->rect());
    // Shown only while the table shows: a table that gets its rows before it shows never
    // polishes or lays out its empty content.
    if (isVisible())
        m_empty->setVisible(m_model->rowCount() == 0);
}

void DataTableView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateEmpty();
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

int DataTableView::actionsColumnWidth() const
{
    return m_mostActions > 0 ? m_actionsWidth : 0;
}

QRect DataTableView::moreButtonRect(int viewRow) const
{
    const QRect cell = m_grid->visualRect(m_proxy->index(viewRow, m_model->actionsColumn()));
    return {cell.right() - 4 - 36 + 1, cell.top() + (cell.height() - 36) / 2, 36, 36};
}

int DataTableView::minimumColumnWidth(int column, int namedCharacters) const
{
    const TableColumn &c = m_model->columns()[column];
    const auto *header = m_grid->horizontalHeader();
    // The header text with its padding and, when it sorts, room for the arrow.
    int w = header->fontMetrics().horizontalAdvance(c.label) + 2 * 12 + (c.sortKey ? 20 : 0);
    if (!c.width) {
        // A column that names the row shows at least 16 characters of the name.
        int name = namedCharacters * m_grid->fontMetrics().averageCharWidth() + 24;
        if (c.thumbnail)
            name += m_delegate->thumbnailWidth();
        w = std::max(w, name);
    }
    return std::max(w, m_needed[std::size_t(column)]);
}

bool DataTableView::measureRows(int from, int to)
{
    const QList<TableColumn> &columns = m_model->columns();
    const int rows = std::min(m_proxy->rowCount(), to);
    bool widened = false;
    for (int i = 0; i < columns.size(); ++i) {
        if (!columns[i].width)
            continue;
        int &needed = m_needed[std::size_t(i)];
        for (int row = from; row < rows; ++row) {
            const int width = m_delegate->widthNeeded(m_proxy->index(row, i), row < kSampledRows);
            if (width > needed) {
                needed = width;
                widened = true;
            }
        }
    }
    return widened;
}

void DataTableView::growColumn(int column, int width)
{
    if (column < 0 || std::size_t(column) >= m_needed.size() ||
        m_needed[std::size_t(column)] >= width)
        return;
    m_needed[std::size_t(column)] = width;
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        layoutColumns();
    });
}

void DataTableView::layoutColumns()
{
    const bool compact = isCompact();
    m_grid->verticalHeader()->setDefaultSectionSize(compact ? 48 : 38);
    const QList<TableColumn> &columns = m_model->columns();
    if (m_needed.size() != std::size_t(columns.size()))
        m_needed.assign(std::size_t(columns.size()), 0);
    const int actions = actionsColumnWidth();
    const int available = m_grid->viewport()->width();
    // Sized columns fit their header and values; flexible ones start at their minimum and
    // share what is left. When even that does not fit, the table scrolls sideways and the
    // window keeps its size.
    QList<int> widths;
    int used = actions;
    int flexTotal = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const TableColumn &c = columns[i];
        int w = minimumColumnWidth(i);
        if (c.width)
            w = std::max(w, *c.width);
        else {
            if (compact)
                w = std::max(w, c.compactWidth);
            flexTotal += std::max(1, c.flex);
        }
        widths.append(w);
        used += w;
    }
    // Too narrow: the naming columns give up width down to a few characters (their text is
    // elided, whole in its tooltip), then columns of the least use go in their stated order;
    // figures, dates and statuses are never cut. Only past that does the table scroll sideways.
    QList<bool> dropped(columns.size(), false);
    if (used > available) {
        for (int i = 0; i < columns.size() && used > available; ++i) {
            if (columns[i].width)
                continue;
            const int floor = minimumColumnWidth(i, kNarrowedCharacters);
            const int give = std::min(widths[i] - floor, used - available);
            if (give > 0) {
                widths[i] -= give;
                used -= give;
            }
        }
        // A sized column's own width is a wish: it gives back what its values do not need.
        for (int i = 0; i < columns.size() && used > available; ++i) {
            if (!columns[i].width)
                continue;
            const int give = std::min(widths[i] - minimumColumnWidth(i), used - available);
            if (give > 0) {
                widths[i] -= give;
                used -= give;
            }
        }
        QList<int> order;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].dropOrder > 0)
                order.append(i);
        std::stable_sort(order.begin(), order.end(), [&columns](int a, int b) {
            return columns[a].dropOrder < columns[b].dropOrder;
        });
        for (const int i : order) {
            if (used <= available)
                break;
            dropped[i] = true;
            used -= widths[i];
        }
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (m_grid->isColumnHidden(i) != dropped[i])
            m_grid->setColumnHidden(i, dropped[i]);
        if (dropped[i])
            widths[i] = 0;
    }
    const int spare = available - used;
    if (spare > 0 && flexTotal > 0) {
        int given = 0;
        int lastFlexible = -1;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].width || dropped[i])
                continue;
            const int extra = spare * std::max(1, columns[i].flex) / flexTotal;
            widths[i] += extra;
            given += extra;
            lastFlexible = i;
        }
        // Rounding leftovers go to the last flexible column, so the table fills the width.
        if (lastFlexible >= 0)
            widths[lastFlexible] += spare - given;
    }
    for (int i = 0; i < columns.size(); ++i)
        m_grid->setColumnWidth(i, widths[i]);
    m_grid->setColumnWidth(int(columns.size()), actions);
}

bool DataTableView::isDropped(int column) const
{
    return column >= 0 && column < m_model->columns().size() && m_grid->isColumnHidden(column);
}

bool DataTableView::isFlexible(int column) const
{
    return column >= 0 && column < m_model->columns().size() && !m_model->columns()[column].width;
}

bool DataTableView::cellFits(int viewRow, int column) const
{
    if (column < 0 || column >= m_model->columns().size())
        return true;
    return m_delegate->widthNeeded(m_proxy->index(viewRow, column)) <= m_grid->columnWidth(column);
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

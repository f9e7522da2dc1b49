#pragma once

#include "invoicing/ui/editor_line_cells.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;
class LineBatchPicker;
class LineSerialPicker;
class ProviderContainer;

// How the lines of the table are laid out: the columns and the height of a line's cells.
struct EditorLineLook
{
    EditorLineColumns columns;
    int cellsHeight = 46;
};

// One line of the table as drawn: its cells painted from the state, so that a long bill costs
// one light widget per line. The line being edited lies under the table's one set of fields
// (`EditorLineRowView`) and draws no cells. Under the cells sit a warning when the bill sells
// more than is in stock, and the batch and serial pickers of an item that tracks them.
class EditorLineSlot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorLineSlot)

public:
    EditorLineSlot(InvoiceEditorState &state, ProviderContainer &container,
                   const EditorLineLook &look, int row, QWidget *parent = nullptr);

    int row() const { return m_row; }
    void setRow(int row);
    // Redraws when what the line shows has changed.
    void sync();
    // Under the fields: nothing of the cells is drawn.
    void setCovered(bool covered);
    // After the columns or the cells' height changed.
    void relayout();
    // The batch field, else the typed serials, take the keyboard; false when the line has
    // neither to fill.
    bool focusBatch();

Q_SIGNALS:
    // A click into a drawn cell: the fields move to this line.
    void activated(int row, tarsin::EditorLineColumn column);
    void removeRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void syncPickers(const EditorLineShown &shown);
    void syncStockWarning(const EditorLineShown &shown);
    std::optional<EditorLineColumn> columnAt(const QPoint &point) const;
    // Whether the drawn line shows its item's whole name.
    bool itemNameFits() const;

    InvoiceEditorState &m_state;
    ProviderContainer &m_container;
    const EditorLineLook &m_look;
    int m_row;
    bool m_covered = false;
    std::optional<EditorLineShown> m_shown;
    QVBoxLayout *m_layout;
    QLabel *m_stock = nullptr;
    LineBatchPicker *m_batchPicker = nullptr;
    LineSerialPicker *m_serialPicker = nullptr;
};

} // namespace tarsin

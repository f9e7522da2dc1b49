#pragma once

#include "invoicing/ui/editor_line_row_view.h"
#include "invoicing/ui/editor_line_slot.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;
class ProviderContainer;

// The editor's lines: a heading, one drawn line per line of the bill, and "Add item  (Insert)";
// in a narrow window they leave out their low-value columns (dropEditorLineColumns), and only
// then scroll sideways under the heading.
// One set of fields lies over the line that has the keyboard and moves with it (Enter, Tab,
// Insert, a click into another line), so a long bill stays light; a line that comes or goes
// makes or drops only its own drawn line, and the item picker's options are made once for all.
class EditorLineTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorLineTable)

public:
    EditorLineTable(InvoiceEditorState &state, ProviderContainer &container,
                    EditorLineRowView::QuickAdd quickAdd, QWidget *parent = nullptr);

    void sync();
    // The item picker's options; null while the items are still being read.
    void setItemOptions(EditorLineRowView::ItemOptions options);
    // The fields move to the line and the field takes the keyboard.
    void focusRow(int row, EditorLineRowView::Field field);
    // What a line shows in a column, whether drawn or in the fields.
    QString shownText(int row, EditorLineColumn column) const;
    EditorLineRowView *editor() const { return m_editor; }
    // The least width at which every column the lines must show fits whole (the item column at
    // its least, the columns that may be left out left out).
    int leastWidth() const { return m_leastWidth; }

Q_SIGNALS:
    void leastWidthChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncRows();
    void syncLines(const QList<int> &rows);
    void fitColumns();
    void moveEditor(int row);
    void placeEditor();
    void placeHeader();
    void activate(int row, EditorLineColumn column);

    InvoiceEditorState &m_state;
    ProviderContainer &m_container;
    EditorLineRowView::QuickAdd m_quickAdd;
    EditorLineRowView::ItemOptions m_itemOptions;
    EditorLineLook m_look;
    int m_leastWidth = 0;
    QWidget *m_header;
    std::vector<std::pair<EditorLineColumn, QLabel *>> m_headings;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_rowsLayout;
    EditorLineRowView *m_editor;
    QPointer<EditorLineSlot> m_covered; // the line the fields lie over
    std::vector<EditorLineSlot *> m_slots;
    std::vector<std::uint64_t> m_keys;
};

} // namespace tarsin

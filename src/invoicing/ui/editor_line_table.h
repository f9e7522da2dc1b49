#pragma once

#include "invoicing/ui/editor_line_row_view.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;
class ProviderContainer;

// The editor's lines: a heading, one row view per line, and "Add item  (Insert)". Row views
// are rebuilt only when rows come or go; otherwise they are brought up to date in place so
// the field being typed in keeps its cursor.
class EditorLineTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorLineTable)

public:
    EditorLineTable(InvoiceEditorState &state, ProviderContainer &container,
                    EditorLineRowView::QuickAdd quickAdd, QWidget *parent = nullptr);

    void sync();
    void itemsChanged();
    void focusRow(int row, EditorLineRowView::Field field);
    EditorLineRowView *rowView(int row) const;

private:
    void rebuildRows();

    InvoiceEditorState &m_state;
    ProviderContainer &m_container;
    EditorLineRowView::QuickAdd m_quickAdd;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rowsLayout;
    std::vector<EditorLineRowView *> m_views;
    std::vector<std::uint64_t> m_keys;
};

} // namespace tarsin

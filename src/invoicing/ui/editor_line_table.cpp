#include "invoicing/ui/editor_line_table.h"

#include "invoicing/invoice_editor_state.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarsin {

namespace {

struct Column
{
    const char *header;
    int width; // 0: the item column, which takes the free width
    bool end;
};

constexpr Column kColumns[] = {
    {"#", 30, false},      {"Item", 0, false},    {"Qty", 66, true},   {"Unit", 72, false},
    {"Rate", 90, true},    {"", 28, false},       {"Disc%", 56, true}, {"GST", 92, true},
    {"Taxable", 98, true}, {"Amount", 108, true}, {"", 40, false},
};

} // namespace

EditorLineTable::EditorLineTable(InvoiceEditorState &state, ProviderContainer &container,
                                 EditorLineRowView::QuickAdd quickAdd, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_container(container)
    , m_quickAdd(std::move(quickAdd))
{
    setObjectName(QStringLiteral("editorLineTable"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(38);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 0, 24, 0);
    headerRow->setSpacing(0);
    for (const Column &column : kColumns) {
        auto *label =
            makeMutedLabel(QString::fromUtf8(column.header), TextSlot::LabelMedium, header);
        label->setAlignment((column.end ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (column.width > 0)
            label->setFixedWidth(column.width);
        else
            label->setMinimumWidth(220);
        headerRow->addWidget(label, column.width > 0 ? 0 : 1);
    }
    outer->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the scan field straight into the first line, not to the scroll area.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *body = new QWidget(m_scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    bodyLayout->addLayout(m_rowsLayout);
    auto *add = makeButton(QStringLiteral("Add item  (Insert)"), ButtonVariant::Plain, body,
                           QStringLiteral("addLineButton"));
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QPushButton::clicked, this, [this] { m_state.addLineRow(true); });
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(24, 4, 24, 4);
    addRow->addWidget(add);
    addRow->addStretch(1);
    bodyLayout->addLayout(addRow);
    bodyLayout->addStretch(1);
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll, 1);
    sync();
}

void EditorLineTable::rebuildRows()
{
    for (EditorLineRowView *view : m_views) {
        // Deleted later: the change may come from one of the view's own signals.
        m_rowsLayout->removeWidget(view);
        view->hide();
        view->setObjectName(QString());
        view->setParent(nullptr);
        view->deleteLater();
    }
    m_views.clear();
    m_keys.clear();
    for (int i = 0; i < int(m_state.lineRows().size()); ++i) {
        auto *view = new EditorLineRowView(m_state, m_container, i, m_quickAdd, this);
        m_rowsLayout->addWidget(view);
        m_views.push_back(view);
        m_keys.push_back(m_state.lineRows()[std::size_t(i)].key);
    }
}

void EditorLineTable::sync()
{
    std::vector<std::uint64_t> keys;
    keys.reserve(m_state.lineRows().size());
    for (const EditorLineRow &row : m_state.lineRows())
        keys.push_back(row.key);
    if (keys != m_keys) {
        rebuildRows();
        return;
    }
    for (EditorLineRowView *view : m_views)
        view->sync();
}

void EditorLineTable::itemsChanged()
{
    for (EditorLineRowView *view : m_views)
        view->configureItems();
}

EditorLineRowView *EditorLineTable::rowView(int row) const
{
    return row >= 0 && row < int(m_views.size()) ? m_views[std::size_t(row)] : nullptr;
}

void EditorLineTable::focusRow(int row, EditorLineRowView::Field field)
{
    if (EditorLineRowView *view = rowView(row)) {
        view->focusField(field);
        m_scroll->ensureWidgetVisible(view);
    }
}

} // namespace tarsin

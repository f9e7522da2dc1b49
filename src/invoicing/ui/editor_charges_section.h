#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;

// Additional charges (freight, packing, delivery), taxed like lines; a charge counts once it
// has a name and an amount above 0, and rows that do not count stay on screen.
class EditorChargesSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorChargesSection)

public:
    explicit EditorChargesSection(InvoiceEditorState &state, QWidget *parent = nullptr);

    void sync();
    void focusAmount(int index);
    // A new charge row, with the cursor in its description.
    void addCharge();

private:
    void rebuildRows();

    InvoiceEditorState &m_state;
    QVBoxLayout *m_rows;
    std::vector<QWidget *> m_views;
    std::vector<std::uint64_t> m_keys;
};

} // namespace tarsin

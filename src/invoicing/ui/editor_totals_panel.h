#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;

// The bill's live figures and the one switch between prices that include GST and prices
// that exclude it. The figures are the state's totals, priced the way the save prices them.
class EditorTotalsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorTotalsPanel)

public:
    explicit EditorTotalsPanel(InvoiceEditorState &state, QWidget *parent = nullptr);

    static constexpr int kWideWidth = 320;
    static constexpr int kCompactWidth = 264;

    void sync();
    // The narrower column of a small window.
    void setCompact(bool compact);

private:
    InvoiceEditorState &m_state;
    QButtonGroup *m_inclusive;
    QWidget *m_gstToggle;
    QLabel *m_empty;
    QWidget *m_figures;
    QVBoxLayout *m_rows;
    bool m_compact = false;
};

} // namespace tarsin

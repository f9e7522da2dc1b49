#pragma once

#include <QWidget>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLayout;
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

    // Beside the lines a column of figures, narrower in a small window; under the lines, where
    // they need the whole width, a strip of figures side by side.
    enum class Arrangement { Column, CompactColumn, Strip };

    void sync();
    void setArrangement(Arrangement arrangement);
    // Where the price switch goes while the totals are a strip: before the host's last item.
    void setStripToggleHost(QBoxLayout *host) { m_toggleHost = host; }
    Arrangement arrangement() const { return m_arrangement; }

private:
    InvoiceEditorState &m_state;
    QButtonGroup *m_inclusive;
    QWidget *m_gstToggle;
    QLabel *m_title;
    QLabel *m_empty;
    QWidget *m_figures;
    QVBoxLayout *m_rows;
    QWidget *m_strip; // the figures of the strip arrangement
    QLayout *m_stripCells;
    Arrangement m_arrangement = Arrangement::Column;
    QBoxLayout *m_toggleHost = nullptr;
};

} // namespace tarsin

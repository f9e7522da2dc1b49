#pragma once

#include "database/tables/item_tables.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarsin {

class InvoiceEditorState;
class LiveValueBase;
class ProviderContainer;

// The units of a line whose item tracks serials: typed numbers on a purchase, else a pick
// among the item's in-stock (or, on a credit note, sold) serials, one per unit.
class LineSerialPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineSerialPicker)

public:
    LineSerialPicker(InvoiceEditorState &state, ProviderContainer &container, int row,
                     QWidget *parent = nullptr);

    void sync();
    // The typed serials take the keyboard (a purchase); false when the line picks instead.
    bool takeFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openPickDialog();
    // What this line may pick from the listed serials (see serialsOfferedToLine).
    std::vector<ItemSerial> offered(const std::vector<ItemSerial> &listed) const;

    InvoiceEditorState &m_state;
    int m_row;
    const LiveValueBase *m_live = nullptr;
    QPlainTextEdit *m_numbers = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_pick = nullptr;
};

} // namespace tarsin

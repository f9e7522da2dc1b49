#pragma once

#include "invoicing/gst_calculator.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tarsin {

class InvoiceEditorState;
class ProviderContainer;

// Shows the GST rate choices with this rate among them (an unusual one added at the end) and
// selects it; the list is refilled only when the choices differ from those shown.
void syncGstRateCombo(QComboBox *combo, std::int64_t bps);
class LineBatchPicker;
class LineSerialPicker;
class SearchableSelectField;
struct EditorLineRow;

// One line of the editor's table: item picker, quantity, unit, rate, wholesale badge,
// discount, GST, and the computed taxable value and amount; batch and serial pickers below
// for items that track them. Every edit goes straight to the state.
class EditorLineRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorLineRowView)

public:
    enum class Field { Item, Quantity, Rate, Discount };
    using QuickAdd = std::function<void(int row, const QString &typed)>;

    EditorLineRowView(InvoiceEditorState &state, ProviderContainer &container, int row,
                      QuickAdd quickAdd, QWidget *parent = nullptr);

    int row() const { return m_row; }
    // Shows the row's current texts and figures; fields being typed in keep their cursor.
    void sync();
    // After the active items changed.
    void configureItems();
    void focusField(Field field);

private:
    void syncUnits(const EditorLineRow &line);
    void syncGst(const EditorLineRow &line);
    void syncPickers(const EditorLineRow &line);

    InvoiceEditorState &m_state;
    ProviderContainer &m_container;
    int m_row;
    QuickAdd m_quickAdd;
    SearchableSelectField *m_item;
    QLineEdit *m_quantity;
    QComboBox *m_unit;
    QLabel *m_unitText;
    QLineEdit *m_rate;
    QLabel *m_wholesale;
    QLineEdit *m_discount;
    QComboBox *m_gst;
    QLabel *m_taxable;
    QLabel *m_amount;
    QToolButton *m_remove;
    QVBoxLayout *m_pickers;
    LineBatchPicker *m_batchPicker = nullptr;
    LineSerialPicker *m_serialPicker = nullptr;
    std::optional<std::int64_t> m_pickerItemId;
};

} // namespace tarsin

#pragma once

#include "database/tables/item_tables.h"
#include "invoicing/ui/editor_line_cells.h"
#include "shared/ui/searchable_select_field.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tarsin {

class InvoiceEditorState;

// Shows the GST rate choices with this rate among them (an unusual one added at the end) and
// selects it; the list is refilled only when the choices differ from those shown.
void syncGstRateCombo(QComboBox *combo, std::int64_t bps);

// The fields of the line being edited: item picker, quantity, unit, rate, wholesale badge,
// discount, GST, and the computed taxable value and amount. There is one for the whole
// table; it lies over the line that has the keyboard, and every edit goes straight to the
// state.
class EditorLineRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorLineRowView)

public:
    enum class Field { Item, Quantity, Rate, Discount };
    using QuickAdd = std::function<void(int row, const QString &typed)>;
    using ItemOptions = std::shared_ptr<const SelectFieldOptions<Item>>;

    EditorLineRowView(InvoiceEditorState &state, QuickAdd quickAdd, QWidget *parent = nullptr);

    int row() const { return m_row; }
    // Takes over another line: the fields are named after it and show its texts.
    void setRow(int row);
    // Shows the line's current texts and figures; fields being typed in keep their cursor.
    // Touches no widget when nothing it shows has changed.
    void sync();
    void setItemOptions(const ItemOptions &items);
    void applyColumns(const EditorLineColumns &columns);
    // The least width at which the GST drop-down shows its widest choice whole.
    int gstChoiceWidth() const;
    void focusField(Field field);

Q_SIGNALS:
    // Tab past the last field, or Shift+Tab before the first: the neighbouring line's field.
    void moveRequested(int row, tarsin::EditorLineRowView::Field field);
    // Enter in the line's last field: its batch comes next, else the next line.
    void enterPassed(int row);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void display(const EditorLineShown &shown);
    void syncUnits(const EditorLineShown &shown);
    void nameFields();

    InvoiceEditorState &m_state;
    int m_row = 0;
    QuickAdd m_quickAdd;
    std::optional<EditorLineShown> m_shown;
    EditorLineColumns m_columns;
    QLabel *m_number;
    SearchableSelectField *m_item;
    QLineEdit *m_quantity;
    QComboBox *m_unit;
    QLabel *m_unitText;
    QLineEdit *m_rate;
    QWidget *m_wholesaleSlot;
    QLabel *m_wholesale;
    QLineEdit *m_discount;
    QComboBox *m_gst;
    QLabel *m_taxable;
    QLabel *m_amount;
    QToolButton *m_remove;
};

// 8 to 14 digits, what a scanner types: never made into an item's name.
bool looksLikeBarcode(const QString &text);

} // namespace tarsin

#pragma once

#include "database/tables/item_tables.h"
#include "items/item_editor_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class AppDialog;
class CategoryPicker;
class ProviderContainer;
class SegmentedControl;
template <class T> class ProviderWatch;

// The one form on which an item is created or changed: name, goods or service, units, GST,
// prices, photo, category, barcode, tracking, custom fields and, for a new goods item, its
// opening stock. Closes its dialog with the saved item's id.
class ItemEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemEditor)

public:
    ItemEditor(ProviderContainer &container, std::optional<Item> item,
               std::optional<QString> initialName, AppDialog *dialog, QWidget *parent = nullptr);

    const ItemEditorState &state() const { return m_state; }
    // A code read elsewhere (a scan that matched no item) fills the barcode field.
    void setBarcode(const QString &code);

    QCoro::Task<> save();
    QCoro::Task<> generateBarcode();
    QCoro::Task<> pickPhoto();
    void removePhoto();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *addLine(const QString &objectName, const QString &text,
                       QString ItemEditorState::*field, bool decimal = true);
    void refresh();
    void refreshUnits();
    void refreshPhoto();
    void rebuildCustomFields();
    QCoro::Task<> loadCustomFieldValues();
    void setSaving(bool saving);

    ProviderContainer &m_container;
    AppDialog *m_dialog;
    ItemEditorState m_state;
    ProviderWatch<std::vector<ItemCustomFieldDef>> *m_defs;
    bool m_valuesLoaded = false;
    QLineEdit *m_name;
    SegmentedControl *m_kind;
    QLabel *m_hsnLabel = nullptr;
    QComboBox *m_unit;
    QComboBox *m_secondary;
    QLineEdit *m_conversion = nullptr;
    QLabel *m_conversionHelp;
    QComboBox *m_gst;
    QLineEdit *m_lowStock = nullptr;
    QLabel *m_photo;
    QPushButton *m_pickPhoto;
    QPushButton *m_removePhoto;
    CategoryPicker *m_category;
    QWidget *m_barcodeRow;
    QLineEdit *m_barcode = nullptr;
    QPushButton *m_generate;
    QWidget *m_tracking;
    QCheckBox *m_trackBatches;
    QCheckBox *m_trackSerials;
    QWidget *m_customArea;
    QVBoxLayout *m_customLayout;
    QWidget *m_openingRow = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
};

AppDialog *makeItemEditorDialog(ProviderContainer &container, std::optional<Item> item,
                                std::optional<QString> initialName, QWidget *window);
// A new item, with the name typed elsewhere; the saved item, or nothing when cancelled.
QCoro::Task<std::optional<Item>> showQuickAddItemDialog(QWidget *parent,
                                                        ProviderContainer &container,
                                                        std::optional<QString> initialName = {});
// A new item with a scanned code in its barcode field and no name yet.
QCoro::Task<std::optional<Item>>
showAddItemWithBarcodeDialog(QWidget *parent, ProviderContainer &container, QString barcode);
QCoro::Task<std::optional<Item>> showItemEditorDialog(QWidget *parent, ProviderContainer &container,
                                                      Item item);

} // namespace tarsin

#pragma once

#include "database/tables/item_tables.h"
#include "items/location_stock.h"
#include "shared/ui/provider_watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class AppDialog;
class OnHandHint;

// Moves a quantity of one goods item from one storage location to another; closes with true
// once the transfer is saved. Enter in the form submits.
class StockTransferScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockTransferScreen)

public:
    StockTransferScreen(ProviderContainer &container, AppDialog *dialog, QWidget *parent = nullptr);

    QCoro::Task<> submit();
    const StockTransferForm &form() const { return m_form; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void rebuildItems();
    void setBusy(bool busy);
    void showHint();
    const Item *chosenItem() const;

    ProviderContainer &m_container;
    AppDialog *m_dialog;
    ProviderWatch<std::vector<Godown>> *m_godowns;
    ProviderWatch<std::vector<Item>> *m_items;
    StockTransferForm m_form;
    bool m_busy = false;
    QVBoxLayout *m_layout;
    QVBoxLayout *m_itemSlot = nullptr;
    QComboBox *m_itemCombo = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLabel *m_unit = nullptr;
    QVBoxLayout *m_hintSlot = nullptr;
    OnHandHint *m_hint = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_transfer = nullptr;
};

// "Transfer stock" with "Cancel" and "Transfer".
AppDialog *makeStockTransferDialog(ProviderContainer &container, QWidget *window);
// True when a transfer was saved.
QCoro::Task<bool> showStockTransferDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin

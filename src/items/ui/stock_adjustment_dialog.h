#pragma once

#include "database/tables/item_tables.h"
#include "items/stock_adjustment.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsin {

class AppDialog;
class ProviderContainer;

// "Adjust stock" for one goods item: direction, quantity in the base or secondary unit, batch
// and location where they apply, reason, note and date, with the new stock previewed. Closes
// with true once the adjustment is saved.
class StockAdjustmentDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockAdjustmentDialog)

public:
    StockAdjustmentDialog(ProviderContainer &container, const Item &item, AppDialog *dialog,
                          QWidget *parent = nullptr);

    const StockAdjustmentDialogState &state() const { return m_state; }
    void setDate(const QDate &date);

    QCoro::Task<> save();
    QCoro::Task<> pickDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updatePreview();
    void setBusy(bool busy);

    ProviderContainer &m_container;
    AppDialog *m_dialog;
    StockAdjustmentDialogState m_state;
    QLineEdit *m_quantity;
    QLineEdit *m_date;
    QLabel *m_preview;
    QWidget *m_warning;
    QWidget *m_serials = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

AppDialog *makeStockAdjustmentDialog(ProviderContainer &container, const Item &item,
                                     QWidget *window);
// True when an adjustment was saved.
QCoro::Task<bool> showStockAdjustmentDialog(QWidget *parent, ProviderContainer &container,
                                            Item item);

} // namespace tarsin

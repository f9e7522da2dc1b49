#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsin {

class InvoiceEditorState;
class LiveValueBase;
class ProviderContainer;

// The batch of a line whose item tracks batches: a pick among the item's batches with stock
// (FEFO first, chosen until the user picks another), or on a purchase a typed batch number
// with its expiry.
class LineBatchPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineBatchPicker)

public:
    LineBatchPicker(InvoiceEditorState &state, ProviderContainer &container, int row,
                    QWidget *parent = nullptr);

    void sync();
    // The batch pick, or the typed number, takes the keyboard; false when neither shows.
    bool takeFocus();

protected:
    // Enter on the pick goes on to the next line.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncPick();
    void pickExpiry(bool thenNextLine);

    InvoiceEditorState &m_state;
    int m_row;
    const LiveValueBase *m_live = nullptr;
    QComboBox *m_batches = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_number = nullptr;
    QPushButton *m_expiry = nullptr;
};

} // namespace tarsin

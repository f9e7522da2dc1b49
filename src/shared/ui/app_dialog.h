#pragma once

#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QVariant>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarsin {

// The standard dialog: a title row with a close button, the content, and the actions at the
// right. On a compact window it covers the window as a page whose top bar holds the title
// and the actions. The form is chosen when the dialog is made; resizing keeps it.
// It opens with the keyboard in its first field (or on its default button when it has no
// field), and Enter presses the default button: the first filled action.
class AppDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDialog)

public:
    AppDialog(const QString &title, QWidget *parent, int maxWidth = 520);

    bool isFullPage() const { return m_fullPage; }

    // Takes ownership; padded with the page padding, scrolling vertically when asked.
    void setContent(QWidget *content, bool scrollable = false);
    // The first filled action becomes the default button.
    QPushButton *addAction(const QString &text, ButtonVariant variant,
                           const QString &objectName = {});
    QPushButton *defaultButton() const { return m_default; }
    // Makes one of the actions the one Enter presses (the first filled one otherwise), as a
    // question whose filled answer throws work away wants.
    void setDefaultAction(QPushButton *button);

    // Closes the dialog with a value; closing any other way gives nothing.
    void finishWith(QVariant value);
    const std::optional<QVariant> &value() const { return m_value; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *firstField() const;

    bool m_fullPage;
    QToolButton *m_close;
    QWidget *m_content = nullptr;
    QPushButton *m_default = nullptr;
    QVBoxLayout *m_body;
    QHBoxLayout *m_actions;
    std::optional<QVariant> m_value;
    bool m_refitQueued = false;
};

// Arguments of class type reach a coroutine in a co_await as named objects moved in: GCC 12
// destroys a temporary passed straight into such a call twice.
using DialogBuilder = std::function<AppDialog *(QWidget *window)>;

// Shows the dialog that `build` makes (parented to the window) and completes with the value
// it closed with, or nothing when dismissed or deleted while open (then at once, inside the
// deletion). The dialog is deleted afterwards.
QCoro::Task<std::optional<QVariant>>
showResponsiveDialog(QWidget *parent, std::function<AppDialog *(QWidget *window)> build);

// A dialog of one form: `form` makes the content with the dialog as its parent. Completes with
// whether the form finished the dialog (it closed with a value) rather than being dismissed.
using DialogForm = std::function<QWidget *(AppDialog *dialog)>;
QCoro::Task<bool> showFormDialog(QWidget *parent, const QString &title, const char *objectName,
                                 const DialogForm &form);

} // namespace tarsin

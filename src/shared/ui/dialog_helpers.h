#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarsin::featureUi {

// Small helpers shared by the parties and money dialogs.

// How an awaited database call ended: its value, or the failure it threw.
template <class T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    // The value, or the failure thrown again for the caller's handlers.
    const T &get() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};
template <> struct Outcome<void>
{
    std::exception_ptr error;

    void get() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Awaits the future and never throws: awaiting a failed future rethrows at the co_await, so
// every screen flow takes its result through here and checks that it is still shown before
// it looks at the outcome.
template <class T> QCoro::Task<Outcome<T>> outcomeOf(QFuture<T> future)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await future;
            future.waitForFinished();
        } else {
            outcome.value = co_await future;
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// A small icon button of a list row ("edit", "delete", ...) with its tooltip.
QToolButton *makeRowIconButton(const QString &icon, const QString &toolTip, QWidget *parent,
                               const QString &objectName);

// Enter in the field runs `action` and goes no further, so the default button of the dialog
// around it does not fire as well (a name box that adds its name, say).
void onEnterIn(QLineEdit *field, std::function<void()> action);

// Enter that reaches `form` unhandled by its fields presses `button` while it is enabled, as
// a dialog's default button: for forms that are screens, not dialogs.
void pressOnEnter(QWidget *form, QPushButton *button);

// A snack of `lead` followed by the text of the failure being handled; call it in a catch block.
void showFailureSnack(QWidget *parent, const QString &lead);

struct ConfirmPrompt
{
    QString title;
    QString message;
    QString noLabel;
    QString yesLabel;
};

// Object names of a prompt's dialog, its message or field and its two buttons, and whether its
// field keeps the case as typed (else words are capitalised while typing). Kept apart from the
// prompt texts: GCC 12 drops default member initialisers of an aggregate a coroutine braces.
struct PromptNames
{
    QString dialog;
    QString body;
    QString no;
    QString yes;
    bool keepsCase;
};
// "confirmPrompt", "promptMessage", "promptNo", "promptYes".
const PromptNames &confirmPromptNames();
// "textPrompt", "promptField", "promptNo", "promptYes"; words capitalised.
const PromptNames &textPromptNames();

// A confirmation in the AppDialog frame: a plain first button answering no and a filled second
// one answering yes; dismissing it answers no.
QCoro::Task<bool> confirmPrompt(QWidget *parent, const ConfirmPrompt &prompt,
                                const PromptNames &names = confirmPromptNames());

struct TextPrompt
{
    QString title;
    QString fieldLabel;
    QString initialText;
    QString confirmLabel;
    // The field starts empty with the initial text as its placeholder, and confirming an
    // untouched field gives the initial text back.
    bool initialAsPlaceholder = false;
};

// One single-line field (focused) with "Cancel" and a filled confirm button, the default, so
// Enter confirms.
// Gives the text as typed, or nothing when cancelled or dismissed.
// The prompts take their texts by reference and are awaited at once: GCC 12 destroys a braced
// temporary in a co_await expression twice, so callers name their prompt first.
QCoro::Task<std::optional<QString>> textPrompt(QWidget *parent, const TextPrompt &prompt,
                                               const PromptNames &names = textPromptNames());

// A dialog in the AppDialog frame around a scrollable body made by `body`, with one filled
// "Done" action (object name `doneName`) that closes it.
QCoro::Task<> showDoneDialog(QWidget *parent, QString title, QString doneName,
                             std::function<QWidget *(QWidget *dialog)> body);

} // namespace tarsin::featureUi

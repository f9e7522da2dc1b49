/*
 * Builds the small prompts and Enter-key handling that screens share. Each prompt passes
 * showResponsiveDialog a builder that creates an AppDialog and connects its buttons, then waits;
 * the button's value comes back as an optional answer, empty on dismissal, which the prompt turns
 * into its own result. Enter handling rests on one event filter class, whose callback decides
 * whether the key press stops there or travels on.
 */
#include "shared/ui/dialog_helpers.h"

#include "shared/single_line_text.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin::featureUi {

QToolButton *makeRowIconButton(const QString &icon, const QString &toolTip, QWidget *parent,
                               const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    // The button shows no text, so the tooltip also serves as its accessible name, and the icon
    // takes the parent's text colour as it is at this call.
    button->setIcon(appIcon(icon, parent->palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}

namespace {

// The keypad's Enter key carries KeypadModifier, so that flag is masked out before the check;
// Enter with Shift, Ctrl or Alt does not count.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Watches one object and is also its child, so the filter is deleted together with what it watches
// and callers need not keep the pointer.
class EnterFilter final : public QObject
{
public:
    EnterFilter(QObject *watched, std::function<bool()> onEnter)
        : QObject(watched)
        , m_onEnter(std::move(onEnter))
    {
        watched->installEventFilter(this);
    }

protected:
    // The callback runs for a plain Enter only, and its result is the filter's: true stops the
    // event, false lets it continue to the watched object.
    bool eventFilter(QObject *, QEvent *event) override { return isEnter(event) && m_onEnter(); }

private:
    std::function<bool()> m_onEnter;
};

} // namespace

// Each call adds another filter. Qt asks the newest one first and this one stops the event, so
// after a second call on the same field only the later action runs.
void onEnterIn(QLineEdit *field, std::function<void()> action)
{
    new EnterFilter(field, [action = std::move(action)] {
        action();
        return true;
    });
}

// A disabled or hidden button leaves the key press unhandled, so it goes on as usual. The button
// is held by plain pointer and must live as long as the form can receive keys.
void pressOnEnter(QWidget *form, QPushButton *button)
{
    new EnterFilter(form, [button] {
        if (!button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    });
}

void showFailureSnack(QWidget *parent, const QString &lead)
{
    showSnack(parent, lead + failureMessage(std::current_exception()));
}

// The names are built on the first call and live until the program ends, so the reference can
// serve as a default argument that stays valid across a co_await.
const PromptNames &confirmPromptNames()
{
    static const PromptNames names{QStringLiteral("confirmPrompt"), QStringLiteral("promptMessage"),
                                   QStringLiteral("promptNo"), QStringLiteral("promptYes"), false};
    return names;
}

const PromptNames &textPromptNames()
{
    static const PromptNames names{QStringLiteral("textPrompt"), QStringLiteral("promptField"),
                                   QStringLiteral("promptNo"), QStringLiteral("promptYes"), false};
    return names;
}

QCoro::Task<bool> confirmPrompt(QWidget *parent, const ConfirmPrompt &prompt,
                                const PromptNames &names)
{
    const auto answer = co_await showResponsiveDialog(parent, [&prompt, &names](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(names.dialog);
        QLabel *text = makeLabel(prompt.message, TextSlot::BodyMedium, dialog, names.body);
        text->setWordWrap(true);
        dialog->setContent(text);
        QPushButton *no = dialog->addAction(prompt.noLabel, ButtonVariant::Plain, names.no);
        QPushButton *yes = dialog->addAction(prompt.yesLabel, ButtonVariant::Filled, names.yes);
        QObject::connect(no, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        QObject::connect(yes, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(true); });
        return dialog;
    });
    // No answers false and a dismissal has no answer at all; both come out as false, so callers
    // cannot tell them apart.
    co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QString>> textPrompt(QWidget *parent, const TextPrompt &prompt,
                                               const PromptNames &names)
{
    const auto answer = co_await showResponsiveDialog(parent, [&prompt, &names](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(names.dialog);
        auto *field =
            new QLineEdit(prompt.initialAsPlaceholder ? QString() : prompt.initialText, dialog);
        if (prompt.initialAsPlaceholder)
            field->setPlaceholderText(prompt.initialText);
        field->setObjectName(names.body);
        keepToOneLine(field, textLimits::name);
        if (!names.keepsCase)
            capitaliseWhileTyping(field, false);
        dialog->setContent(makeFormField(prompt.fieldLabel, field, dialog));
        const CancelConfirmActions actions =
            addCancelConfirmActions(dialog, names.no, prompt.confirmLabel, names.yes);
        // The confirm handler runs after this builder has returned, so it gets its own copies
        // rather than references into the prompt.
        const QString untouched = prompt.initialText;
        const bool keepsUntouched = prompt.initialAsPlaceholder;
        const auto confirm = [dialog, field, untouched, keepsUntouched] {
            // isModified tells a field the user emptied from one never edited. With "Cash" as the
            // placeholder, confirming at once gives "Cash", while typing and then clearing gives
            // an empty text. Text set by code does not count as modified, hence the second check.
            const bool touched = field->isModified() || !field->text().isEmpty();
            dialog->finishWith(keepsUntouched && !touched ? untouched : field->text());
        };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, confirm);
        field->setFocus();
        return dialog;
    });
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace tarsin::featureUi

namespace tarsin::featureUi {

QCoro::Task<> showDoneDialog(QWidget *parent, QString title, QString doneName,
                             std::function<QWidget *(QWidget *dialog)> body)
{
    // Title, name and body are taken by value, so they live in the coroutine while it waits and
    // the builder can refer to them. The answer is ignored, as Done and a dismissal mean the same
    // here.
    co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(title, window);
        dialog->setContent(body(dialog), true);
        QPushButton *done =
            dialog->addAction(QStringLiteral("Done"), ButtonVariant::Filled, doneName);
        QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
        return dialog;
    });
}

} // namespace tarsin::featureUi

#include "shared/ui/dialog_helpers.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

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
    button->setIcon(appIcon(icon, parent->palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}

void showFailureSnack(QWidget *parent, const QString &lead)
{
    showSnack(parent, lead + failureMessage(std::current_exception()));
}

QCoro::Task<bool> confirmPrompt(QWidget *parent, const ConfirmPrompt &prompt)
{
    const auto answer = co_await showResponsiveDialog(parent, [&prompt](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(QStringLiteral("confirmPrompt"));
        QLabel *text = makeLabel(prompt.message, TextSlot::BodyMedium, dialog,
                                 QStringLiteral("promptMessage"));
        text->setWordWrap(true);
        dialog->setContent(text);
        QPushButton *no =
            dialog->addAction(prompt.noLabel, ButtonVariant::Plain, QStringLiteral("promptNo"));
        QPushButton *yes =
            dialog->addAction(prompt.yesLabel, ButtonVariant::Filled, QStringLiteral("promptYes"));
        QObject::connect(no, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        QObject::connect(yes, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(true); });
        return dialog;
    });
    co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QString>> textPrompt(QWidget *parent, const TextPrompt &prompt)
{
    const auto answer = co_await showResponsiveDialog(parent, [&prompt](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(QStringLiteral("textPrompt"));
        auto *body = new QWidget(dialog);
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeLabel(prompt.fieldLabel, TextSlot::LabelLarge, body));
        auto *field =
            new QLineEdit(prompt.initialAsPlaceholder ? QString() : prompt.initialText, body);
        if (prompt.initialAsPlaceholder)
            field->setPlaceholderText(prompt.initialText);
        field->setObjectName(QStringLiteral("promptField"));
        field->setAccessibleName(prompt.fieldLabel);
        capitaliseWhileTyping(field, false);
        layout->addWidget(field);
        dialog->setContent(body);
        const CancelConfirmActions actions = addCancelConfirmActions(
            dialog, QStringLiteral("promptNo"), prompt.confirmLabel, QStringLiteral("promptYes"));
        const QString untouched = prompt.initialText;
        const bool keepsUntouched = prompt.initialAsPlaceholder;
        const auto confirm = [dialog, field, untouched, keepsUntouched] {
            const bool touched = field->isModified() || !field->text().isEmpty();
            dialog->finishWith(keepsUntouched && !touched ? untouched : field->text());
        };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, confirm);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, confirm);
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

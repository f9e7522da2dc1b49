#include "items/ui/item_prompts.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/dialog_actions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

QCoro::Task<bool> confirmDelete(QWidget *parent, DeletePrompt prompt)
{
    DialogBuilder build = [&](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(QStringLiteral("deletePrompt"));
        auto *content = new QWidget(dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *text = makeLabel(prompt.text, TextSlot::BodyMedium, content,
                                 QStringLiteral("deletePromptText"));
        text->setWordWrap(true);
        layout->addWidget(text);
        dialog->setContent(content);
        QPushButton *keep =
            dialog->addAction(QStringLiteral("Keep"), ButtonVariant::Plain, QStringLiteral("keep"));
        QPushButton *confirm = dialog->addAction(prompt.confirmLabel, ButtonVariant::Filled,
                                                 QStringLiteral("confirmDelete"));
        QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(confirm, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(true); });
        return dialog;
    };
    const auto answer = co_await showResponsiveDialog(parent, std::move(build));
    co_return answer.has_value() && answer->toBool();
}

QCoro::Task<std::optional<QString>> askForName(QWidget *parent, NamePrompt prompt)
{
    DialogBuilder build = [&](QWidget *window) {
        auto *dialog = new AppDialog(prompt.title, window);
        dialog->setObjectName(QStringLiteral("namePrompt"));
        auto *content = new QWidget(dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeLabel(prompt.fieldLabel, TextSlot::LabelMedium, content));
        auto *field = new QLineEdit(prompt.initialText, content);
        field->setObjectName(QStringLiteral("namePromptField"));
        field->setAccessibleName(prompt.fieldLabel);
        layout->addWidget(field);
        dialog->setContent(content);
        const CancelConfirmActions actions = addCancelConfirmActions(
            dialog, QStringLiteral("cancel"), prompt.confirmLabel, QStringLiteral("confirmName"));
        actions.confirm->setDefault(false);
        const auto finish = [dialog, field] { dialog->finishWith(field->text()); };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, finish);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, finish);
        field->setFocus();
        return dialog;
    };
    const auto answer = co_await showResponsiveDialog(parent, std::move(build));
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace tarsin

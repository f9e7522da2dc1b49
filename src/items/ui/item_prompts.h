#pragma once

#include "items/delete_prompts.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarsin {

class AppDialog;

// Arguments of class type reach a coroutine in a co_await as named objects moved in: GCC 12
// destroys a temporary passed straight into such a call twice.
using DialogBuilder = std::function<AppDialog *(QWidget *window)>;

// The yes/no question before a delete, as a standard dialog: "Keep" and the confirming
// button. True only for the confirming button.
QCoro::Task<bool> confirmDelete(QWidget *parent, DeletePrompt prompt);

// A one-field dialog (rename, new category): "Cancel" and the filled confirm button, Enter in
// the field confirming. The text comes back untrimmed; nothing when cancelled.
struct NamePrompt
{
    QString title;
    QString fieldLabel;
    QString initialText;
    QString confirmLabel = QStringLiteral("Save");
};
QCoro::Task<std::optional<QString>> askForName(QWidget *parent, NamePrompt prompt);

} // namespace tarsin

#pragma once

#include "shared/ui/data_table_model.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarsin {

// Small pieces the detail pages share: a labelled value row, a pill, the page frame.
namespace detailParts {

// A fully rounded label in a status colour pair.
QLabel *makePill(const QString &text, CellTone tone, QWidget *parent, const QString &objectName);

// "label" left, "value" right, in one row of a grid; the value's object name is given.
void addRow(QGridLayout *grid, const QString &label, const QString &value,
            const QString &objectName, bool bold = false);

// The full-screen page frame: a top bar with Back and the title, the actions at its right,
// and a scrolling body. Back pops the router.
struct Frame
{
    QLabel *title = nullptr;
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *body = nullptr;
};
Frame makeFrame(QWidget *page, const std::function<void()> &onBack);

// A top-bar action with an icon; on a compact window only the icon shows, its text as tooltip.
QPushButton *makeAction(const QString &text, const QString &icon, QWidget *parent,
                        const QString &objectName, bool destructive = false);

// Delete asks `remove` and Esc goes `back`, from anywhere on the page.
void addPageKeys(QWidget *page, const std::function<void()> &remove,
                 const std::function<void()> &back);

// "Invoice not found" and the like, in the middle of the body.
void addNotFound(QVBoxLayout *body, const QString &text, const QString &objectName);

// Whether the page's record is still in the book before an action on it: a failed read says
// so after `failureLead`; a record gone meanwhile says `goneText` and reads the page afresh.
template <class T>
QCoro::Task<bool> stillInTheBook(QWidget *page, QFuture<std::optional<T>> read, QString failureLead,
                                 QString goneText, std::function<void()> reload)
{
    QPointer<QWidget> self(page);
    const auto outcome = co_await featureUi::outcomeOf(std::move(read));
    if (!self)
        co_return false;
    if (outcome.error) {
        featureUi::showFailureSnack(page, failureLead);
        co_return false;
    }
    if (!*outcome.value) {
        showSnack(page, goneText);
        reload();
        co_return false;
    }
    co_return true;
}

} // namespace detailParts

} // namespace tarsin

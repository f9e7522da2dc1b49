#include "shared/ui/app_dialog.h"

#include "shared/ui/responsive.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <coroutine>

namespace tarsin {

namespace {

// As wide as its content needs and as tall as it is, inside the screen's free area: the content
// scrolls only when it is taller than the screen can show, never sideways.
void fitToContent(AppDialog *dialog)
{
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("appDialogScroll"));
    const QScreen *screen = dialog->screen();
    if (dialog->isFullPage() || !scroll || !scroll->widget() || !screen)
        return;
    const QSize room = screen->availableGeometry().size() - QSize(32, 32);
    QWidget *inner = scroll->widget();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    const int wide = std::min(inner->minimumSizeHint().width() + bar, room.width());
    scroll->setMinimumWidth(wide);
    if (dialog->maximumWidth() < wide)
        dialog->setMaximumWidth(wide);
    if (const int least = dialog->minimumSizeHint().width(); dialog->width() < least)
        dialog->resize(least, dialog->height());
    // Wrapped texts are as tall as the width they get.
    const int across = std::max(scroll->viewport()->width(), wide - bar);
    const int needed =
        inner->hasHeightForWidth() ? inner->heightForWidth(across) : inner->sizeHint().height();
    const int missing = needed - scroll->viewport()->height();
    if (missing > 0)
        dialog->resize(dialog->width(), std::min(room.height(), dialog->height() + missing));
}

// Waits until the dialog finishes and gives whether it did. A dialog deleted while open (its
// window closed under it) never says finished, and a wait on the signal alone would hold the
// flow and all it owns for ever: its deletion ends the wait too, at once, inside the deletion.
// The awaiter owns both connections and drops them when it goes.
class DialogEnding final
{
public:
    explicit DialogEnding(QDialog *dialog)
        : m_dialog(dialog)
    {
    }
    // Copyable, as QCoro's co_await asks: only an awaiter that is not yet waiting is copied.
    ~DialogEnding() { drop(); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_finished = QObject::connect(
            m_dialog, &QDialog::finished, m_dialog, [this, waiting] { end(waiting, true); },
            Qt::QueuedConnection);
        m_destroyed = QObject::connect(m_dialog, &QObject::destroyed,
                                       [this, waiting] { end(waiting, false); });
    }
    bool await_resume() const noexcept { return m_didFinish; }

private:
    // Resuming may free this awaiter: nothing of it is touched after.
    void end(std::coroutine_handle<> waiting, bool finished)
    {
        drop();
        m_didFinish = finished;
        waiting.resume();
    }
    void drop()
    {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
    }

    QDialog *m_dialog;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
    bool m_didFinish = false;
};

} // namespace

AppDialog::AppDialog(const QString &title, QWidget *parent, int maxWidth)
    : QDialog(parent ? parent->window() : nullptr)
    , m_fullPage(parent && isCompactWindow(parent))
    , m_close(new QToolButton(this))
    , m_body(new QVBoxLayout)
    , m_actions(new QHBoxLayout)
{
    setObjectName(QStringLiteral("appDialog"));
    setWindowTitle(title);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    QToolButton *close = m_close;
    close->setObjectName(QStringLiteral("appDialogClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    QLabel *heading =
        makeLabel(title, TextSlot::TitleLarge, this, QStringLiteral("appDialogTitle"));
    m_actions->setSpacing(6);

    if (m_fullPage) {
        // A page over the whole window: close at the left, title, then the actions.
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        const QWidget *window = parent->window();
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
        titleRow->setContentsMargins(8, 8, 16, 8);
        titleRow->addWidget(close);
        titleRow->addWidget(heading, 1);
        titleRow->addLayout(m_actions);
        outer->addLayout(titleRow);
        outer->addWidget(makeDivider(Qt::Horizontal, this));
        outer->addLayout(m_body, 1);
    } else {
        setMaximumWidth(maxWidth);
        const QMargins pad = pagePadding(parent);
        titleRow->setContentsMargins(pad.left(), pad.top(), pad.right() - 8, 0);
        titleRow->addWidget(heading, 1);
        titleRow->addWidget(close);
        outer->addLayout(titleRow);
        outer->addLayout(m_body, 1);
        m_actions->setContentsMargins(pad.left(), 0, pad.right(), pad.bottom());
        m_actions->addStretch();
        outer->addLayout(m_actions);
    }
}

void AppDialog::setContent(QWidget *content, bool scrollable)
{
    m_content = content;
    const QMargins pad = pagePadding(parentWidget());
    if (scrollable) {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("appDialogScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Never sideways: the dialog is as wide as its content needs (see showEvent).
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *holder = new QWidget(scroll);
        auto *padded = new QVBoxLayout(holder);
        padded->setContentsMargins(pad);
        padded->addWidget(content);
        scroll->setWidget(holder);
        m_body->addWidget(scroll);
        // Content that grows after the dialog shows (a summary read after a loading view, the
        // next step of a wizard) grows the dialog too, rather than hiding behind a scroll bar.
        holder->installEventFilter(this);
    } else {
        m_body->setContentsMargins(pad);
        m_body->addWidget(content);
    }
}

QPushButton *AppDialog::addAction(const QString &text, ButtonVariant variant,
                                  const QString &objectName)
{
    QPushButton *button = makeButton(text, variant, this, objectName);
    m_actions->addWidget(button);
    if (variant == ButtonVariant::Filled && !m_default) {
        m_default = button;
        button->setDefault(true);
    }
    return button;
}

void AppDialog::setDefaultAction(QPushButton *button)
{
    if (m_default)
        m_default->setDefault(false);
    m_default = button;
    if (m_default)
        m_default->setDefault(true);
}

void AppDialog::showEvent(QShowEvent *event)
{
    fitToContent(this);
    QDialog::showEvent(event);
    // Left alone, the keyboard would start on the close button, the first in the focus chain:
    // Tab would then select the first field and typing would overwrite it.
    QWidget *focused = focusWidget();
    if (focused && focused != m_close && m_content && m_content->isAncestorOf(focused))
        return;
    if (QWidget *field = firstField())
        field->setFocus(Qt::OtherFocusReason);
    else if (m_default && m_default->isEnabled())
        m_default->setFocus(Qt::OtherFocusReason);
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible() && !m_refitQueued) {
        m_refitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refitQueued = false;
            fitToContent(this);
        });
    }
    return QDialog::eventFilter(watched, event);
}

QWidget *AppDialog::firstField() const
{
    if (!m_content)
        return nullptr;
    const auto isField = [](QWidget *w) {
        if (const auto *line = qobject_cast<QLineEdit *>(w))
            return !line->isReadOnly();
        return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
               qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
               qobject_cast<QAbstractItemView *>(w);
    };
    for (QWidget *w = m_content->nextInFocusChain(); w != m_content; w = w->nextInFocusChain()) {
        if (m_content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(this) && isField(w))
            return w;
    }
    return nullptr;
}

void AppDialog::finishWith(QVariant value)
{
    m_value = std::move(value);
    accept();
}

QCoro::Task<std::optional<QVariant>>
showResponsiveDialog(QWidget *parent, std::function<AppDialog *(QWidget *window)> build)
{
    QPointer<AppDialog> dialog = build(parent ? parent->window() : nullptr);
    if (!dialog)
        co_return std::nullopt;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    DialogEnding ending(dialog.data());
    if (!co_await ending || !dialog)
        co_return std::nullopt;
    std::optional<QVariant> value = dialog->value();
    dialog->deleteLater();
    // Resume the caller from the event loop, not from inside the dialog's finished signal, so
    // a caller that closes its screen here does not free what that signal is still using.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return value;
}

QCoro::Task<bool> showFormDialog(QWidget *parent, const QString &title, const char *objectName,
                                 const DialogForm &form)
{
    const DialogBuilder build = [&](QWidget *window) {
        auto *dialog = new AppDialog(title, window);
        dialog->setObjectName(QString::fromLatin1(objectName));
        dialog->setContent(form(dialog), true);
        return dialog;
    };
    const std::optional<QVariant> closed = co_await showResponsiveDialog(parent, build);
    co_return closed.has_value();
}

} // namespace tarsin

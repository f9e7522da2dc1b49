/*
 * Shows the keypad of the locked program and passes the typed passcode to the controller.
 * On-screen keys and keyboard digits both end in pressDigit(), which submits by itself once the
 * expected length is reached; OK or Enter submits a shorter entry when the length is unknown.
 * submit() blocks input while the controller checks, then shows the outcome or starts the lockout
 * timer. The typed digits, the message and the busy and lockout flags are the shared state, and
 * refresh() must follow a change to them for the widgets to agree.
 */
#include "passcode/ui/lock_screen.h"

#include "passcode/passcode_controller.h"
#include "passcode/ui/pin_dots.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {
// Stands in for the length while the record does not hold one. It equals the longest pin the
// service accepts, so no valid pin is cut short.
constexpr int kUnknownLength = 6;
constexpr int kShortestPin = 4;
} // namespace

LockScreen::LockScreen(PasscodeController &controller, int lockoutMillis, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_lockoutMillis(lockoutMillis)
    , m_dots(new PinDots(this))
    , m_errorLabel(
          makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("lockScreenError")))
    , m_backspace(new QToolButton(this))
    , m_confirm(new QPushButton(this))
    , m_lockoutTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("lockScreen"));
    // Only the keypad types: keys of the physical keyboard stay out.
    setFocusPolicy(Qt::NoFocus);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    auto *outer = new QVBoxLayout(this);
    // Two parts of the spare height go above the column and three below, which places it slightly
    // above the middle.
    outer->addStretch(2);
    auto *column = new QWidget(this);
    column->setMaximumWidth(360);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(0);

    auto *icon = new QLabel(column);
    icon->setObjectName(QStringLiteral("lockScreenIcon"));
    icon->setPixmap(appIcon(QStringLiteral("lock"), scheme.primary).pixmap(48, 48));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(makeLabel(QStringLiteral("Tarsin is locked"), TextSlot::HeadlineMedium,
                                column, QStringLiteral("lockScreenTitle")),
                      0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(makeMutedLabel(QStringLiteral("Enter your passcode to unlock"),
                                     TextSlot::BodyMedium, column),
                      0, Qt::AlignHCenter);
    layout->addSpacing(32);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    // Created in the initialiser list, before the column exists, so it is moved into the column
    // here.
    m_errorLabel->setParent(column);
    m_errorLabel->setProperty("role", QStringLiteral("error"));
    // Its line is kept while empty, so a message coming or going never moves the keypad.
    m_errorLabel->setFixedHeight(m_errorLabel->fontMetrics().lineSpacing() + 4);
    layout->addWidget(m_errorLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    auto *keypad = new QGridLayout;
    keypad->setHorizontalSpacing(8);
    keypad->setVerticalSpacing(8);
    const auto key = [this, column](int digit) {
        auto *button = new QPushButton(QString::number(digit), column);
        button->setObjectName(QStringLiteral("keypadKey") + QString::number(digit));
        button->setFixedSize(72, 56);
        // A clicked key must not take the focus from the screen, or keyPressEvent() would stop
        // receiving the typed digits.
        button->setFocusPolicy(Qt::NoFocus);
        QFont font = appFont(TextSlot::HeadlineMedium);
        font.setPixelSize(22);
        font.setWeight(QFont::Medium);
        button->setFont(font);
        button->setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; }"));
        connect(button, &QPushButton::clicked, this, [this, digit] { pressDigit(digit); });
        return button;
    };
    // Digits 1 to 9 fill three rows of three: 5 goes to row (5 - 1) / 3 = 1 and column (5 - 1) % 3
    // = 1. Row 3 holds OK, 0 and backspace.
    for (int digit = 1; digit <= 9; ++digit)
        keypad->addWidget(key(digit), (digit - 1) / 3, (digit - 1) % 3);
    // Without a known length, a shorter passcode is confirmed here; each try counts once.
    m_confirm->setObjectName(QStringLiteral("keypadConfirm"));
    m_confirm->setParent(column);
    m_confirm->setFixedSize(72, 56);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setText(QStringLiteral("OK"));
    m_confirm->setFont(appFont(TextSlot::LabelLarge));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_busy && !m_lockedOut && typedCount() >= kShortestPin)
            submit();
    });
    keypad->addWidget(m_confirm, 3, 0);
    keypad->addWidget(key(0), 3, 1);
    m_backspace->setObjectName(QStringLiteral("keypadBackspace"));
    m_backspace->setParent(column);
    m_backspace->setFixedSize(72, 56);
    m_backspace->setFocusPolicy(Qt::NoFocus);
    m_backspace->setIconSize(QSize(24, 24));
    m_backspace->setIcon(appIcon(QStringLiteral("backspace"), scheme.onSurfaceVariant));
    connect(m_backspace, &QToolButton::clicked, this, &LockScreen::pressBackspace);
    keypad->addWidget(m_backspace, 3, 2);
    layout->addLayout(keypad);
    layout->setAlignment(keypad, Qt::AlignHCenter);

    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(3);

    setFocusPolicy(Qt::StrongFocus);
    m_lockoutTimer->setSingleShot(true);
    connect(m_lockoutTimer, &QTimer::timeout, this, [this] {
        m_lockedOut = false;
        refresh();
    });
    refresh();
}

void LockScreen::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Shift and the numeric keypad's modifier are not counted, so digits from that keypad still
    // type.
    const bool chord =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !chord) {
        pressDigit(key - Qt::Key_0);
    } else if (key == Qt::Key_Backspace) {
        pressBackspace();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter acts as the OK button, so it does nothing when the length is known or too few
        // digits are typed. The key is accepted even then.
        if (m_confirm->isVisible() && m_confirm->isEnabled())
            m_confirm->click();
    } else {
        // Other keys go to the base class, and the return keeps this handler from accepting them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keyboard types the passcode as soon as the screen shows.
    setFocus(Qt::OtherFocusReason);
}

int LockScreen::expectedLength() const
{
    return m_controller.current().pinLength.value_or(kUnknownLength);
}

QString LockScreen::errorText() const
{
    return m_error;
}

void LockScreen::pressDigit(int digit)
{
    // The length test stops a further digit from being added to a full entry and submitting it
    // again.
    if (m_busy || m_lockedOut || typedCount() >= expectedLength())
        return;
    m_digits.append(QString::number(digit));
    m_error.clear();
    refresh();
    // With a stored length of 4 the fourth digit submits. With an unknown length only the sixth
    // does, and a shorter pin waits for OK.
    if (typedCount() == expectedLength())
        submit();
}

void LockScreen::pressBackspace()
{
    // No lockout test is needed: submit() empties the digits before a lockout begins, and
    // pressDigit() adds none during it.
    if (m_busy || m_digits.isEmpty())
        return;
    m_digits.removeLast();
    refresh();
}

void LockScreen::submit()
{
    // Set before the controller is called, so input arriving while its state change is being
    // handled cannot alter the entry or submit a second time.
    m_busy = true;
    refresh();
    const QString pin = m_digits.join(QString());
    QPointer<LockScreen> self(this);
    bool ok = false;
    std::optional<QString> refusal;
    try {
        ok = m_controller.verifyPasscode(pin);
    } catch (const std::exception &error) {
        // The try was refused uncounted (its count could not be stored): the lock stays.
        refusal = failureMessage(error);
    }
    // A correct passcode moves the router on, which may already have removed this screen.
    if (!self)
        return;
    m_busy = false;
    // Cleared after every outcome, including a refused try, so the next try starts from an empty
    // entry.
    m_digits.clear();
    if (refusal) {
        m_error = *refusal;
    } else if (!ok) {
        // After a failed check, a set lockedUntil means a lockout: the fifth miss sets it, each
        // later miss renews it, and a try made during the lockout leaves it in place. The first
        // four misses leave it empty and give the plain message below.
        if (m_controller.current().lockedUntil) {
            m_lockedOut = true;
            m_error = QStringLiteral("Too many attempts. Try again in 30 seconds.");
            // The timer only opens the keypad again. The controller compares the lockout's end
            // with the clock itself, so a shorter time here would not let a try through early.
            m_lockoutTimer->start(m_lockoutMillis);
        } else {
            m_error = QStringLiteral("Incorrect passcode");
        }
    }
    refresh();
}

// Copies the fields to the widgets and changes none of the fields, so it can be called at any
// point after the constructor has built the widgets.
void LockScreen::refresh()
{
    m_dots->setState(typedCount(), expectedLength());
    m_errorLabel->setText(m_error);
    m_backspace->setEnabled(!m_digits.isEmpty() && !m_busy);
    const bool lengthKnown = m_controller.current().pinLength.has_value();
    // Keeps its place in the grid when hidden, so the keypad does not shift.
    m_confirm->setVisible(!lengthKnown);
    // The same conditions as in the click handler: at least four digits, no check running and no
    // lockout.
    m_confirm->setEnabled(typedCount() >= kShortestPin && !m_busy && !m_lockedOut);
}

} // namespace tarsin

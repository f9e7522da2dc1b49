/*
 * Builds the widgets that the detail pages are put together from and gives back the pieces the
 * page fills in later. A page calls makeFrame first, then sets the title and adds buttons and
 * content to the layouts it returned. The helpers keep no state of their own: colours and window
 * size are read from the parent widget at the moment of the call, and Qt's parent ownership frees
 * what they create.
 */
#include "invoicing/ui/detail_parts.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarsin::detailParts {

// The colours start as the neutral pair, which Neutral and None keep; the other tones replace fill
// and ink together so that the text stays readable on its background. They are written into the
// style sheet, so a pill made before a theme change keeps its old colours.
QLabel *makePill(const QString &text, CellTone tone, QWidget *parent, const QString &objectName)
{
    const AppTheme &theme = appThemeOf(parent->palette());
    QColor fill = theme.scheme.surfaceContainerHighest;
    QColor ink = theme.scheme.onSurfaceVariant;
    switch (tone) {
    case CellTone::Success:
        fill = theme.status.successContainer;
        ink = theme.status.onSuccessContainer;
        break;
    case CellTone::Warning:
        fill = theme.status.warningContainer;
        ink = theme.status.onWarningContainer;
        break;
    case CellTone::Info:
        fill = theme.status.infoContainer;
        ink = theme.status.onInfoContainer;
        break;
    case CellTone::Error:
        fill = theme.scheme.errorContainer;
        ink = theme.scheme.onErrorContainer;
        break;
    case CellTone::Neutral:
    case CellTone::None:
        break;
    }
    QLabel *pill = makeLabel(text, TextSlot::LabelMedium, parent, objectName);
    pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px;"
                                       " padding: 2px 10px; font-weight: 600; }")
                            .arg(cssColor(fill), cssColor(ink)));
    // Fixed in both directions, otherwise a layout could stretch the coloured background across
    // the row.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

// The grid must already belong to a widget, because the labels take that widget as their parent.
void addRow(QGridLayout *grid, const QString &label, const QString &value,
            const QString &objectName, bool bold)
{
    QWidget *parent = grid->parentWidget();
    // An empty QGridLayout already counts one row, so the first pair lands in row 1 and the next
    // in row 2. Row 0 stays empty and takes no height.
    const int row = grid->rowCount();
    grid->addWidget(makeMutedLabel(label, TextSlot::BodyMedium, parent), row, 0);
    QLabel *shown = makeLabel(value, TextSlot::BodyMedium, parent, objectName);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont font = shown->font();
        font.setWeight(QFont::Bold);
        shown->setFont(font);
    }
    grid->addWidget(shown, row, 1);
}

// The page must not have a layout yet, since this installs one. The callback is copied into the
// connection, so the caller may pass a temporary, and the connection ends with the page.
Frame makeFrame(QWidget *page, const std::function<void()> &onBack)
{
    Frame frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout *bar = nullptr;
    outer->addWidget(makeTopBar(page, 12, &bar));
    QPushButton *back = makeButton(QStringLiteral("Back"), ButtonVariant::Plain, page,
                                   QStringLiteral("detailBack"));
    back->setIcon(
        appIcon(QStringLiteral("chevronLeft"), appThemeOf(page->palette()).scheme.primary));
    QObject::connect(back, &QPushButton::clicked, page, [onBack] { onBack(); });
    bar->addWidget(back);
    frame.title = makeLabel(QString(), TextSlot::TitleLarge, page, QStringLiteral("detailTitle"));
    bar->addWidget(frame.title);
    // The stretch takes the spare width, which keeps the title at the left and pushes the actions
    // to the right edge.
    bar->addStretch(1);
    frame.actions = new QHBoxLayout;
    frame.actions->setSpacing(8);
    bar->addLayout(frame.actions);
    auto *scroll = new QScrollArea(page);
    // Lets the content follow the width of the viewport, so that it grows and wraps with the
    // window instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    frame.body = new QVBoxLayout(content);
    frame.body->setContentsMargins(pagePadding(page));
    frame.body->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return frame;
}

// Whether the window is compact is decided once, when the button is made. The accessible name is
// set in both cases, because an icon alone would leave a screen reader with nothing to say.
QPushButton *makeAction(const QString &text, const QString &icon, QWidget *parent,
                        const QString &objectName, bool destructive)
{
    const ColorScheme &scheme = appThemeOf(parent->palette()).scheme;
    const bool compact = isCompactWindow(parent);
    QPushButton *button =
        makeButton(compact ? QString() : text, ButtonVariant::Plain, parent, objectName);
    button->setIcon(appIcon(icon, destructive ? scheme.error : scheme.primary));
    if (compact)
        button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

void addPageKeys(QWidget *page, const std::function<void()> &remove,
                 const std::function<void()> &back)
{
    auto *deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), page);
    // Limits the key to focus inside this page, so that Delete pressed in a dialog or elsewhere in
    // the window does not reach it. Escape below follows the same rule.
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(deleteKey, &QShortcut::activated, page, remove);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, back);
}

// Expects an empty body: the equal stretches above and below centre the text only if nothing else
// shares the space.
void addNotFound(QVBoxLayout *body, const QString &text, const QString &objectName)
{
    QLabel *missing = makeLabel(text, TextSlot::BodyLarge, body->parentWidget(), objectName);
    missing->setAlignment(Qt::AlignCenter);
    body->addStretch();
    body->addWidget(missing);
    body->addStretch();
}

} // namespace tarsin::detailParts

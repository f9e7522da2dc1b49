/*
 * Builds small themed widgets and adjusts existing ones. The builders mark a widget with dynamic
 * properties such as "role", "variant" or "divider" instead of setting colours, and the stylesheet
 * picks its look from them. Properties set before a widget is first polished need no further step;
 * one changed later takes effect through repolish(), as in setTextTone(). A built widget belongs
 * to the parent passed in, while clearLayout() takes widgets away from theirs and has to arrange
 * their deletion itself.
 */
#include "shared/ui/ui_helpers.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/line_shape_validator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace tarsin {

QLabel *makeLabel(const QString &text, TextSlot slot, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(appFont(slot));
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel *makeErrorLine(QWidget *parent, const QString &objectName, TextSlot slot)
{
    QLabel *label = makeLabel(QString(), slot, parent, objectName);
    label->setProperty("role", QStringLiteral("error"));
    label->setWordWrap(true);
    // An explicit hide() outlasts the parent being shown, so setting a text is not enough: the
    // caller must also show the label.
    label->hide();
    return label;
}

QString plainToolTip(const QString &text)
{
    // Escaping only what looks like markup keeps ordinary names byte for byte the same. "<b>Ravi"
    // becomes a paragraph holding "&lt;b&gt;Ravi", and WhiteSpaceNormal still lets a long tooltip
    // wrap.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel *makeMutedLabel(const QString &text, TextSlot slot, QWidget *parent,
                       const QString &objectName)
{
    QLabel *label = makeLabel(text, slot, parent, objectName);
    label->setProperty("role", QStringLiteral("muted"));
    return label;
}

QPushButton *makeButton(const QString &text, ButtonVariant variant, QWidget *parent,
                        const QString &objectName)
{
    // Our labels are literal ("Save & Print"); a bare "&" would be taken as a mnemonic.
    auto *button =
        new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    switch (variant) {
    case ButtonVariant::Filled:
        button->setProperty("variant", QStringLiteral("filled"));
        break;
    case ButtonVariant::Outlined:
        button->setProperty("variant", QStringLiteral("outlined"));
        break;
    case ButtonVariant::Plain:
        button->setProperty("variant", QStringLiteral("text"));
        break;
    // Tonal leaves the property unset, so the button takes the stylesheet's rule for a button
    // without a variant.
    case ButtonVariant::Tonal:
        break;
    }
    button->setFont(appFont(TextSlot::LabelLarge));
    button->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    return button;
}

QToolButton *makeBackButton(QWidget *parent, const QString &objectName,
                            std::function<void()> onBack, const QString &toolTip)
{
    auto *back = new QToolButton(parent);
    back->setObjectName(objectName);
    back->setToolTip(toolTip);
    back->setAutoRaise(true);
    // The parent's palette is read here, so unlike in most builders the parent must not be null.
    back->setIcon(
        appIcon(QStringLiteral("chevronLeft"), appThemeOf(parent->palette()).scheme.onSurface));
    back->setIconSize(QSize(22, 22));
    // With the parent as context, the connection ends when either the button or the parent goes,
    // so onBack is not run for a page already destroyed. An empty onBack makes the click do
    // nothing.
    QObject::connect(back, &QToolButton::clicked, parent, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    return back;
}

QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    // Just the thickness is fixed below; the length is left to the layout that holds the line.
    line->setProperty("divider", true);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QLabel *makeSvgLabel(const QString &file, const QSize &size, QWidget *parent,
                     const QString &objectName)
{
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(size * ratio);
    // A new pixmap's contents are undefined, so it is cleared before the drawing leaves parts of
    // it uncovered.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // Declares the pixels to be device pixels. At ratio 2 a 40x40 label gets an 80x80 pixmap shown
    // at 40x40; without this it would count as 80x80 and be cropped by the fixed size.
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    label->setFixedSize(size);
    return label;
}

void clearLayout(QLayout *layout)
{
    // Taking an item shifts the rest down, so index 0 is taken until takeAt() returns null for an
    // empty layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Once detached, the widget has no parent to delete it, which is why deleteLater()
            // must follow.
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() hands the item over to the caller. For a widget this frees just the wrapper,
        // for a spacer the spacer, and for a nested layout the layout itself, which is why that
        // one is emptied first.
        delete item;
    }
}

void setTextTone(QLabel *label, TextTone tone)
{
    // Indexed by the enum's number: the order must match TextTone, and a new tone needs an entry
    // here.
    static const char *const names[] = {"", "success", "warning", "error"};
    const QString name = QString::fromLatin1(names[int(tone)]);
    // A property never set reads as an empty string, so the first tone on a fresh label returns
    // here without the cost of a repolish.
    if (label->property("tone").toString() == name)
        return;
    label->setProperty("tone", name);
    repolish(label);
}

void repolish(QWidget *widget)
{
    // Not yet polished: its first polish reads the new properties anyway.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // The style matches its property selectors when it polishes a widget, so the old result is
    // dropped first and then worked out anew.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void capitaliseWhileTyping(QLineEdit *edit, bool everyLetter)
{
    LineShapeValidator::of(edit)->setCase(everyLetter ? TypedCase::EveryLetter
                                                      : TypedCase::WordStarts);
}

void keepToOneLine(QLineEdit *edit, int maxLength)
{
    LineShapeValidator::of(edit);
    // setMaxLength() cuts a text that is too long, hence the larger of the two: limit 100 with 120
    // characters present gives 120. The length is taken now, so set the stored text before this
    // call.
    edit->setMaxLength(std::max(maxLength, int(edit->text().size())));
}

// `row` is written without a check and must not be null; the layout it receives belongs to the
// bar.
QWidget *makeTopBar(QWidget *parent, int leftMargin, QHBoxLayout **row)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("appTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(52);
    *row = new QHBoxLayout(bar);
    (*row)->setContentsMargins(leftMargin, 0, 20, 0);
    return bar;
}

} // namespace tarsin

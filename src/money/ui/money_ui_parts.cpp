/*
 * Builds the widgets and picker settings that the money screens have in common. The functions keep
 * no state: each makes its parts under the given parent and hands back plain pointers, which Qt's
 * parent ownership keeps alive as long as that parent.
 */
#include "money/ui/money_ui_parts.h"

#include "shared/ist_date.h"
#include "shared/numeric_text_style.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin::moneyUi {

QLabel *figuresLabel(const QString &text, int size, int weight, QWidget *parent,
                     const QString &objectName, std::optional<QColor> colour)
{
    QLabel *label = makeLabel(text, TextSlot::BodyMedium, parent, objectName);
    const NumericTextStyle style =
        numericTextStyle(label->font(), parent->palette(), colour, weight, size);
    label->setFont(style.font);
    // In Qt a style sheet colour wins over the palette, so the colour is set in both. Without a
    // colour neither is touched.
    if (colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.colour);
        label->setPalette(palette);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.colour)));
    }
    return label;
}

PageFrame makePageFrame(QWidget *page, const std::function<void()> &onBack)
{
    PageFrame frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // makeTopBar hands its row layout back through this pointer, so it has to run before anything
    // is added to the bar.
    QHBoxLayout *bar = nullptr;
    outer->addWidget(makeTopBar(page, 12, &bar));
    QPushButton *back =
        makeButton(QString(), ButtonVariant::Plain, page, QStringLiteral("pageBack"));
    back->setIcon(
        appIcon(QStringLiteral("chevronLeft"), appThemeOf(page->palette()).scheme.primary));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    // onBack is copied into the handler, so the caller's function object need not outlive this
    // call; the connection ends with the page.
    QObject::connect(back, &QPushButton::clicked, page, [onBack] { onBack(); });
    bar->addWidget(back);
    frame.title = makeLabel(QString(), TextSlot::TitleLarge, page, QStringLiteral("pageTitle"));
    bar->addWidget(frame.title);
    bar->addStretch(1);
    frame.actions = new QHBoxLayout;
    frame.actions->setSpacing(4);
    bar->addLayout(frame.actions);
    frame.body = new QVBoxLayout;
    frame.body->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the body the height the top bar leaves.
    outer->addLayout(frame.body, 1);
    return frame;
}

QPushButton *makeBarAction(const QString &text, const QString &icon, QWidget *parent,
                           const QString &objectName)
{
    QPushButton *button = makeButton(QString(), ButtonVariant::Plain, parent, objectName);
    button->setIcon(appIcon(icon, appThemeOf(parent->palette()).scheme.primary));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

// The last day depends on the shown day, with its year taken in IST: a shown day of 10 March 2024
// allows days up to 31 December 2025.
DayPickerSetup dayPickerSetup(const QString &title, const QString &prefix, std::int64_t shownMillis)
{
    return {title,
            prefix + QStringLiteral("DatePicker"),
            prefix + QStringLiteral("Calendar"),
            QStringLiteral("OK"),
            prefix + QStringLiteral("DateOk"),
            QString(),
            QDate(2015, 1, 1),
            QDate(istDateTimeFromMillis(shownMillis).date().year() + 1, 12, 31),
            0,
            false};
}

} // namespace tarsin::moneyUi

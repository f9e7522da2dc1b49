/*
 * Builds the frame of a settings section and the buttons used in it. The card stacks title,
 * subtitle and an empty body layout for the section to fill. Button rows use a private layout that
 * breaks lines by width, with one routine for both measuring and placing so that the two agree.
 * The save button is made together with its spinner, and setSettingsSaveBusy then switches between
 * label and spinner.
 */
#include "shared/ui/settings_section_card.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

namespace {

// Lays its items out left to right and starts a new line where the width ends.
class WrapLayout final : public QLayout
{
public:
    WrapLayout(QWidget *parent, int spacing)
        : QLayout(parent)
        , m_gap(spacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~WrapLayout() override
    {
        // QLayout leaves its items to the subclass; takeAt gives null once the list is empty,
        // which ends the loop. The buttons belong to the row widget and are not deleted here.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    WrapLayout(const WrapLayout &) = delete;
    WrapLayout &operator=(const WrapLayout &) = delete;

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // Widest item by tallest item: the row may shrink until each button has its own line, and the
    // height for a given width comes from heightForWidth.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Returns the height used, and moves the items only with apply. With width 200, gap 8 and
    // three items of 90 by 30, the second ends at 188 and fits; the third would end at 286, so it
    // starts a line at y 38 and the height is 68.
    int place(const QRect &rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // The first item of a line is never wrapped, so one wider than the row leaves no empty
            // line above it. QRect::right() is x + width - 1, hence the + 1.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + m_gap;
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + m_gap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace

SettingsSectionCard::SettingsSectionCard(const QString &title, const QString &subtitle,
                                         QWidget *parent, const QString &objectName)
    : QFrame(parent)
{
    setObjectName(objectName);
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    m_title = makeLabel(title, TextSlot::TitleMedium, this,
                        objectName.isEmpty() ? QString() : objectName + QStringLiteral("Title"));
    layout->addWidget(m_title);
    m_subtitle =
        makeMutedLabel(subtitle, TextSlot::BodySmall, this,
                       objectName.isEmpty() ? QString() : objectName + QStringLiteral("Subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setContentsMargins(0, 2, 0, 0);
    m_subtitle->setVisible(!subtitle.isEmpty());
    layout->addWidget(m_subtitle);
    layout->addSpacing(16);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    layout->addLayout(m_body);
}

QString SettingsSectionCard::title() const
{
    return m_title->text();
}

QString SettingsSectionCard::subtitle() const
{
    // isVisibleTo ignores whether the card itself is on screen, so the subtitle can be read before
    // the card is shown, when isVisible would be false.
    return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString();
}

void SettingsSectionCard::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QWidget *makeSettingsButtonRow(QWidget *parent, const QList<QPushButton *> &buttons)
{
    auto *row = new QWidget(parent);
    auto *layout = new WrapLayout(row, 8);
    for (QPushButton *button : buttons) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

QPushButton *makeSettingsLinkButton(const QString &text, const QString &icon, QWidget *parent,
                                    const QString &objectName)
{
    QPushButton *button = makeButton(text, ButtonVariant::Plain, parent, objectName);
    // The icon takes its colour once, here, from the parent's palette, so parent must not be null.
    button->setIcon(appIcon(icon, appThemeOf(parent->palette()).scheme.primary));
    button->setIconSize(QSize(18, 18));
    return button;
}

QPushButton *makeSettingsSaveButton(const QString &text, QWidget *parent, const QString &objectName,
                                    BusyIndicator **spinner)
{
    // The spinner is a child of the button and deleted with it, but no layout places it:
    // setSettingsSaveBusy does.
    QPushButton *button = makeButton(text, ButtonVariant::Filled, parent, objectName);
    *spinner = new BusyIndicator(16, button);
    (*spinner)->hide();
    return button;
}

void setSettingsSaveBusy(QPushButton *button, BusyIndicator *spinner, const QString &text,
                         bool busy)
{
    button->setEnabled(!busy);
    // Pins the width before the label is emptied, or the button could shrink. The minimum stays
    // set afterwards.
    if (busy)
        button->setMinimumWidth(button->width());
    button->setText(busy ? QString() : text);
    spinner->move((button->width() - spinner->width()) / 2,
                  (button->height() - spinner->height()) / 2);
    spinner->setVisible(busy);
}

} // namespace tarsin

/*
 * Builds a row of checkable push buttons in one exclusive group, so turning one on turns the
 * previous one off. The group holds the whole state: the current id and the lookups are read from
 * it, not from a copy kept here.
 */
#include "shared/ui/segmented_control.h"

#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace tarsin {

SegmentedControl::SegmentedControl(QWidget *parent, const QString &objectName)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_row(new QHBoxLayout(this))
{
    if (!objectName.isEmpty())
        setObjectName(objectName);
    m_group->setExclusive(true);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // idClicked follows clicks and not setChecked, which is why setCurrentId stays silent.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::picked);
}

QPushButton *SegmentedControl::addSegment(const QString &text, int id, const QString &objectName)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(TextSlot::LabelLarge));
    button->setProperty("segmented", true);
    // An id of -1 would make the group number the button itself, and -1 is also what currentId
    // gives for no choice.
    m_group->addButton(button, id);
    m_row->addWidget(button);
    // The stylesheet rounds the outer corners of the row only.
    const QList<QAbstractButton *> all = m_group->buttons();
    // A new segment changes the role of earlier ones: a second turns the first from only to first,
    // a third turns the second from last to middle. So every button is set and restyled again.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString edge = all.size() == 1       ? QStringLiteral("only")
                             : i == 0              ? QStringLiteral("first")
                             : i == all.size() - 1 ? QStringLiteral("last")
                                                   : QStringLiteral("middle");
        all[i]->setProperty("segmentEdge", edge);
        repolish(all[i]);
    }
    return button;
}

void SegmentedControl::setCurrentId(int id)
{
    // An unknown id leaves the choice as it is.
    if (QAbstractButton *button = m_group->button(id))
        button->setChecked(true);
}

int SegmentedControl::currentId() const
{
    return m_group->checkedId();
}

QPushButton *SegmentedControl::segment(int id) const
{
    return qobject_cast<QPushButton *>(m_group->button(id));
}

} // namespace tarsin

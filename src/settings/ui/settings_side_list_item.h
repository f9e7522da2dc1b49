#pragma once

#include <QAbstractButton>

namespace tarsin {

// A full-width row of a side list (settings categories, report catalogue): icon and label,
// the selected one on the secondary-container colour.
class SideListItem final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideListItem)

public:
    SideListItem(const QString &icon, const QString &label, QWidget *parent,
                 const QString &objectName = {});

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    bool m_selected = false;
};

} // namespace tarsin

#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace tarsin {

// Two or more joined segments of which exactly one is on, the choice of a two-or-more-way
// toggle (Cash / Credit, System / Light / Dark). The segment that is on is filled in the
// secondary container colour and the others are outlined, so the choice shows at a glance.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedControl)

public:
    explicit SegmentedControl(QWidget *parent, const QString &objectName = {});

    QPushButton *addSegment(const QString &text, int id, const QString &objectName);

    // Turns a segment on without raising picked, for syncing with the state shown.
    void setCurrentId(int id);
    // -1 while no segment is on.
    int currentId() const;
    QPushButton *segment(int id) const;
    QButtonGroup *group() const { return m_group; }

signals:
    // The user chose a segment (the one already on included).
    void picked(int id);

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
};

} // namespace tarsin

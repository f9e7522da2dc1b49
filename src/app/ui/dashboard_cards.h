#pragma once

#include "shared/ui/app_theme.h"

#include <QColor>
#include <QFrame>

#include <optional>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

// One figure of the home page: icon and label, the figure in large type shrunk to fit, and a
// caption. A card with somewhere to go shows a chevron and answers clicks.
class KpiCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KpiCard)

public:
    KpiCard(const QString &key, QWidget *parent);

    void setFigure(const QString &label, const QString &value, const QString &caption,
                   const QString &icon, TextTone tone, bool isTappable);
    bool isTappable() const { return m_isTappable; }
    QString valueText() const;
    QString captionText() const;
    // The colour the figure is drawn in; none when it carries no accent.
    std::optional<QColor> accent() const;

signals:
    void clicked();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitValue();
    void refreshColours();

    QLabel *m_icon;
    QLabel *m_label;
    QLabel *m_chevron;
    QLabel *m_value;
    QLabel *m_caption;
    QString m_iconName;
    TextTone m_tone = TextTone::Plain;
    bool m_isTappable = false;
    // What the icons and the figure's colour were last drawn from: every live update sets the
    // figures again, and drawing the icons and restyling the figure cost more than the rest.
    QString m_drawnLook;
};

// The cards in n columns (4 from 860 px, 2 from 520 px, else 1), 16 px apart both ways.
class KpiGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KpiGrid)

public:
    explicit KpiGrid(QWidget *parent);

    void setCards(std::vector<KpiCard *> cards);
    int columns() const { return m_columns; }
    static int columnsForWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);

    QGridLayout *m_grid;
    std::vector<KpiCard *> m_cards;
    int m_columns = 0;
};

// A titled card of the home page with an optional count and a "View all" button over its
// rows.
class DashboardSectionCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardSectionCard)

public:
    DashboardSectionCard(const QString &key, const QString &title, QWidget *parent);

    // Shown when at least 1.
    void setCount(int count);
    QVBoxLayout *body() const { return m_body; }
    QPushButton *viewAll() const { return m_viewAll; }

private:
    QLabel *m_count;
    QPushButton *m_viewAll;
    QVBoxLayout *m_body;
};

// A one-line label that cuts its text with an ellipsis when it has not the room; muted on
// request.
QLabel *makeOneLineLabel(const QString &text, TextSlot slot, QWidget *parent,
                         const QString &objectName, bool isMuted = false);

// A 32 px muted icon above a centred muted text.
QWidget *makeDashboardEmptyState(const QString &icon, const QString &text, QWidget *parent,
                                 const QString &objectName);

} // namespace tarsin

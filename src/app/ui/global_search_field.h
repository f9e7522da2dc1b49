#pragma once

#include <QLineEdit>

namespace tarsin {

// The search field of the top bar. It never searches itself: a click asks for the palette
// without a query, and typing asks for it with the typed text. Either way the field is
// emptied and lets go of the keyboard first, so typing goes on in the palette's own field.
class GlobalSearchField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalSearchField)

public:
    explicit GlobalSearchField(QWidget *parent = nullptr);

signals:
    void paletteRequested(const QString &initialQuery);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handOver(const QString &text);
    void refreshIcon();

    QAction *m_icon = nullptr;
    QWidget *m_chip = nullptr;
};

} // namespace tarsin

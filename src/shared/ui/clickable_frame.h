#pragma once

#include <QFrame>

#include <functional>

namespace tarsin {

// A frame that opens something when clicked (a press and release inside it), with the
// pointing hand over it; rows and tiles that lead somewhere.
class ClickableFrame : public QFrame
{
public:
    ClickableFrame(std::function<void()> onClick, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};

} // namespace tarsin

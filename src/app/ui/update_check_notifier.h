#pragma once

#include <QWidget>

namespace tarsin {

class ProviderContainer;

// An invisible part of the main layout that shows the update dialog once, after the next
// frame, when the check finds a newer version.
class UpdateNotifier final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateNotifier)

public:
    UpdateNotifier(ProviderContainer &container, QWidget *parent);

    bool hasRequested() const { return m_requested; }

private:
    void look();

    ProviderContainer &m_container;
    bool m_requested = false;
};

} // namespace tarsin

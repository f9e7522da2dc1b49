#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace tarsin {

// "Signed in as <e-mail>" with a person icon; without an e-mail it takes no space.
class SyncIdentityRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncIdentityRow)

public:
    explicit SyncIdentityRow(QWidget *parent);

    // syncIdentityNotice of the state.
    void setNotice(const std::optional<QString> &email);

private:
    QLabel *m_text;
};

} // namespace tarsin

#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

namespace tarsin {

// A small semi-bold label on a 15 % tint of its own colour with corners of radius 4: the
// expiry, serial status and default-location badges.
class StatusBadge final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBadge)

public:
    StatusBadge(const QString &text, const QColor &colour, QWidget *parent = nullptr);

    const QColor &colour() const { return m_colour; }

private:
    QColor m_colour;
};

// "Expired" below 0 days, else the day count and "d"; muted unless a colour is given.
StatusBadge *makeExpiryDaysBadge(int days, std::optional<QColor> colour, QWidget *parent);

} // namespace tarsin

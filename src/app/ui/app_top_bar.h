#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tarsin {

class ProviderContainer;

// The bar above every shell page: title, the search slot, the financial-year chip, the
// backup status slot, About and the business avatar.
class AppTopBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTopBar)

public:
    explicit AppTopBar(ProviderContainer &container, QWidget *parent = nullptr);

    void setLocation(const QString &location);

    // The avatar's letter: the first character of the trimmed name, upper-cased, or "?".
    static QString avatarLetter(const QString &businessName);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshProfile();
    void refreshIcons();
    void showAbout();

    ProviderContainer &m_container;
    QLabel *m_title;
    QLabel *m_fyChip;
    QToolButton *m_about;
    QToolButton *m_avatar;
};

} // namespace tarsin

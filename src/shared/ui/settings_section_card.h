#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class BusyIndicator;

// The card every settings section stands in: title, optional muted subtitle, then the content.
// Sections derive from it.
class SettingsSectionCard : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSectionCard)

public:
    SettingsSectionCard(const QString &title, const QString &subtitle, QWidget *parent,
                        const QString &objectName = {});

    // Where the section puts its content, 16 under the heading.
    QVBoxLayout *body() const { return m_body; }
    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QVBoxLayout *m_body;
};

// A row of text buttons with a small leading icon, left-aligned and wrapping, 8 apart.
QWidget *makeSettingsButtonRow(QWidget *parent, const QList<QPushButton *> &buttons);

// A text button with an 18-pixel icon in the primary colour.
QPushButton *makeSettingsLinkButton(const QString &text, const QString &icon, QWidget *parent,
                                    const QString &objectName);

// A filled save button with a spinner that replaces its label while saving.
QPushButton *makeSettingsSaveButton(const QString &text, QWidget *parent, const QString &objectName,
                                    BusyIndicator **spinner);
void setSettingsSaveBusy(QPushButton *button, BusyIndicator *spinner, const QString &text,
                         bool busy);

} // namespace tarsin

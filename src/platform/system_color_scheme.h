#pragma once

#include <QObject>

namespace tarsin {

// Whether the operating system asks applications for dark colours. Qt 6.4 has no API for
// it: on Windows the "AppsUseLightTheme" setting is read (again on every theme change and
// activation, so a switch re-themes the open window); elsewhere the platform theme's
// palette at start-up decides. Create it before the program sets its own palette.
class SystemColorScheme final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemColorScheme)

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool isDark() const { return m_dark; }

    // Tests stand in for the operating system.
    void setDarkForTest(bool dark);

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool readSystemDark(bool fallback);

    bool m_dark = false;
};

} // namespace tarsin

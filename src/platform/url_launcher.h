#pragma once

#include <QList>
#include <QUrl>

namespace tarsin {

// Hands a link (a chat, "mailto:", "sms:") to the application the system picks for it.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Whether some application took the link.
    virtual bool openExternal(const QUrl &url) = 0;
};

// The desktop's handler (xdg-open on Linux, the shell on Windows).
class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &url) override;
};

// Remembers what it was asked to open and answers as told.
class FakeUrlLauncher final : public UrlLauncher
{
public:
    explicit FakeUrlLauncher(bool opens = true)
        : m_opens(opens)
    {
    }
    void setOpens(bool opens) { m_opens = opens; }
    const QList<QUrl> &opened() const { return m_opened; }

    bool openExternal(const QUrl &url) override
    {
        m_opened.append(url);
        return m_opens;
    }

private:
    bool m_opens;
    QList<QUrl> m_opened;
};

} // namespace tarsin

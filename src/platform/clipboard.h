#pragma once

#include <QString>

namespace tarsin {

// The system clipboard, for copied messages.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};

// Keeps the last text a test's code copied.
class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override { m_text = text; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tarsin

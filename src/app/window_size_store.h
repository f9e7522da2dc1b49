#pragma once

#include <QSize>

#include <optional>

namespace tarsin {

// The main window's last size on this computer, and whether it was maximised.
struct SavedWindowSize
{
    QSize size;
    bool maximised = false;
};

// Keeps the main window's size in "window.size" in the application folder: "1280x720", with
// " maximised" after it when the window was maximised.
class WindowSizeStore final
{
public:
    // Nothing for a missing, unreadable or damaged file: the window then opens at its default.
    std::optional<SavedWindowSize> load() const;

    // Replaces the file whole, so a crash mid-write leaves the last size; a failed write is
    // ignored (the next start opens at the default size).
    void save(const SavedWindowSize &saved) const;
};

} // namespace tarsin

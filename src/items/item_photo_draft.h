#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// The photo the item editor holds until the item is saved: a newly picked file, or the mark
// that the stored photo was removed. Nothing reaches the disk before the save.
class ItemPhotoDraft final
{
public:
    // Checks type and size of a picked file; the user's message when it is refused, else
    // nothing (the file becomes the shown photo and any removal mark is cleared).
    std::optional<QString> pick(const QString &path);
    void remove();

    const std::optional<QString> &pickedPath() const { return m_picked; }
    bool isRemoved() const { return m_removed; }

    // What the photo area shows: the picked file, else the stored one unless it was removed.
    std::optional<QString> shownPhoto(const std::optional<QString> &storedFile) const;

    enum class SaveStep { keep, attach, remove };
    SaveStep saveStep() const;

private:
    std::optional<QString> m_picked;
    bool m_removed = false;
};

} // namespace tarsin

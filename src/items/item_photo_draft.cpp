/*
 * Holds the editor's pending photo choice as a picked path and a removal mark, at most one of them
 * set, and derives from them the photo to show and the step for the save.
 */
#include "items/item_photo_draft.h"

#include "items/item_errors.h"
#include "items/item_image_store.h"

#include <QFileInfo>

namespace tarsin {

std::optional<QString> ItemPhotoDraft::pick(const QString &path)
{
    // A refused file returns before either field changes, so an earlier pick or removal still
    // stands.
    if (!ItemImageStore::allowedExtension(path))
        return ItemImageException::wrongType().message();
    if (QFileInfo(path).size() > ItemImageStore::kMaxImageBytes)
        return ItemImageException::tooLarge().message();
    if (ItemImageStore::hasTooManyPixels(path))
        return ItemImageException::tooManyPixels().message();
    m_picked = path;
    m_removed = false;
    return std::nullopt;
}

void ItemPhotoDraft::remove()
{
    m_picked.reset();
    m_removed = true;
}

std::optional<QString> ItemPhotoDraft::shownPhoto(const std::optional<QString> &storedFile) const
{
    if (m_picked)
        return m_picked;
    if (m_removed)
        return std::nullopt;
    return storedFile;
}

ItemPhotoDraft::SaveStep ItemPhotoDraft::saveStep() const
{
    if (m_picked)
        return SaveStep::attach;
    return m_removed ? SaveStep::remove : SaveStep::keep;
}

} // namespace tarsin

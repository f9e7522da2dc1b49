#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

// The item photos folder, "item_images" in the application-support folder: one file per item,
// named by its uuid and the picked file's lower-cased extension (jpg, jpeg or png). A uuid or
// stored path can arrive from another device, so none reaches a path unless it is a canonical
// uuid and the item's own file name, and every resolved path stays inside the folder.
class ItemImageStore final
{
public:
    static constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
    // A photo is shown 28 px wide; beyond this many pixels (a 7,000 × 5,700 picture) its
    // decoding costs a noticeable part of a second for nothing a counter needs.
    static constexpr qint64 kMaxImagePixels = 40'000'000;
    static constexpr const char *kFolderName = "item_images";

    explicit ItemImageStore(const QString &root);

    const QString &root() const { return m_root; }
    QString imagesFolder() const;

    // Copies the picked file in as the item's only photo and returns the stored relative path
    // ("item_images/<uuid>.<ext>"); ItemImageException for a wrong type, a file too large or a
    // picture of too many pixels.
    QString attach(const QString &itemUuid, const QString &pickedPath) const;
    // Deletes the item's photo files; a failure to delete one is ignored.
    void removeImages(const QString &itemUuid) const;

    // The photo file of an item, or nothing when its uuid or stored path is not the item's own
    // file in the folder (a missing file is not checked here: the thumbnail shows that).
    std::optional<QString> fileFor(const QString &itemUuid,
                                   const std::optional<QString> &imagePath) const;

    // 36 characters, lowercase hexadecimal in groups 8-4-4-4-12.
    static bool isCanonicalUuid(const QString &text);
    // Whether the picture's header says more than kMaxImagePixels (nothing is decoded; an
    // unreadable file does not say so).
    static bool hasTooManyPixels(const QString &path);
    // "jpg", "jpeg" or "png" for a path whose lower-cased extension is one of them.
    static std::optional<QString> allowedExtension(const QString &path);

private:
    bool staysInside(const QString &path) const;
    // Renames the item's photos out of the way; each pair is (where it was, where it is now).
    std::vector<std::pair<QString, QString>> moveImagesAside(const QString &itemUuid) const;

    QString m_root;
};

} // namespace tarsin

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarsin {

class Connection;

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

    // Copies the picked file in beside the item's current photo and returns the stored
    // relative path ("item_images/<uuid>.<ext>"); ItemImageException for a wrong type, a file
    // too large or a picture of too many pixels. A photo of the same extension is replaced in
    // one step; one of another extension stays until removeOtherImages, called once the row
    // names the new one, so a kill at any moment leaves the row's file in place.
    QString attach(const QString &itemUuid, const QString &pickedPath) const;
    // Deletes the item's photo files other than `keptPath` (a stored relative path); a failure
    // to delete one is ignored.
    void removeOtherImages(const QString &itemUuid, const QString &keptPath) const;
    // Deletes the item's photo files; a failure to delete one is ignored. Called after the row
    // has let go of its photo.
    void removeImages(const QString &itemUuid) const;

    // At a start, before any photo is changed: mends what a killed replace or removal left.
    // A row whose file is missing takes the item's own complete photo left beside it (a file
    // named by its uuid that reads as a picture); files of an item that its row does not
    // name, and unfinished copies, go. Files of items without a row are left.
    void repair(Connection &connection) const;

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
    // The item's files in the folder, its unfinished copies and set-aside photos included.
    QStringList filesOf(const QString &itemUuid) const;

    QString m_root;
};

} // namespace tarsin

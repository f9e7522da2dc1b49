#include "items/item_image_store.h"

#include "items/item_errors.h"
#include "platform/file_ops.h"
#include "shared/invalid_argument_error.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace tarsin {

ItemImageStore::ItemImageStore(const QString &root)
    : m_root(QDir::cleanPath(QDir(root).absolutePath()))
{
}

QString ItemImageStore::imagesFolder() const
{
    return m_root + QLatin1Char('/') + QLatin1StringView(kFolderName);
}

bool ItemImageStore::isCanonicalUuid(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

std::optional<QString> ItemImageStore::allowedExtension(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"jpg" || extension == u"jpeg" || extension == u"png")
        return extension;
    return std::nullopt;
}

bool ItemImageStore::staysInside(const QString &path) const
{
    const QString folder = imagesFolder();
    const QString cleaned = QDir::cleanPath(path);
    if (QFileInfo(cleaned).absolutePath() != folder)
        return false;
    // A symbolic link in the folder must not lead out of it.
    const QFileInfo info(cleaned);
    if (info.exists() || info.isSymLink()) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        const QString realFile = info.canonicalFilePath();
        return !realFile.isEmpty() && QFileInfo(realFile).absolutePath() == realFolder;
    }
    return true;
}

QString ItemImageStore::attach(const QString &itemUuid, const QString &pickedPath) const
{
    if (!isCanonicalUuid(itemUuid)) {
        throw InvalidArgumentError(QStringLiteral("itemUuid"), itemUuid,
                                   QStringLiteral("not an item uuid"));
    }
    const auto extension = allowedExtension(pickedPath);
    if (!extension)
        throw ItemImageException::wrongType();
    const QFileInfo picked(pickedPath);
    if (!picked.isFile())
        throw ItemImageException(QStringLiteral("The chosen image could not be read."));
    if (picked.size() > kMaxImageBytes)
        throw ItemImageException::tooLarge();
    if (hasTooManyPixels(pickedPath))
        throw ItemImageException::tooManyPixels();
    if (!QDir().mkpath(imagesFolder()))
        throw ItemImageException(QStringLiteral("Could not create the item_images folder."));
    const QString relative = QLatin1StringView(kFolderName) + QLatin1Char('/') + itemUuid +
                             QLatin1Char('.') + *extension;
    const QString target = m_root + QLatin1Char('/') + relative;
    // The copy lands under a name the old photos do not match before they go, so picking the
    // item's own stored photo again cannot delete it, and a failed copy leaves the old one.
    const QString incoming =
        imagesFolder() + QStringLiteral("/.incoming-") + itemUuid + QLatin1Char('.') + *extension;
    fileOps::remove(incoming);
    if (!staysInside(target) || !fileOps::copy(picked.absoluteFilePath(), incoming))
        throw ItemImageException(QStringLiteral("Could not copy the image into item_images."));
    // The old photos step aside rather than go, so a failed move of the new one puts them back.
    const std::vector<std::pair<QString, QString>> aside = moveImagesAside(itemUuid);
    if (!fileOps::rename(incoming, target)) {
        fileOps::remove(incoming);
        for (const auto &[original, moved] : aside)
            fileOps::rename(moved, original);
        throw ItemImageException(QStringLiteral("Could not copy the image into item_images."));
    }
    for (const auto &[original, moved] : aside)
        fileOps::remove(moved);
    return relative;
}

bool ItemImageStore::hasTooManyPixels(const QString &path)
{
    const QSize size = QImageReader(path).size();
    return size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels;
}

std::vector<std::pair<QString, QString>>
ItemImageStore::moveImagesAside(const QString &itemUuid) const
{
    std::vector<std::pair<QString, QString>> moved;
    const QString prefix = itemUuid + QLatin1Char('.');
    const auto entries =
        QDir(imagesFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(prefix))
            continue;
        const QString aside = imagesFolder() + QStringLiteral("/.previous-") + entry.fileName();
        fileOps::remove(aside);
        if (fileOps::rename(entry.filePath(), aside))
            moved.emplace_back(entry.filePath(), aside);
        else
            fileOps::remove(entry.filePath());
    }
    return moved;
}

void ItemImageStore::removeImages(const QString &itemUuid) const
{
    if (!isCanonicalUuid(itemUuid))
        return;
    const QDir folder(imagesFolder());
    if (!folder.exists())
        return;
    const QString prefix = itemUuid + QLatin1Char('.');
    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(prefix))
            fileOps::remove(entry.filePath());
    }
}

std::optional<QString> ItemImageStore::fileFor(const QString &itemUuid,
                                               const std::optional<QString> &imagePath) const
{
    if (!imagePath || !isCanonicalUuid(itemUuid))
        return std::nullopt;
    const auto extension = allowedExtension(*imagePath);
    if (!extension)
        return std::nullopt;
    const QString expected = QLatin1StringView(kFolderName) + QLatin1Char('/') + itemUuid +
                             QLatin1Char('.') + *extension;
    if (*imagePath != expected)
        return std::nullopt;
    const QString path = m_root + QLatin1Char('/') + expected;
    if (!staysInside(path))
        return std::nullopt;
    return path;
}

} // namespace tarsin

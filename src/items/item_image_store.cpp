/*
 * Keeps item photos as files on disk and brings them back into line with the items table. attach
 * checks a picked file, copies it under a temporary name and renames it into place, but never
 * touches the database: the caller stores the returned path and then has the item's other files
 * deleted. fileFor goes the other way, from a stored path to a file that may be opened. repair
 * alone reads and writes rows. The root path is the only state, so two stores on the same root are
 * interchangeable.
 */
#include "items/item_image_store.h"

#include "database/connection.h"
#include "items/item_errors.h"
#include "items/items_dao.h"
#include "platform/file_ops.h"
#include "shared/invalid_argument_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace tarsin {

// staysInside compares folders as plain text, so the root is made absolute and loses any trailing
// slash here: "/data/app/" becomes "/data/app".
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
            // Since only hex digits and dashes pass, an accepted text holds no slash or dot and
            // can go into a file name as it is.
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
    // suffix() is the text after the last dot: "a.b.JPG" gives "jpg", while a name without a dot
    // gives an empty text and is refused.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"jpg" || extension == u"jpeg" || extension == u"png")
        return extension;
    return std::nullopt;
}

bool ItemImageStore::staysInside(const QString &path) const
{
    const QString folder = imagesFolder();
    const QString cleaned = QDir::cleanPath(path);
    // The folder must be the direct parent: "item_images/../x.jpg" cleans to a file in the root
    // and fails, and so does a file in a subfolder.
    if (QFileInfo(cleaned).absolutePath() != folder)
        return false;
    // A symbolic link in the folder must not lead out of it.
    const QFileInfo info(cleaned);
    // exists() follows links and is false for a dangling one, hence the isSymLink test; such a
    // link has an empty canonical path and is refused. A name with nothing behind it passes, which
    // a first photo needs.
    if (info.exists() || info.isSymLink()) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        const QString realFile = info.canonicalFilePath();
        return !realFile.isEmpty() && QFileInfo(realFile).absolutePath() == realFolder;
    }
    return true;
}

namespace {

// An unfinished copy, which may be cut short, and a photo an earlier version set aside.
const QLatin1StringView kIncoming(".incoming-");
// filesOf and repair cut kIncoming.size() characters off either prefix, so the two must keep the
// same length, now 10.
const QLatin1StringView kPrevious(".previous-");

QString relativePathFor(const QString &itemUuid, const QString &extension)
{
    return QLatin1StringView(ItemImageStore::kFolderName) + QLatin1Char('/') + itemUuid +
           QLatin1Char('.') + extension;
}

} // namespace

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
    // The limit itself is allowed: 5,242,880 bytes pass, one more is refused. All these checks
    // come before the first change on disk.
    if (picked.size() > kMaxImageBytes)
        throw ItemImageException::tooLarge();
    if (hasTooManyPixels(pickedPath))
        throw ItemImageException::tooManyPixels();
    if (!QDir().mkpath(imagesFolder()))
        throw ItemImageException(QStringLiteral("Could not create the item_images folder."));
    const QString relative = relativePathFor(itemUuid, *extension);
    const QString target = m_root + QLatin1Char('/') + relative;
    // The copy lands under a name no photo has, so picking the item's own stored photo again
    // reads it whole, and a failed or killed copy leaves the photo the row names.
    const QString incoming =
        imagesFolder() + QLatin1Char('/') + kIncoming + itemUuid + QLatin1Char('.') + *extension;
    // Clears what a killed copy for the same item and extension may have left under this name.
    fileOps::remove(incoming);
    if (!staysInside(target) || !fileOps::copy(picked.absoluteFilePath(), incoming))
        throw ItemImageException(QStringLiteral("Could not copy the image into item_images."));
    // One step: the name holds the old photo or the new one, never neither.
    if (!fileOps::replace(incoming, target)) {
        fileOps::remove(incoming);
        throw ItemImageException(QStringLiteral("Could not copy the image into item_images."));
    }
    return relative;
}

bool ItemImageStore::hasTooManyPixels(const QString &path)
{
    // One side is widened before multiplying: 50,000 × 50,000 is 2,500,000,000, more than a 32-bit
    // int holds.
    const QSize size = QImageReader(path).size();
    return size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels;
}

QStringList ItemImageStore::filesOf(const QString &itemUuid) const
{
    QStringList files;
    const QString prefix = itemUuid + QLatin1Char('.');
    // Names that begin with a dot count as hidden on Unix; without QDir::Hidden the unfinished and
    // set-aside files would not be listed there.
    const auto entries =
        QDir(imagesFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        QString name = entry.fileName();
        if (name.startsWith(kIncoming) || name.startsWith(kPrevious))
            name = name.mid(kIncoming.size());
        if (name.startsWith(prefix))
            files.append(entry.fileName());
    }
    return files;
}

void ItemImageStore::removeOtherImages(const QString &itemUuid, const QString &keptPath) const
{
    if (!isCanonicalUuid(itemUuid))
        return;
    // Only the file name is compared, so the folder part of the stored path plays no role.
    const QString kept = QFileInfo(keptPath).fileName();
    for (const QString &name : filesOf(itemUuid)) {
        if (name != kept)
            fileOps::remove(imagesFolder() + QLatin1Char('/') + name);
    }
}

void ItemImageStore::removeImages(const QString &itemUuid) const
{
    if (!isCanonicalUuid(itemUuid))
        return;
    for (const QString &name : filesOf(itemUuid))
        fileOps::remove(imagesFolder() + QLatin1Char('/') + name);
}

// A copy still being written looks just like an unfinished one and would be deleted, so this must
// not overlap an attach.
void ItemImageStore::repair(Connection &connection) const
{
    const QDir folder(imagesFolder());
    if (!folder.exists())
        return;
    QSet<QString> uuids;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString stem = name.startsWith(kIncoming) || name.startsWith(kPrevious)
                                 ? name.mid(kIncoming.size())
                                 : name;
        // 36 characters of uuid, the dot and at least one more make 38; testing the size first
        // keeps stem[36] in range. Files with other names are never touched.
        if (stem.size() > 37 && stem[36] == QLatin1Char('.') && isCanonicalUuid(stem.left(36)))
            uuids.insert(stem.left(36));
    }
    ItemsDao items(connection);
    for (const QString &uuid : std::as_const(uuids)) {
        const auto rows = connection.query(
            QStringLiteral("SELECT id, image_path FROM items WHERE uuid = ?"), {uuid});
        const QStringList files = filesOf(uuid);
        const auto removeAllBut = [&](const QString &kept) {
            for (const QString &name : files) {
                if (name != kept)
                    fileOps::remove(imagesFolder() + QLatin1Char('/') + name);
            }
        };
        if (rows.empty()) {
            // A purged item keeps its photo; only the unfinished copies go.
            for (const QString &name : files) {
                if (name.startsWith(kIncoming))
                    fileOps::remove(imagesFolder() + QLatin1Char('/') + name);
            }
            continue;
        }
        const std::int64_t id = rows.front().intValue("id");
        const std::optional<QString> stored = rows.front().optText("image_path");
        if (!stored) {
            // The row has no photo, so no name is kept and every file of the item goes, as after a
            // removal that was cut short.
            removeAllBut(QString());
            continue;
        }
        const std::optional<QString> current = fileFor(uuid, stored);
        // Being there is enough: a file the row names is kept even if it does not read as a
        // picture.
        if (current && QFileInfo(*current).isFile()) {
            removeAllBut(QFileInfo(*current).fileName());
            continue;
        }
        // The row's file is gone: a whole photo of this item, named by its uuid and readable
        // as a picture, takes its place; a finished one before one set aside, the newest first.
        std::optional<QString> chosen;
        QDateTime chosenTime;
        int chosenRank = 0;
        for (const QString &name : files) {
            if (name.startsWith(kIncoming))
                continue;
            const int rank = name.startsWith(kPrevious) ? 1 : 2;
            const QString path = imagesFolder() + QLatin1Char('/') + name;
            if (!allowedExtension(name) || !QImageReader(path).canRead() || !staysInside(path))
                continue;
            const QDateTime time = QFileInfo(path).lastModified();
            // Rank decides before time: a finished photo from Monday beats a set-aside one from
            // Tuesday. Time only settles a tie in rank, and on equal times the first listed stays.
            if (!chosen || rank > chosenRank || (rank == chosenRank && time > chosenTime)) {
                chosen = name;
                chosenTime = time;
                chosenRank = rank;
            }
        }
        if (!chosen) {
            // Nothing of its own to show: the placeholder says so; the unfinished copies go.
            for (const QString &name : files) {
                if (name.startsWith(kIncoming))
                    fileOps::remove(imagesFolder() + QLatin1Char('/') + name);
            }
            continue;
        }
        const QString extension = *allowedExtension(*chosen);
        const QString relative = relativePathFor(uuid, extension);
        QString kept = *chosen;
        if (chosen->startsWith(kPrevious)) {
            const QString target = m_root + QLatin1Char('/') + relative;
            // If the rename fails, the row update and the deletions are skipped, so the row keeps
            // its old path.
            if (!fileOps::replace(imagesFolder() + QLatin1Char('/') + *chosen, target))
                continue;
            // files was listed before the rename and may hold an unreadable file of this same
            // name; keeping the new name stops the photo just moved there from being deleted.
            kept = QFileInfo(target).fileName();
        }
        // They differ when, say, the row names a .jpg and only a .png was found. The row changes
        // before the other files go, so a stop in between leaves just surplus files.
        if (relative != *stored) {
            ItemsCompanion change;
            change.imagePath = std::optional<QString>(relative);
            items.updateItem(id, change);
        }
        removeAllBut(kept);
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
    // The whole text must match, so a path to another item's file or one with an upper-case
    // extension yields nothing.
    if (*imagePath != expected)
        return std::nullopt;
    const QString path = m_root + QLatin1Char('/') + expected;
    if (!staysInside(path))
        return std::nullopt;
    return path;
}

} // namespace tarsin

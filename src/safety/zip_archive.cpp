/*
 * Writes and reads ZIP archives through the libzip functions of zipLibrary(), turning failures
 * into FileOperationError or ZipDamagedError. Writing first queues the sources; their data is
 * read, packed and written inside the final close, which is also where progress and cancelling
 * take effect. A ZipReader holds its archive open from constructor to destructor, and its names
 * sit at the same positions as libzip's entries, so one index serves both.
 */
#include "safety/zip_archive.h"

#include "platform/file_ops.h"
#include "platform/zip_library.h"

#include <QFile>
#include <QSet>

#include <memory>

namespace tarsin {

namespace {

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zipLibrary().error_strerror(error));
}

[[noreturn]] void failZipArchive(const QString &what, const QString &path, const QString &reason)
{
    throw FileOperationError(what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason);
}

// The second text keeps only what follows the last slash: for the entry "db/main.sqlite" it starts
// with "main.sqlite: ", while what() holds the whole name.
[[noreturn]] void damaged(const QString &what, const QString &path, const QString &reason)
{
    throw ZipDamagedError(what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason,
                          path.section(QLatin1Char('/'), -1) + QStringLiteral(": ") + reason);
}

// The level of `zip`'s own default: libzip's default is the slowest, level 9, which on a large
// book costs several times the time for a few per cent of size.
constexpr zip_uint32_t deflateLevel = 6;

void onProgress(zip_t *, double done, void *state)
{
    (*static_cast<const std::function<void(double)> *>(state))(done);
}

// A result of 1 makes the close fail, so a cancelled write goes through abandon and reaches the
// caller as FileOperationError.
int onCancel(zip_t *, void *state)
{
    return (*static_cast<const std::function<bool()> *>(state))() ? 1 : 0;
}

} // namespace

void writeZipArchive(const QString &path, const std::vector<ZipSource> &sources,
                     const std::function<void(double)> &progress,
                     const std::function<bool()> &cancelled)
{
    int code = 0;
    zip_t *archive =
        zipLibrary().open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zipLibrary().error_init_with_code(&error, code);
        const QString reason = zipErrorText(&error);
        zipLibrary().error_fini(&error);
        failZipArchive(QStringLiteral("Could not create"), path, reason);
    }
    // Ends in an exception, and the checks below rely on that, as none of them returns after a
    // failure. The reason comes in as a QString because libzip's own text goes with the archive
    // discarded here.
    const auto abandon = [&](const QString &reason) {
        zipLibrary().discard(archive);
        fileOps::remove(path);
        failZipArchive(QStringLiteral("Could not write"), path, reason);
    };
    for (const ZipSource &source : sources) {
        // Offset 0 and length -1 mean the whole file. It is read when the archive is closed, so
        // each source file must stay in place and unchanged until then.
        zip_source_t *data = zipLibrary().source_file(
            archive, QFile::encodeName(source.filePath).constData(), 0, -1);
        if (!data)
            abandon(QString::fromUtf8(zipLibrary().strerror(archive)));
        const zip_int64_t index = zipLibrary().file_add(
            archive, source.entryName.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // file_add takes over the source only when it succeeds; after a failure it still has
            // to be freed here, and after a success the archive frees it.
            zipLibrary().source_free(data);
            abandon(QString::fromUtf8(zipLibrary().strerror(archive)));
        }
        if (zipLibrary().set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_CM_DEFLATE, deflateLevel) < 0)
            abandon(QString::fromUtf8(zipLibrary().strerror(archive)));
    }
    // libzip keeps a bare pointer to the caller's function, which stays valid because the close
    // happens before this call returns. The const removed here is put back in onProgress. The 0.01
    // spaces the reports about one per cent apart.
    if (progress)
        zipLibrary().register_progress_callback_with_state(
            archive, 0.01, &onProgress, nullptr,
            const_cast<void *>(static_cast<const void *>(&progress)));
    if (cancelled)
        zipLibrary().register_cancel_callback_with_state(
            archive, &onCancel, nullptr, const_cast<void *>(static_cast<const void *>(&cancelled)));
    if (zipLibrary().close(archive) < 0)
        abandon(QString::fromUtf8(zipLibrary().strerror(archive)));
}

ZipReader::ZipReader(const QString &path)
{
    int code = 0;
    m_zip =
        zipLibrary().open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t error;
        zipLibrary().error_init_with_code(&error, code);
        const QString reason = zipErrorText(&error);
        zipLibrary().error_fini(&error);
        // A file that cannot be read at all is not a damaged archive.
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY)
            failZipArchive(QStringLiteral("Could not open"), path, reason);
        damaged(QStringLiteral("Could not open"), path, reason);
    }
    const zip_int64_t count = zipLibrary().get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name =
            zipLibrary().get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A missing name is kept as an empty string, because leaving it out would shift the later
        // names against libzip's indexes.
        m_names.append(name ? QString::fromUtf8(name) : QString());
    }
}

std::optional<QString> ZipReader::repeatedName(const QString &path)
{
    int code = 0;
    // Without the consistency check libzip opens an archive that repeats a name.
    zip_t *archive = zipLibrary().open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return std::nullopt;
    const std::unique_ptr<zip_t, void (*)(zip_t *)> closer(archive, zipLibrary().discard);
    QSet<QString> seen;
    const zip_int64_t count = zipLibrary().get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name =
            zipLibrary().get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString text = name ? QString::fromUtf8(name) : QString();
        if (seen.contains(text))
            return text;
        seen.insert(text);
    }
    return std::nullopt;
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zipLibrary().discard(m_zip);
}

namespace {

zip_stat_t statOf(zip_t *archive, int index, const QString &name)
{
    zip_stat_t stat;
    zipLibrary().stat_init(&stat);
    if (zipLibrary().stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) < 0)
        damaged(QStringLiteral("Could not read"), name,
                QString::fromUtf8(zipLibrary().strerror(archive)));
    return stat;
}

} // namespace

std::uint64_t ZipReader::size(int index) const
{
    const zip_stat_t stat = statOf(m_zip, index, m_names.value(index));
    // libzip marks which fields it could fill in. An unknown size counts as 0, which makes extract
    // refuse the entry's first byte.
    return (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
}

std::uint64_t ZipReader::packedSize(int index) const
{
    const zip_stat_t stat = statOf(m_zip, index, m_names.value(index));
    return (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
}

bool ZipReader::isEncrypted(int index) const
{
    const zip_stat_t stat = statOf(m_zip, index, m_names.value(index));
    return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
}

QByteArray ZipReader::head(int index, int bytes) const
{
    zip_file_t *entry = zipLibrary().fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        damaged(QStringLiteral("Could not read"), m_names.value(index),
                QString::fromUtf8(zipLibrary().strerror(m_zip)));
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(entry, zipLibrary().fclose);
    QByteArray buffer(bytes, Qt::Uninitialized);
    qsizetype filled = 0;
    // One read may return less than asked, so reading goes on until the buffer is full or the
    // entry ends: 16 bytes asked of a 10-byte entry end with 10 filled, then a read of 0, and the
    // buffer is cut to 10.
    while (filled < bytes) {
        const zip_int64_t read = zipLibrary().fread(entry, buffer.data() + filled, bytes - filled);
        if (read < 0)
            damaged(QStringLiteral("Could not read"), m_names.value(index),
                    QString::fromUtf8(zipLibrary().file_strerror(entry)));
        if (read == 0)
            break;
        filled += read;
    }
    buffer.truncate(filled);
    return buffer;
}

void ZipReader::extract(int index, const QString &targetFile) const
{
    const std::uint64_t declared = size(index);
    zip_file_t *entry = zipLibrary().fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        damaged(QStringLiteral("Could not read"), m_names.value(index),
                QString::fromUtf8(zipLibrary().strerror(m_zip)));
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(entry, zipLibrary().fclose);
    QFile out(targetFile);
    if (!out.open(QIODevice::NewOnly))
        failZipArchive(QStringLiteral("Could not create"), targetFile, out.errorString());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    std::uint64_t written = 0;
    for (;;) {
        const zip_int64_t read = zipLibrary().fread(entry, buffer.data(), buffer.size());
        // Tested before the write, so surplus bytes do not reach the disk. With 100000 bytes
        // declared and full reads, 65536 and then 34464 pass; one more byte makes 100001 and ends
        // the extraction.
        if (read > 0 && (written += std::uint64_t(read)) > declared) {
            out.remove();
            damaged(QStringLiteral("Could not read"), m_names.value(index),
                    QStringLiteral("more bytes than the archive declares"));
        }
        if (read < 0) {
            const QString reason = QString::fromUtf8(zipLibrary().file_strerror(entry));
            out.remove();
            damaged(QStringLiteral("Could not read"), m_names.value(index), reason);
        }
        // Reading must go on to this 0: libzip compares the checksum at the end of the entry, so
        // stopping at the declared size could miss a mismatch.
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            const QString reason = out.errorString();
            out.remove();
            failZipArchive(QStringLiteral("Could not write"), targetFile, reason);
        }
    }
    // The last bytes may still sit in QFile's buffer, and a failure to write them, as on a full
    // disk, would go unreported if left to the destructor.
    if (!out.flush()) {
        out.remove();
        failZipArchive(QStringLiteral("Could not write"), targetFile, out.errorString());
    }
}

} // namespace tarsin

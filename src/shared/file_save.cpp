#include "shared/file_save.h"

#include "platform/folder_picker.h"
#include "shared/ist_date.h"

#include <QDir>
#include <QSaveFile>

namespace tarsin {

namespace {
QString failure(const QString &error)
{
    return QStringLiteral("Could not save: ") + error;
}
} // namespace

FileSaveResult saveBytesToPath(const QByteArray &bytes, const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    // Written beside the target and renamed over it, so a failed write never leaves a
    // half-written file under the user's chosen name.
    // Unbuffered, a short write (a full disk) shows in write()'s count; buffered, the failure
    // could surface only at commit, which may already have renamed a cut-off file into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {failure(shownPath + QStringLiteral(": ") + file.errorString())};
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {failure(shownPath + QStringLiteral(": ") + error)};
    }
    if (!file.commit())
        return {failure(shownPath + QStringLiteral(": ") + file.errorString())};
    return {QStringLiteral("Saved ") + shownPath};
}

FileSaveResult saveTextToPath(const QString &content, const QString &path)
{
    return saveBytesToPath(content.toUtf8(), path);
}

QCoro::Task<FileSaveResult> saveBytesToChosenFolder(FolderPicker &picker, QByteArray bytes,
                                                    QString confirmButtonText, QString fileName)
{
    const std::optional<QString> folder = co_await picker.pickFolder(confirmButtonText);
    if (!folder)
        co_return FileSaveResult{};
    co_return saveBytesToPath(bytes, QDir(*folder).filePath(fileName));
}

QCoro::Task<FileSaveResult> saveTextToChosenFolder(FolderPicker &picker, QString content,
                                                   QString fileName, QString confirmButtonText)
{
    const std::optional<QString> folder = co_await picker.pickFolder(confirmButtonText);
    if (!folder)
        co_return FileSaveResult{};
    co_return saveTextToPath(content, QDir(*folder).filePath(fileName));
}

QString fileDateStamp(std::int64_t utcMillis)
{
    return istDateTimeFromMillis(utcMillis).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString fileNameSlug(const QString &text)
{
    const QString lower = text.toLower();
    QString slug;
    slug.reserve(lower.size());
    bool inRun = false;
    const QList<uint> codePoints = lower.toUcs4();
    for (const uint point : codePoints) {
        const char32_t c = char32_t(point);
        // Letters, marks and digits of every script: a name written only in Devanagari or
        // Tamil must not shrink to a dash and collide with every other such name.
        const bool ascii = c < 0x80;
        const bool kept = ascii ? ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
                                : (QChar::isLetterOrNumber(c) || QChar::isMark(c));
        if (kept) {
            slug += QString::fromUcs4(&c, 1);
            inRun = false;
        } else if (!inRun) {
            slug += QLatin1Char('-');
            inRun = true;
        }
    }
    return slug;
}

} // namespace tarsin

#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

class FolderPicker;

// The outcome of saving a file for the user: nothing when the picker was cancelled and
// nothing was written, else "Saved <path>" or "Could not save: <error>".
struct FileSaveResult
{
    std::optional<QString> message;
};

// Asks for a folder, then writes the content there as UTF-8 under the file name, replacing
// a file of that name whole. Never throws; failures come back as the message.
QCoro::Task<FileSaveResult>
saveTextToChosenFolder(FolderPicker &picker, QString content, QString fileName,
                       QString confirmButtonText = QStringLiteral("Save here"));

// Writes the content to the path; the message as saveTextToChosenFolder gives it.
FileSaveResult saveTextToPath(const QString &content, const QString &path);

// The byte twin of saveTextToChosenFolder (XLSX workbooks, PDFs).
QCoro::Task<FileSaveResult> saveBytesToChosenFolder(FolderPicker &picker, QByteArray bytes,
                                                    QString confirmButtonText, QString fileName);
FileSaveResult saveBytesToPath(const QByteArray &bytes, const QString &path);

// The Indian calendar date of the instant as "yyyy-MM-dd", for export file names, whatever
// the machine's zone.
QString fileDateStamp(std::int64_t utcMillis);

// Lower-cased, with each run of characters other than letters, marks and digits made one "-";
// letters and digits of every script are kept.
QString fileNameSlug(const QString &text);

} // namespace tarsin

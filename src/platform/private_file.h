#pragma once

#include <QByteArray>
#include <QString>

namespace tarsin {

// Writes a file only its owner can read, for documents handed to another program by path:
// the folder is made (or kept) mode 0700 and must be a real folder of this user, not a
// link; the bytes go to a new 0600 file beside the target, are flushed to disk and renamed
// over the name, so a link someone left there is replaced, never followed. Returns the
// full path; fails with a FileOperationError naming the reason.
QString writePrivateFile(const QString &folder, const QString &fileName, const QByteArray &bytes);

} // namespace tarsin

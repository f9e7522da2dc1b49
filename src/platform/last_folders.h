#pragma once

#include <QString>

namespace tarsin {

// The folder each kind of file was last picked in ("CSV file", "Tarsin backup", a folder
// dialog's button text), so that file dialogs open where the shopkeeper last was instead of in
// the process's working folder. Kept in memory, and in a small JSON file once the program has
// named one (its application folder's "last_folders.json").
namespace lastFolders {

// Where the memory is kept from now on; what the file holds is read at the next question.
void setStoreFile(const QString &path);

// The remembered folder of that kind when it still exists, else `fallback` when given and
// existing, else the user's documents folder.
QString startFolder(const QString &kind, const QString &fallback = {});

// Remembers the folder of a picked file or a picked folder. False when the file could not be
// written: only the memory of the folder is lost, never anything of the books.
bool remember(const QString &kind, const QString &pickedPath);

} // namespace lastFolders

} // namespace tarsin

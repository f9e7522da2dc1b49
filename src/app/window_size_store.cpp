/*
 * Keeps the window's size as one short line of text. Exceptions in either direction are swallowed:
 * load then gives nothing and save returns quietly. load accepts only the form that save writes,
 * so its pattern and the line built in save must change together.
 */
#include "app/window_size_store.h"

#include "shared/app_support_directory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace tarsin {

namespace {
QString windowSizePath()
{
    return QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("window.size"));
}

// Beyond any screen made; a larger figure is damage, not a size.
constexpr int kLargestSide = 32767;
} // namespace

std::optional<SavedWindowSize> WindowSizeStore::load() const
{
    try {
        QFile file(windowSizePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Enough for any valid line: "32767x32767 maximised" and its newline take 22 bytes.
        const QByteArray bytes = file.read(64);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        static const QRegularExpression pattern(
            QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})( maximised)?$"));
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(bytes).trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        const int width = match.captured(1).toInt();
        const int height = match.captured(2).toInt();
        // The pattern alone lets "0x720" and "40000x720" through; both are turned away here.
        if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
            return std::nullopt;
        return SavedWindowSize{QSize(width, height), !match.captured(3).isEmpty()};
    } catch (...) {
        return std::nullopt;
    }
}

void WindowSizeStore::save(const SavedWindowSize &saved) const
{
    // A default QSize is -1 by -1 and thus not valid; the file already there is kept.
    if (!saved.size.isValid())
        return;
    try {
        QSaveFile file(windowSizePath());
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray line =
            QByteArray::number(saved.size.width()) + 'x' + QByteArray::number(saved.size.height());
        if (saved.maximised)
            line += " maximised";
        file.write(line + '\n');
        // Only commit puts the new file in place of the old one; without it QSaveFile discards
        // what was written.
        file.commit();
    } catch (...) {
        // The next start opens at the default size.
    }
}

} // namespace tarsin

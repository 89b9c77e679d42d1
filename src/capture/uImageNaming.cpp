/*
 * Builds the path of the next grabbed image from TImageNameSettings and the frame being saved, and
 * supplies the look of the labels that show it. NextImageName joins folder, root, suffix and
 * extension, taking them from ImageRoot, TimeStampText or NumberText, and ImageExtension. The
 * other functions look at the file system only to tell whether that name is taken and what to open
 * in the file manager.
 */
#include "uImageNaming.h"

#include "mf/uPositionText.h"
#include "uFrameRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Longer names cannot be created anyway; the bound keeps a wild digit count
// from allocating without end.
constexpr int kMaxNameLength = 255;

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The first n UTF-16 units, without splitting a surrogate pair.
QString leftCharacters(const QString &text, int n)
{
    if (n <= 0)
        return {};
    if (n >= text.size())
        return text;
    // Example: "ab" followed by a character outside the Basic Multilingual Plane takes four units.
    // n = 3 ends on the high surrogate, so n drops to 2 and the result is "ab".
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

QString ImageRoot(const TImageNameSettings &settings, const QString &videoPath)
{
    if (settings.nameSource == 0)
        return settings.root;
    QString name = QFileInfo(videoPath).fileName();
    // Only the last extension is removed: "clip.part.avi" gives "clip.part", and a name with no
    // dot is kept whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return settings.limitLength ? leftCharacters(name, settings.rootLength) : name;
}

QString NumberText(int number, int digits)
{
    // A number with more digits than asked for is not cut. 1234 at 3 digits stays "1234", while 7
    // gives "007". The clamp keeps a negative or huge digit count between 0 and 255.
    return QStringLiteral("%1").arg(number, std::clamp(digits, 0, kMaxNameLength), 10,
                                    QLatin1Char('0'));
}

QString TimeStampText(qint64 frameDuration, qint64 position)
{
    return PositionToText(frameDuration, position).replace(QLatin1Char(':'), QLatin1Char('.'));
}

TImageFormat ImageFormatOf(int imageExtension)
{
    if (imageExtension == 0)
        return TImageFormat::Bmp;
    // Any value other than 0 and kPngExtension, such as 1, means JPEG.
    return imageExtension == kPngExtension ? TImageFormat::Png : TImageFormat::Jpeg;
}

QString ImageExtension(int imageExtension)
{
    switch (ImageFormatOf(imageExtension)) {
    case TImageFormat::Bmp:
        return QStringLiteral(".bmp");
    case TImageFormat::Png:
        return QStringLiteral(".png");
    case TImageFormat::Jpeg:
        break;
    }
    // Reached for Jpeg and for any value outside the enumeration.
    return QStringLiteral(".jpg");
}

std::optional<QString> NextImageName(const TImageNameSettings &settings, const QString &videoPath,
                                     qint64 frameDuration, qint64 position)
{
    QString suffix;
    if (settings.suffixKind == 0)
        suffix = TimeStampText(frameDuration, position);
    else if (settings.suffixKind == 1)
        suffix = NumberText(settings.nextNum, settings.digits);
    else
        return std::nullopt;
    // Example: folder "D:/grabs", root "Kadrex", number 7 with 3 digits and extension 0 give
    // "D:/grabs/Kadrex_007.bmp". nextNum is only read here and is never advanced.
    return withTrailingSlash(settings.folder) + ImageRoot(settings, videoPath) + QLatin1Char('_') +
           suffix + ImageExtension(settings.imageExtension);
}

std::optional<QString> NextImageName(const TImageNameSettings &settings, const TFrameRecord &frame)
{
    return NextImageName(settings, frame.sourceFile, frame.frameDuration, frame.position);
}

TImageNameState ImageNameState(const QString &fileName)
{
    return QFileInfo::exists(fileName) ? TImageNameState::Exists : TImageNameState::Free;
}

QColor ImageNameColor(TImageNameState state)
{
    return state == TImageNameState::Exists ? QColor(0, 128, 0) : QColor(128, 0, 0);
}

TSnapNameLook SnapNameLook(bool saved)
{
    if (saved)
        return {QColor(192, 220, 192), false,
                QStringLiteral("This picture has already been saved")};
    return {
        QColor(), true,
        QStringLiteral("This picture has not yet been saved\r\nClick on this label to save it")};
}

QString EntryToShow(const QString &nextImageName, const QString &folder, const QString &root)
{
    // QFileInfo::exists is also true for a folder of that name.
    if (QFileInfo::exists(nextImageName))
        return nextImageName;
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // A prefix test rather than a wildcard, so that a root holding "*" or "["
    // matches only itself.
    const QString prefix = root + QLatin1Char('_');
    // The list is sorted by name and includes hidden and system entries. The first match is
    // therefore the alphabetically first file or folder whose name begins with the prefix,
    // compared with case.
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.startsWith(prefix))
            return dir.filePath(entry);
    return dir.path();
}

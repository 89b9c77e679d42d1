/*
 * Reads a container's image-orientation tag into a quarter-turn count and a mirror flag, then
 * applies that orientation in three ways: as the oriented size, as a transform from decoded
 * picture coordinates to oriented ones, and as a turned copy of the pixels. It also gives a short
 * label for the orientation.
 */
#include "uVideoOrientation.h"

#include <QStringList>

TVideoOrientation VideoOrientationFromTag(const QString &tag)
{
    const bool mirrored = tag.startsWith(QLatin1String("flip-rotate-"));
    // "flip-rotate-" is 12 characters and "rotate-" is 7, so "flip-rotate-270" leaves "270", which
    // gives 3 turns, mirrored. Only "0", "90", "180" and "270" match exactly; "rotate-360" or
    // "rotate-090" give identity.
    const QString degrees = tag.mid(mirrored ? 12 : 7);
    if (!mirrored && !tag.startsWith(QLatin1String("rotate-")))
        return {};
    for (int turns = 0; turns < 4; ++turns)
        if (degrees == QString::number(turns * 90))
            return {turns, mirrored};
    return {};
}

QSize OrientedSize(QSize size, const TVideoOrientation &orientation)
{
    return orientation.SwapsSides() ? size.transposed() : size;
}

QTransform OrientationTransform(QSize size, const TVideoOrientation &orientation)
{
    const QSize out = OrientedSize(size, orientation);
    // Applied to a point right to left: centre the picture on the origin,
    // mirror it, turn it, and put the oriented picture's corner back.
    QTransform t;
    // For a 1920x1080 picture turned once, out is 1080x1920. The point (0,0) moves to (-960,-540),
    // turns to (540,-960), then lands at (1080,0): the top-left corner becomes the top-right one.
    t.translate(out.width() / 2.0, out.height() / 2.0);
    t.rotate(90.0 * orientation.quarterTurns);
    if (orientation.mirrored)
        t.scale(-1, 1);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    return t;
}

QImage OrientedImage(const QImage &frame, const TVideoOrientation &orientation)
{
    if (orientation.IsIdentity() || frame.isNull())
        return frame;
    // Whole quarter turns: Qt moves the pixels without resampling.
    const QImage mirrored = orientation.mirrored ? frame.mirrored(true, false) : frame;
    return orientation.quarterTurns == 0
               ? mirrored
               : mirrored.transformed(QTransform().rotate(90.0 * orientation.quarterTurns));
}

QString OrientationText(const TVideoOrientation &orientation)
{
    QStringList words;
    if (orientation.mirrored)
        words << QStringLiteral("mirrored");
    if (orientation.quarterTurns != 0)
        words << QStringLiteral("rotated %1°").arg(orientation.quarterTurns * 90);
    return words.join(QStringLiteral(", "));
}

#pragma once
// How a stream asks to be shown: the image-orientation tag of its container
// (a phone's display matrix), as a quarter-turn count and a mirror. The
// picture shown is the decoded one mirrored left to right when asked, then
// turned clockwise, which is how GStreamer's videoflip reads "rotate-N" and
// "flip-rotate-N".

#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

struct TVideoOrientation {
    int quarterTurns = 0; // clockwise, 0 to 3
    bool mirrored = false;

    bool IsIdentity() const { return quarterTurns == 0 && !mirrored; }
    bool SwapsSides() const { return quarterTurns % 2 != 0; }
    friend bool operator==(const TVideoOrientation &, const TVideoOrientation &) = default;
};

// The orientation a tag value names; identity for anything else.
TVideoOrientation VideoOrientationFromTag(const QString &tag);

// The size of the picture once oriented.
QSize OrientedSize(QSize size, const TVideoOrientation &orientation);

// The transform that turns a picture of `size` with its top-left corner at
// the origin into the oriented picture, again with its top-left at the origin.
QTransform OrientationTransform(QSize size, const TVideoOrientation &orientation);

// The picture oriented, pixel for pixel (the frame itself when identity).
QImage OrientedImage(const QImage &frame, const TVideoOrientation &orientation);

// Words for the format label ("rotated 90°", "mirrored"); empty for identity.
QString OrientationText(const TVideoOrientation &orientation);

/*
 * Turns the window's client size and a few flags into the rectangles of its panels, dividers and
 * frames. It also places the inlay sliders around a video destination and looks for sidecar files
 * beside a video. The functions are pure apart from the file checks, so the caller applies the
 * results to the widgets.
 */
#include "uShowFormLayout.h"

#include "media/uMediaFactory.h"

#include <QFileInfo>
#include <QStringList>

TShowFormLayout LayoutShowForm(const TShowFormLayoutInput &in)
{
    const int w = in.client.width(), h = in.client.height();
    TShowFormLayout l;
    // With the video on the left, the pages sit at the right edge and the video starts at 0.
    // Otherwise the pages start at 0 and the video is offset by kPagesWidth.
    l.pagesLeft = in.videoOnLeft ? w - kPagesWidth : 0;
    l.videoOffset = in.videoOnLeft ? 0 : kPagesWidth;
    const int dividerLeft = in.videoOnLeft ? l.pagesLeft - 1 : kPagesWidth + 1;

    l.titlePanel = QRect(0, kTitleTop, w, kTitleHeight);
    l.imagePanel = QRect(0, h - 24, w, 24);
    l.scnLeft = w - 30, l.srtLeft = w - 48, l.moddLeft = w - 80;

    // An 8 px margin, plus 11 px when the sliders are hidden.
    const int videoLeft = l.videoOffset + 8 + (in.slidersShown ? 0 : 11);
    const int streamTop = kTitleTop + kTitleHeight + 2;
    const int videoTop = streamTop + kStreamHeight + 2;
    // For a 1000×700 client, the video panel is 686 wide and 462 high.
    l.videoPanel = QRect(videoLeft, videoTop, w - 314, h - 238);
    l.streamPanel = QRect(videoLeft, streamTop, l.videoPanel.width(), kStreamHeight);
    l.streamLabelWidth = l.videoPanel.width() / 2 - 4;
    l.videoLabelLeft = 2;
    l.audioLabelLeft = l.videoPanel.width() / 2 - 2;

    // The navigation frame is centred horizontally under the video panel; the intervalometer frame
    // takes the same rectangle.
    const int navLeft = videoLeft + (l.videoPanel.width() - in.navFrame.width()) / 2;
    l.navFrame = QRect(QPoint(navLeft, l.videoPanel.bottom() + 1), in.navFrame);
    l.intervalFrame = l.navFrame;

    l.pages = QRect(l.pagesLeft, 54, kPagesWidth, h - 80);
    l.verticalDivider = QRect(dividerLeft, 54, 1, h - 84);
    l.horizontalDivider = QRect(0, 29, w, 1);
    l.toolbarSeparatorWidth = (w - 580) / 4;
    return l;
}

TInlaySliderPlaces PlaceInlaySliders(const QRect &destination)
{
    const QRect &d = destination;
    // The horizontal slider lies just below the destination and the vertical one just to its
    // right. Each reaches 6 px past both ends.
    return {QRect(d.left() - 6, d.bottom() + 1, d.width() + 12, kInlaySliderThickness),
            QRect(d.right() + 1, d.top() - 6, kInlaySliderThickness, d.height() + 12)};
}

TSidecars FindSidecars(const QString &videoPath)
{
    const QFileInfo video(videoPath);
    // For /a/clip.avi the checks are /a/clip.scn, /a/clip.srt and /a/clip.avi.modd: the extension
    // is replaced for the first two and appended to for the last.
    const QString base = video.path() + u'/' + video.completeBaseName();
    return {QFileInfo::exists(base + QStringLiteral(".scn")),
            QFileInfo::exists(base + QStringLiteral(".srt")),
            QFileInfo::exists(videoPath + QStringLiteral(".modd"))};
}

bool IsVideoExtension(const QString &extension)
{
    // Whatever the media factory opens as video, raw DV included.
    return TMediaFactory::IsVideoExtension(extension);
}

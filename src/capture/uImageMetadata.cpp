/*
 * Builds a frame's provenance as Exif and XMP through Exiv2, and either packs it into JPEG APP1
 * markers for the encoder or writes it into an encoded PNG held in memory. exifOf and xmpOf turn a
 * TFrameRecord into Exiv2 data. ProvenanceMarkers encodes both and puts each behind its
 * identifying header, while AddPngProvenance lets Exiv2 rewrite the PNG bytes. Both entry points
 * call initialiseExiv2 first and turn any Exiv2 exception into a false result with a message.
 */
#include "uImageMetadata.h"

#include "uFrameRecord.h"

#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace {

constexpr int kApp1 = 0xE1; // JPEG_APP0 + 1
// A JPEG segment's 16-bit length counts its own two bytes, so at most 65535 − 2 bytes of header
// plus payload fit in one marker.
constexpr qsizetype kMaxMarkerData = 65533;
const QByteArray kExifHeader("Exif\0\0", 6);
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);

void initialiseExiv2()
{
    // call_once runs the XMP parser set-up and the namespace registration exactly once, even when
    // several threads save at the same time. The Xmp.kadrex.* keys below cannot be used before
    // that registration.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::XmpProperties::registerNs(kKadrexXmpNamespace, kKadrexXmpPrefix);
    });
}

std::string utf8(const QString &text)
{
    // toStdString yields the text as UTF-8 bytes.
    return text.toStdString();
}

// The XMP time format of a frame rate, as far as the frame duration tells it.
// DV packs do not say drop frame here, so 29.97 frames per second is written
// as non-drop.
std::string timeFormatOf(qint64 frameDuration)
{
    if (frameDuration <= 0)
        return "25Timecode";
    // frameDuration is in 100 ns units. 400000 gives 25.0 fps and the 25 entry; 333667 gives about
    // 29.97 and picks the non-drop 29.97 format. A rate between two entries goes to the nearer
    // one, and on an exact tie the earlier entry wins because the test is strict.
    const double fps = 10'000'000.0 / double(frameDuration);
    struct {
        double fps;
        const char *format;
    } const formats[] = {{23.976, "23976Timecode"},      {24, "24Timecode"}, {25, "25Timecode"},
                         {29.97, "2997NonDropTimecode"}, {30, "30Timecode"}, {50, "50Timecode"},
                         {59.94, "5994NonDropTimecode"}, {60, "60Timecode"}};
    const char *best = "25Timecode";
    double distance = 1e9;
    for (const auto &f : formats)
        if (std::abs(f.fps - fps) < distance) {
            distance = std::abs(f.fps - fps);
            best = f.format;
        }
    return best;
}

Exiv2::ExifData exifOf(const TFrameRecord &frame)
{
    Exiv2::ExifData exif;
    // Software is always written. DateTimeOriginal is written only when the DV recording time is
    // valid, in Exif's colon-separated form.
    exif["Exif.Image.Software"] = "Kadrex";
    if (frame.dvRecorded.isValid())
        exif["Exif.Photo.DateTimeOriginal"] =
            utf8(frame.dvRecorded.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
    return exif;
}

Exiv2::XmpData xmpOf(const TFrameRecord &frame)
{
    Exiv2::XmpData xmp;
    if (frame.dvTimecode) {
        const TDVTimecode &tc = *frame.dvTimecode;
        // The struct node has to exist before its fields can be set through the path keys below.
        Exiv2::XmpTextValue structure;
        structure.setXmpStruct();
        xmp.add(Exiv2::XmpKey("Xmp.xmpDM.startTimecode"), &structure);
        xmp["Xmp.xmpDM.startTimecode/xmpDM:timeFormat"] = timeFormatOf(frame.frameDuration);
        xmp["Xmp.xmpDM.startTimecode/xmpDM:timeValue"] =
            QString::asprintf("%02d:%02d:%02d:%02d", tc[0], tc[1], tc[2], tc[3]).toStdString();
    }
    const std::string ns = std::string("Xmp.") + kKadrexXmpPrefix + ".";
    xmp[ns + "SourceFile"] = utf8(QFileInfo(frame.sourceFile).fileName());
    xmp[ns + "Position"] = utf8(frame.positionText());
    // A negative frame number leaves the property out.
    if (frame.frameNumber() >= 0)
        xmp[ns + "FrameNumber"] = std::to_string(frame.frameNumber());
    return xmp;
}

bool appendMarker(std::vector<TJpegMarker> &markers, const QByteArray &header, const char *data,
                  size_t size, QString *error)
{
    // Example: the 6-byte Exif header with 65528 bytes of Exif gives 65534, one over the limit, so
    // the call fails without adding a marker.
    if (qsizetype(size) + header.size() > kMaxMarkerData) {
        if (error)
            *error = QStringLiteral("the image metadata is too large");
        return false;
    }
    markers.push_back({kApp1, header + QByteArray(data, qsizetype(size))});
    return true;
}

QString metadataFailure(const Exiv2::AnyError &e)
{
    return QStringLiteral("the image metadata could not be written: %1")
        .arg(QString::fromStdString(e.what()));
}

} // namespace

bool ProvenanceMarkers(const TFrameRecord &frame, std::vector<TJpegMarker> &markers, QString *error)
{
    initialiseExiv2();
    // Cleared first so that markers left by a caller never mix with these. The catch clears again,
    // so an exception leaves the vector empty.
    markers.clear();
    try {
        Exiv2::Blob exif;
        Exiv2::ExifParser::encode(exif, Exiv2::littleEndian, exifOf(frame));
        std::string xmp;
        // XmpParser::encode reports failure by a non-zero return rather than by throwing. Raising
        // an Exiv2 error here lets the single catch below build the message.
        if (Exiv2::XmpParser::encode(xmp, xmpOf(frame), Exiv2::XmpParser::useCompactFormat) != 0)
            throw Exiv2::Error(Exiv2::kerErrorMessage, "XMP could not be encoded");
        // Exif goes first, then XMP. The && stops at the first marker that is too large.
        return appendMarker(markers, kExifHeader, reinterpret_cast<const char *>(exif.data()),
                            exif.size(), error) &&
               appendMarker(markers, kXmpHeader, xmp.data(), xmp.size(), error);
    } catch (const Exiv2::AnyError &e) {
        markers.clear();
        if (error)
            *error = metadataFailure(e);
        return false;
    }
}

bool AddPngProvenance(QByteArray &png, const TFrameRecord &frame, QString *error)
{
    initialiseExiv2();
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27 hands out auto_ptr
        // Exiv2 opens the PNG from the bytes in memory and writes the new metadata into its own
        // in-memory copy. png is therefore untouched until the assignment after the read-back.
        const auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(png.constData()), long(png.size()));
#pragma GCC diagnostic pop
        image->setExifData(exifOf(frame));
        image->setXmpData(xmpOf(frame));
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf data = io.read(long(io.size()));
        // A short read would replace the picture with a truncated one, so it is turned into a
        // failure instead.
        if (data.size_ != long(io.size()))
            throw Exiv2::Error(Exiv2::kerErrorMessage, "the image could not be read back");
        png = QByteArray(reinterpret_cast<const char *>(data.pData_), data.size_);
        return true;
    } catch (const Exiv2::AnyError &e) {
        if (error)
            *error = metadataFailure(e);
        return false;
    }
}

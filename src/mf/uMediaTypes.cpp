/*
 * Turns a media type's format block into display data for video, and turns audio format tags into
 * names. DescribeVideoType picks which header layout to read from the format type, the subtype and
 * the block size. It fills in dimensions, bit rate and frame time through readVideoFields, names
 * the type with VideoTypeDescription, and then derives the aspect, format and resolution text in
 * FinishVideoData. The FourCC helpers print a 32-bit code as four characters, low byte first.
 * WaveTagName finds a tag by binary search in a table kept sorted.
 */
#include "uMediaTypes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace guids;

namespace {

// The bitmap header fields and rates read from one of the video layouts.
void readVideoFields(const QByteArray &block, int bitmapOffset, bool withAspect, TVideoData &d)
{
    // Bit rate and frame time sit at fixed offsets 32 and 40 in every layout. Width, height and
    // bit count sit at +4, +8 and +14 from bitmapOffset, which the caller chooses per layout.
    d.bitRate = qint32(ReadLE32(block, 32));
    d.avgTimePerFrame = ReadLE64(block, 40);
    d.width = qint32(ReadLE32(block, bitmapOffset + 4));
    d.height = qint32(ReadLE32(block, bitmapOffset + 8));
    d.bitCount = ReadLE16(block, bitmapOffset + 14);
    // The aspect fields are always read at the VideoInfo2 offsets, so withAspect may only be true
    // for blocks at least that long.
    d.pictAspectX = withAspect ? qint32(ReadLE32(block, mtlayout::kAspectXInVih2)) : 0;
    d.pictAspectY = withAspect ? qint32(ReadLE32(block, mtlayout::kAspectYInVih2)) : 0;
}

// For a FourCC subtype the first GUID field holds the four-character code. Callers use this only
// after IsFourCCGuid.
quint32 subtypeCode(const TGuid &subtype)
{
    return subtype.data1;
}

QString roundedFps(double fps)
{
    // Rounds to two decimals, then drops trailing zeros and a bare point. For example, 29.97003
    // gives "29.97", 25.0 goes "25.00" to "25." to "25", and 23.976 gives "23.98".
    QString text = QString::number(std::round(fps * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

QString FourCCText(quint32 code)
{
    // Reads the low byte first, so 0x64737664 gives "dvsd". Bytes below 32 print as spaces, and
    // bytes of 128 or more print as Latin-1 characters.
    QString text;
    for (int i = 0; i < 4; ++i) {
        const quint8 byte = quint8(code >> (8 * i));
        text += byte < 32 ? QChar(u' ') : QChar::fromLatin1(char(byte));
    }
    return text;
}

QString FourCCOrRGB(quint32 code)
{
    // Any byte below 32, as in the codes 0 or 3, makes the whole code "RGB".
    for (int i = 0; i < 4; ++i)
        if (quint8(code >> (8 * i)) < 32)
            return QStringLiteral("RGB");
    return FourCCText(code);
}

QString VideoTypeDescription(const TMediaType &type)
{
    if (IsFourCCGuid(type.subtype)) {
        const QString text = FourCCText(subtypeCode(type.subtype));
        // The DV names match in any letter case; any other FourCC is shown as its own four
        // characters.
        const QString lower = text.toLower();
        if (lower == u"dvcp")
            return QStringLiteral("DV Type 1");
        if (lower == u"dvsd")
            return QStringLiteral("DV Type 2");
        return text;
    }
    static const std::pair<const TGuid *, const char *> rgb[] = {
        {&MEDIASUBTYPE_RGB24, "RGB24"},  {&MEDIASUBTYPE_RGB32, "RGB32"},
        {&MEDIASUBTYPE_RGB1, "RGB1"},    {&MEDIASUBTYPE_RGB4, "RGB4"},
        {&MEDIASUBTYPE_RGB8, "RGB8"},    {&MEDIASUBTYPE_RGB565, "RGB565"},
        {&MEDIASUBTYPE_RGB555, "RGB555"}};
    for (const auto &[guid, name] : rgb)
        if (type.subtype == *guid)
            return QString::fromLatin1(name);
    // With no FourCC or known RGB subtype, the name comes from the compression code at offset 16
    // inside the bitmap header.
    if (type.formattype == FORMAT_VideoInfo)
        return FourCCText(ReadLE32(type.format, mtlayout::kBitmapInVih + 16));
    if (type.formattype == FORMAT_VideoInfo2)
        return FourCCText(ReadLE32(type.format, mtlayout::kBitmapInVih2 + 16));
    if (type.formattype == FORMAT_MPEGVideo)
        return QStringLiteral("MPEG1");
    // Every format type not matched above is named MPEG2.
    return QStringLiteral("MPEG2");
}

void FinishVideoData(TVideoData &d)
{
    // The checks use 64 bits so the cross products cannot overflow. For example, 1440x1080 is 4x3
    // because 1440*3 = 4320 = 1080*4, and 1920x1080 is 16x9 because 1920*9 = 17280 = 1080*16.
    qint64 x = d.pictAspectX, y = d.pictAspectY;
    // Only both values at zero counts as no aspect. A single zero, as in 5x0, becomes kOther and
    // prints as is.
    if (x > 0 || y > 0) {
        if (x * 3 == y * 4)
            d.aspectCode = aspectcode::k4x3;
        else if (x * 9 == y * 16)
            d.aspectCode = aspectcode::k16x9;
        else
            d.aspectCode = aspectcode::kOther;
    } else {
        d.aspectCode = aspectcode::kNone;
    }
    if (d.aspectCode == aspectcode::kOther) {
        // std::nearbyint rounds halves to even in the default rounding mode.
        while (x > 99 && y > 99) {
            x = qint64(std::nearbyint(double(x) / 10.0));
            y = qint64(std::nearbyint(double(y) / 10.0));
        }
    }
    switch (d.aspectCode) {
    case aspectcode::k4x3:
        d.formatText = d.description + QStringLiteral(" (4x3)");
        break;
    case aspectcode::k16x9:
        d.formatText = d.description + QStringLiteral(" (16x9)");
        break;
    case aspectcode::kOther:
        d.formatText = d.description + QStringLiteral(" (%1x%2)").arg(x).arg(y);
        break;
    default:
        d.formatText = d.description;
    }
    // The frame time is in 100-nanosecond units: 400000 gives 25 fps and 333667 gives about 29.97.
    // A time of zero or less leaves the rate at 0, and the fps suffix is then left off.
    d.framesPerSecond = d.avgTimePerFrame > 0 ? 10000000.0 / double(d.avgTimePerFrame) : 0.0;
    // For example, this gives "720x576 - 25 fps".
    d.resolutionText = QStringLiteral("%1x%2").arg(d.width).arg(d.height);
    if (d.framesPerSecond > 0)
        d.resolutionText +=
            QStringLiteral(" - ") + roundedFps(d.framesPerSecond) + QStringLiteral(" fps");
}

void DescribeVideoType(const TMediaType &type, TVideoData &d)
{
    const qsizetype size = type.format.size();
    const QString code =
        IsFourCCGuid(type.subtype) ? FourCCText(subtypeCode(type.subtype)) : QString();
    // A layout counts only when the block is at least that header's size, so the reads at fixed
    // offsets stay inside it.
    const bool vi = type.formattype == FORMAT_VideoInfo && size >= mtlayout::kVideoInfoHeader;
    const bool vi2 = type.formattype == FORMAT_VideoInfo2 && size >= mtlayout::kVideoInfoHeader2;
    // The DV cases come before the general VideoInfo and VideoInfo2 branches. The VideoInfo case
    // matches only lowercase "dvsd". Both DV cases skip the aspect fields, so DV gets
    // aspectcode::kNone even in the VideoInfo2 layout.
    if (vi && code == u"dvsd")
        readVideoFields(type.format, mtlayout::kBitmapInVih, false, d);
    else if (vi2 && (code.toLower() == u"dvcp" || code.toLower() == u"dvsd")) {
        readVideoFields(type.format, mtlayout::kBitmapInVih2, false, d);
    } else if (type.formattype == FORMAT_MPEG2Video && size >= mtlayout::kMpeg2VideoInfo)
        readVideoFields(type.format, mtlayout::kBitmapInVih2, true, d);
    else if (vi)
        readVideoFields(type.format, mtlayout::kBitmapInVih, false, d);
    else if (vi2)
        readVideoFields(type.format, mtlayout::kBitmapInVih2, true, d);
    else if (type.formattype == FORMAT_MPEGVideo && size >= mtlayout::kMpeg1VideoInfo)
        readVideoFields(type.format, mtlayout::kBitmapInVih, false, d);
    else {
        // An unknown layout or a short block marks the data invalid and leaves every other field
        // of d untouched.
        d.valid = false;
        return;
    }
    d.valid = true;
    // The description must be set before FinishVideoData, which appends the aspect to it to build
    // formatText.
    d.description = VideoTypeDescription(type);
    FinishVideoData(d);
}

namespace {

// A wave format tag number and its display name. The same name may appear under several tags.
struct TWaveTag {
    quint16 tag;
    const char *name;
};

// The wave format tags by number, in ascending order (the lookup is a
// binary search).
constexpr TWaveTag kWaveTags[] = {
    {1, "PCM"},
    {2, "ADPCM"},
    {3, "IEEE_FLOAT"},
    {4, "VSELP"},
    {5, "IBM_CVSD"},
    {6, "ALAW"},
    {7, "MULAW"},
    {8, "DTS"},
    {9, "DRM"},
    {16, "OKI_ADPCM"},
    {17, "DVI_ADPCM"},
    {18, "MEDIASPACE_ADPCM"},
    {19, "SIERRA_ADPCM"},
    {20, "G723_ADPCM"},
    {21, "DIGISTD"},
    {22, "DIGIFIX"},
    {23, "DIALOGIC_OKI_ADPCM"},
    {24, "MEDIAVISION_ADPCM"},
    {25, "HP_CU"},
    {32, "YAMAHA_ADPCM"},
    {33, "SONARC"},
    {34, "DSPGROUP_TRUESPEECH"},
    {35, "ECHOSC1"},
    {36, "AUDIOFILE_AF36"},
    {37, "APTX"},
    {38, "AUDIOFILE_AF10"},
    {39, "PROSODY_1612"},
    {40, "LRC"},
    {48, "DOLBY_AC2"},
    {49, "GSM610"},
    {50, "MSNAUDIO"},
    {51, "ANTEX_ADPCME"},
    {52, "CONTROL_RES_VQLPC"},
    {53, "DIGIREAL"},
    {54, "DIGIADPCM"},
    {55, "CONTROL_RES_CR10"},
    {56, "NMS_VBXADPCM"},
    {57, "CS_IMAADPCM"},
    {58, "ECHOSC3"},
    {59, "ROCKWELL_ADPCM"},
    {60, "ROCKWELL_DIGITALK"},
    {61, "XEBEC"},
    {64, "G721_ADPCM"},
    {65, "G728_CELP"},
    {66, "MSG723"},
    {80, "MPEG Audio"},
    {82, "RT24"},
    {83, "PAC"},
    {85, "MP3"},
    {89, "LUCENT G.723"},
    {96, "CIRRUS"},
    {97, "ESPCM"},
    {98, "VOXWARE"},
    {99, "CANOPUS_ATRAC"},
    {100, "G726_ADPCM"},
    {101, "G722_ADPCM"},
    {102, "DSAT"},
    {103, "DSAT_DISPLAY"},
    {105, "VOXWARE_BYTE_ALIGNED"},
    {112, "VOXWARE_AC8"},
    {113, "VOXWARE_AC10"},
    {114, "VOXWARE_AC16"},
    {115, "VOXWARE_AC20"},
    {116, "VOXWARE_RT24"},
    {117, "VOXWARE_RT29"},
    {118, "VOXWARE_RT29HW"},
    {119, "VOXWARE_VR12"},
    {120, "VOXWARE_VR18"},
    {121, "VOXWARE_TQ40"},
    {128, "SOFTSOUND"},
    {129, "VOXWARE_TQ60"},
    {130, "MSRT24"},
    {131, "G729A"},
    {132, "MVI_MV12"},
    {133, "DF_G726"},
    {134, "DF_GSM610"},
    {136, "ISIAUDIO "},
    {137, "ONLIVE"},
    {145, "SBC24"},
    {146, "DOLBY_AC3_SPDIF"},
    {151, "ZYXEL_ADPCM"},
    {152, "PHILIPS_LPCBB"},
    {153, "PACKED"},
    {255, "AAC"},
    {256, "RHETOREX_ADPCM"},
    {257, "IRAT"},
    {273, "VIVO_G723"},
    {274, "VIVO_SIREN"},
    {291, "DIGITAL_G723"},
    {293, "SANYO_LD_ADPCM"},
    {304, "SIPROLAB_ACEPLNET"},
    {305, "SIPROLAB_ACELP4800"},
    {306, "SIPROLAB_ACELP8V3"},
    {307, "SIPROLAB_G729"},
    {308, "SIPROLAB_G729A"},
    {309, "SIPROLAB_KELVIN"},
    {320, "G726ADPCM"},
    {336, "QUALCOMM_PUREVOICE"},
    {337, "QUALCOMM_HALFRATE"},
    {341, "TUBGSM"},
    {352, "MSAUDIO1"},
    {353, "WMA"},
    {354, "WMA_Pro"},
    {355, "WMA_Lossless"},
    {368, "UNISYS_NAP_ADPCM"},
    {369, "UNISYS_NAP_ULAW"},
    {370, "UNISYS_NAP_ALAW"},
    {371, "UNISYS_NAP_16K"},
    {512, "CREATIVE_ADPCM"},
    {514, "CREATIVE_FASTSPEECH8"},
    {515, "CREATIVE_FASTSPEECH10"},
    {544, "QUARTERDECK"},
    {768, "FM_TOWNS_SND"},
    {1024, "BTV_DIGITAL"},
    {1664, "VME_VMPCM"},
    {4096, "OLIGSM"},
    {4097, "OLIADPCM"},
    {4098, "OLICELP"},
    {4099, "OLISBC"},
    {4100, "OLIOPR"},
    {4352, "LH_CODEC"},
    {4353, "LH_SELP"},
    {4354, "LH_SBC"},
    {4355, "LH_SBC"},
    {4356, "LH_SBC"},
    {5120, "NORRIS"},
    {5121, "ISIAUDIO"},
    {5376, "SOUNDSPACE_MUSICOMPRESS"},
    {6172, "VOXWARE_RT24_Speech"},
    {8132, "NCTSOFT_ALF2CD"},
    {8192, "AC3"},
    {8193, "DTS"},
    {8194, "14_4"},
    {8195, "28_8"},
    {8196, "COOK"},
    {8197, "DNET"},
    {26447, "OGG_VORBIS1"},
    {26448, "OGG_VORBIS2"},
    {26449, "OGG_VORBIS3"},
    {26479, "OGG_VORBIS1+"},
    {26480, "OGG_VORBIS2+"},
    {26481, "OGG_VORBIS3+"},
    {31265, "GSM_AMR"},
    {31266, "GSM_AMR"},
};
// Catches at compile time any entry added out of order, which would break the lower_bound search.
// Equal neighbours pass the check, and the search would then return the first of them.
static_assert(std::is_sorted(std::begin(kWaveTags), std::end(kWaveTags),
                             [](const TWaveTag &a, const TWaveTag &b) { return a.tag < b.tag; }));

} // namespace

// Binary search over the sorted table. For example, 85 gives "MP3", while a tag not listed, such
// as 10, gives an empty string.
QString WaveTagName(quint16 tag)
{
    const auto *end = std::end(kWaveTags);
    const auto *found = std::lower_bound(std::begin(kWaveTags), end, tag,
                                         [](const TWaveTag &t, quint16 n) { return t.tag < n; });
    return found != end && found->tag == tag ? QString::fromLatin1(found->name) : QString();
}

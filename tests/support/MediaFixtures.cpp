/*
 * Builds the media files the tests read, on demand, and caches them in one folder that every test
 * process shares. mediaFixture is the entry point, and it returns a non-empty cached file at once.
 * Otherwise random.avi comes from makeRandom, and the two type-1 DV AVIs are rewritten by
 * writeType1DvAvi from a raw DV fixture that it fetches first. Every other name is turned by
 * ffmpegArgs, and by indexedArgs for indexed names, into an ffmpeg command line. Each build writes
 * a process-private partial file and renames it into place only on success.
 */
#include "MediaFixtures.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace fixtures {

namespace {

// One-second lavfi inputs: a 320x240 test pattern at 25 fps and a 440 Hz tone at 48 kHz. Each
// fixture appends its encoder options after them.
const QStringList kTestSrc320 = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1"};
const QStringList kSine = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};

// Ten seconds of small indexed frames, a key frame every 50: indexed_long.mp4,
// indexed_long.mkv, indexed_long.ts.
QStringList longIndexedArgs(const QString &name)
{
    // Only a video input, so these clips carry no audio. At 25 fps, -g 50 puts a key frame every 2
    // s.
    const QStringList video = {"-f", "lavfi", "-i",
                               IndexedLavfiSource("160x120", kLongIndexedFrames)};
    // A .ts name selects MPEG-2 and forces the mpegts muxer. The .mp4 and .mkv names keep H.264
    // and let ffmpeg pick the container from the output extension.
    const QStringList codec =
        name.endsWith(".ts")
            ? QStringList{"-c:v", "mpeg2video", "-q:v", "2", "-g", "50", "-bf", "2", "-f", "mpegts"}
            : QStringList{"-c:v", "libx264", "-preset",  "veryfast",
                          "-g",   "50",      "-pix_fmt", "yuv420p"};
    return video + codec;
}

QStringList indexedArgs(const QString &name)
{
    // Checked first because indexed_long names match none of the exact names below and would
    // otherwise get the empty list.
    if (name.startsWith(QLatin1String("indexed_long")))
        return longIndexedArgs(name);
    // The MPEG-2 and DV clips use 720x576 frames; every other indexed clip uses 320x240.
    const bool big = name == "indexed.mpg" || name == "indexed.ts" || name == "indexed.dv";
    const QStringList video = {"-f", "lavfi", "-i",
                               IndexedLavfiSource(big ? "720x576" : "320x240", kIndexedFrames)};
    // Two seconds of tone to match 50 frames at 25 fps. The -shortest in the codec lists ends each
    // output with its shorter stream.
    const QStringList audio = {"-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=2"};
    // -g 12 sets the key-frame spacing. This list leaves the audio codec to each caller.
    const QStringList h264 = {"-c:v", "libx264",  "-preset", "veryfast", "-g",
                              "12",   "-pix_fmt", "yuv420p", "-shortest"};
    const QStringList mpeg2 = {"-c:v", "mpeg2video", "-q:v", "2",   "-g",       "12",
                               "-bf",  "2",          "-c:a", "mp2", "-shortest"};
    if (name == "indexed.mp4" || name == "indexed.mov")
        return video + audio + h264 + QStringList{"-c:a", "aac"};
    // ffmpeg writes the display matrix only when it copies the stream, and its
    // rotate tag turns counter-clockwise: 270 is GStreamer's rotate-90.
    if (name == "indexed_cw90.mp4" || name == "indexed_cw270.mp4")
        return QStringList{"-i",
                           mediaFixture("indexed.mp4"),
                           "-c",
                           "copy",
                           "-metadata:s:v:0",
                           name == "indexed_cw90.mp4" ? "rotate=270" : "rotate=90"};
    if (name == "indexed.mkv")
        return video + audio + h264 + QStringList{"-c:a", "libvorbis"};
    if (name == "indexed_aac.mkv") // AAC priming puts the first frame at 21 ms
        return video + audio + h264 + QStringList{"-c:a", "aac"};
    // Realtime mode with -cpu-used 8 keeps VP9 encoding fast. -b:v 0 with -crf 20 lets the quality
    // setting alone drive the rate.
    if (name == "indexed.webm")
        return video + audio + QStringList{"-c:v",      "libvpx-vp9", "-deadline", "realtime",
                                           "-cpu-used", "8",          "-crf",      "20",
                                           "-b:v",      "0",          "-g",        "12",
                                           "-c:a",      "libopus",    "-shortest"};
    if (name == "indexed_mjpeg.avi")
        return video + audio +
               QStringList{"-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le", "-shortest"};
    // -f vob forces the MPEG program-stream muxer for the .mpg output.
    if (name == "indexed.mpg")
        return video + audio + mpeg2 + QStringList{"-f", "vob"};
    if (name == "indexed.ts")
        return video + audio + mpeg2 + QStringList{"-f", "mpegts"};
    if (name == "indexed.wmv")
        return video + audio + QStringList{"-c:v", "wmv2",  "-q:v",      "2",  "-g", "12",
                                           "-c:a", "wmav2", "-shortest", "-f", "asf"};
    if (name == "indexed.dv")
        return video + audio +
               QStringList{"-c:v",  "dvvideo", "-pix_fmt",  "yuv420p",   "-ac", "2", "-ar",
                           "48000", "-c:a",    "pcm_s16le", "-shortest", "-f",  "dv"};
    // An unknown indexed name yields an empty list, which mediaFixture treats as a fixture it
    // cannot make.
    return {};
}

// Maps a fixture name to the ffmpeg arguments that come before the output path. It returns an
// empty list for names it does not build, including random.avi and the type-1 DV AVIs, which
// mediaFixture handles before calling it.
QStringList ffmpegArgs(const QString &name)
{
    if (name.startsWith(QLatin1String("indexed")))
        return indexedArgs(name);
    if (name == "avi_mjpeg_pcm.avi")
        return kTestSrc320 + kSine + QStringList{"-c:v", "mjpeg", "-c:a", "pcm_s16le"};
    if (name == "mp4_h264.mp4")
        return kTestSrc320 + kSine + QStringList{"-c:v",     "libx264", "-preset", "ultrafast",
                                                 "-pix_fmt", "yuv420p", "-c:a",    "aac"};
    if (name == "mkv_h264_ntsc.mkv")
        return QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=1"} +
               kSine + QStringList{"-c:v",     "libx264", "-preset", "ultrafast",
                                   "-pix_fmt", "yuv420p", "-c:a",    "libvorbis"};
    if (name == "mpeg2_ps.mpg")
        return QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1"} + kSine +
               QStringList{"-c:v", "mpeg2video", "-b:v", "2M", "-c:a", "mp2", "-f", "vob"};
    if (name == "mpeg2_ts.ts")
        return QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1"} + kSine +
               QStringList{"-c:v", "mpeg2video", "-b:v", "2M", "-c:a", "mp2", "-f", "mpegts"};
    if (name == "mpeg2_ac3.mpg")
        return QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1"} + kSine +
               QStringList{"-c:v", "mpeg2video", "-b:v", "2M", "-c:a", "ac3", "-f", "vob"};
    if (name == "wmv_asf.wmv")
        return kTestSrc320 + kSine + QStringList{"-c:v", "wmv2", "-c:a", "wmav2", "-f", "asf"};
    // The three -map options keep the streams of all three inputs. Without them ffmpeg would keep
    // only one video stream.
    if (name == "mkv_two_videos.mkv")
        return kTestSrc320 +
               QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1"} +
               kSine + QStringList{"-map",     "0",       "-map",    "1",        "-map",
                                   "2",        "-c:v",    "libx264", "-preset",  "ultrafast",
                                   "-pix_fmt", "yuv420p", "-c:a",    "libvorbis"};
    // No codec options: the .wav output extension picks the WAV muxer and its default PCM codec.
    if (name == "sine.wav")
        return QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
    // Shared by the two DV fixtures: PAL 720x576 at 25 fps, with -ac 2 -ar 48000 turning the mono
    // tone into 48 kHz stereo.
    const QStringList dvInput =
        QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1"} + kSine +
        QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-ac", "2", "-ar", "48000"};
    if (name == "dv_pal.dv")
        return dvInput + QStringList{"-c:a", "pcm_s16le", "-f", "dv"};
    if (name == "dv_type2.avi")
        return dvInput + QStringList{"-c:a", "pcm_s16le", "-f", "avi"};
    return {};
}

// RIFF writing helpers (little-endian).
class TRiff
{
public:
    // Appends to the caller's array by reference, so that array must outlive the writer.
    explicit TRiff(QByteArray &out) : m_out(out) {}
    // Writes the lowest byte first: 0x12345678 becomes 78 56 34 12.
    void u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.append(char(v >> (8 * i)));
    }
    void u16(quint16 v) { m_out.append(char(v)), m_out.append(char(v >> 8)); }
    void tag(const char *t) { m_out.append(t, 4); }
    // Writes the tag, a zero size placeholder and then the optional list type. It returns the
    // placeholder's offset, which close needs.
    int open(const char *t, const char *listType = nullptr)
    {
        tag(t);
        const int at = int(m_out.size());
        u32(0);
        if (listType)
            tag(listType);
        return at;
    }
    // Patches the placeholder with the count of bytes that follow it, then pads the array to an
    // even length. Example: a chunk opened at array size 100 has its size field at 104; after 56
    // payload bytes the array holds 164, and the size becomes 164 - 104 - 4 = 56. Close chunks
    // innermost first, since a parent's size includes its children and their pad bytes.
    void close(int at)
    {
        const quint32 size = quint32(m_out.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            m_out[at + i] = char(size >> (8 * i));
        if (m_out.size() % 2)
            m_out.append('\0');
    }

private:
    QByteArray &m_out;
};

// Writes 256 KiB from a fixed seed, so every build of random.avi holds the same bytes. QSaveFile
// leaves nothing at path unless commit succeeds.
bool makeRandom(const QString &path)
{
    QRandomGenerator generator(20261210);
    QByteArray bytes(256 * 1024, '\0');
    for (char &c : bytes)
        c = char(generator.generate() & 0xFF);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Frames that show their own index (see FrameIndex.h): 12 columns of bits,
// most significant first, over the top half; their complement over the next
// quarter; the bottom quarter white on the left, black on the right.
QString IndexedLavfiSource(const QString &size, int frames)
{
    // Column floor(X*12/W) shows bit 11 minus that column, so the left twelfth shows bit 11 and
    // the right twelfth bit 0. Example: frame N = 5 is 000000000101 in binary, so only the tenth
    // and twelfth columns read 1.
    const QString bit = QStringLiteral("mod(floor(N/pow(2,11-floor(X*12/W))),2)");
    // A set bit gives luma 235 in the top half and 16 in the next quarter; a clear bit gives the
    // reverse. 16 and 235 are the ends of the limited video range.
    const QString lum = QStringLiteral("if(lt(Y,H/2),16+219*%1,if(lt(Y,3*H/4),235-219*%1,"
                                       "if(lt(X,W/2),235,16)))")
                            .arg(bit);
    // The duration is frames / 25 seconds to match the fixed rate: 50 frames give 2 and 250 give
    // 10. Chroma 128 keeps every frame gray.
    return QStringLiteral("color=c=gray:size=%1:rate=25:duration=%2,format=yuv420p,"
                          "geq=lum='%3':cb=128:cr=128")
        .arg(size)
        .arg(frames / 25.0)
        .arg(lum);
}

// Reads the whole raw DV file and cuts it into whole frames of the size its header implies. It
// wraps them in a RIFF AVI with one interleaved stream and an idx1 index, dropping any trailing
// partial frame.
bool writeType1DvAvi(const QString &rawDv, const QString &avi)
{
    QFile in(rawDv);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dv = in.readAll();
    // Bit 7 of byte 3 of the header block: 0 for 525/60, 1 for 625/50.
    const bool pal = dv.size() > 3 && (quint8(dv[3]) & 0x80);
    const int frameSize = pal ? 144000 : 120000;
    const int frames = int(dv.size() / frameSize);
    if (frames == 0)
        return false;
    // The frame rate as rate / scale: 25/1 for PAL, 30000/1001 for NTSC.
    const quint32 rate = pal ? 25 : 30000, scale = pal ? 1 : 1001;

    QByteArray out;
    TRiff r(out);
    const int riff = r.open("RIFF", "AVI ");
    const int hdrl = r.open("LIST", "hdrl");
    const int avih = r.open("avih");
    // Microseconds per frame and bytes per second come from rate and scale. For PAL these are
    // 1000000 * 1 / 25 = 40000 and 144000 * 25 / 1 = 3600000.
    r.u32(1000000 * scale / rate), r.u32(frameSize * rate / scale), r.u32(0), r.u32(0x10);
    r.u32(frames), r.u32(0), r.u32(1), r.u32(frameSize);
    r.u32(720), r.u32(pal ? 576 : 480), r.u32(0), r.u32(0), r.u32(0), r.u32(0);
    r.close(avih);
    const int strl = r.open("LIST", "strl");
    const int strh = r.open("strh");
    // The stream header names the iavs type with the dvsd handler. Its scale and rate fields below
    // repeat the rate of the main header.
    r.tag("iavs"), r.tag("dvsd"), r.u32(0), r.u16(0), r.u16(0), r.u32(0);
    r.u32(scale), r.u32(rate), r.u32(0), r.u32(frames), r.u32(frameSize), r.u32(0xFFFFFFFF),
        r.u32(0);
    r.u16(0), r.u16(0), r.u16(720), r.u16(pal ? 576 : 480);
    r.close(strh);
    const int strf = r.open("strf");
    // DVINFO: the AAUX and VAUX source and control packs of the first frame
    // (payload bytes of packs 0x50, 0x51, 0x60, 0x61), reserved words zero.
    const auto pack = [&](int offset) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(dv[offset + 1 + i])) << (8 * i);
        return v;
    };
    // Audio block 0 of sequence 0 holds AAUX packs at offset 3 of each DIF block;
    // the first frame's first audio DIF block is at 6 * 80.
    r.u32(pack(6 * 80 + 3)), r.u32(pack(6 * 80 + 3)), r.u32(0), r.u32(0);
    r.u32(pack(3 * 80 + 3)), r.u32(pack(3 * 80 + 3)), r.u32(0), r.u32(0);
    r.close(strf);
    r.close(strl);
    r.close(hdrl);
    const int movi = r.open("LIST", "movi");
    QList<int> offsets;
    for (int i = 0; i < frames; ++i) {
        // Each offset counts from the movi list-type tag. The first chunk starts right after that
        // tag, so its offset is 4.
        offsets.append(int(out.size()) - movi - 4);
        const int chunk = r.open("00dc");
        out.append(dv.mid(i * frameSize, frameSize));
        r.close(chunk);
    }
    r.close(movi);
    const int idx1 = r.open("idx1");
    // One index entry per frame, in the order the frames were written, each giving the chunk's
    // offset and the frame size.
    for (int i = 0; i < frames; ++i)
        r.tag("00dc"), r.u32(0x10), r.u32(offsets[i]), r.u32(frameSize);
    r.close(idx1);
    r.close(riff);

    QSaveFile file(avi);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
}

// Creates the folder on every call if it is missing, and returns it as an absolute path with the
// '..' step resolved.
QString mediaFixtureDir()
{
    const QString dir = testsupport::buildBinDir() + QStringLiteral("/../test-fixtures");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Each name here needs a branch in mediaFixture or ffmpegArgs; otherwise mediaFixture returns an
// empty path for it.
QStringList mediaFixtureNames()
{
    return {"avi_mjpeg_pcm.avi", "mp4_h264.mp4", "mkv_h264_ntsc.mkv", "mpeg2_ps.mpg",
            "mpeg2_ts.ts",       "wmv_asf.wmv",  "sine.wav",          "dv_pal.dv",
            "dv_type2.avi",      "dv_type1.avi", "random.avi",        "mkv_two_videos.mkv",
            "mpeg2_ac3.mpg"};
}

QStringList indexedFixtureNames()
{
    return {"indexed.mp4",       "indexed.mov",          "indexed.mkv", "indexed_aac.mkv",
            "indexed_mjpeg.avi", "indexed.mpg",          "indexed.ts",  "indexed.wmv",
            "indexed.dv",        "indexed_dv_type1.avi", "indexed.webm"};
}

QString mediaFixture(const QString &name)
{
    // Any non-empty file already at the path counts as built, even one left by an earlier run. A
    // zero-size file is rebuilt.
    const QString path = mediaFixtureDir() + u'/' + name;
    if (QFileInfo(path).size() > 0)
        return path;
    // Build under a private name and rename, so a parallel test never reads a
    // half-written file.
    const QString partial =
        path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    bool made = false;
    if (name == "random.avi") {
        made = makeRandom(partial);
    } else if (name == "dv_type1.avi" || name == "indexed_dv_type1.avi") {
        // Fetches or builds the raw DV fixture first through a recursive call. An empty path stops
        // here without running the writer.
        const QString raw = mediaFixture(name == "dv_type1.avi" ? "dv_pal.dv" : "indexed.dv");
        made = !raw.isEmpty() && writeType1DvAvi(raw, partial);
    } else {
        const QStringList args = ffmpegArgs(name);
        if (args.isEmpty())
            return {};
        // ffmpeg chooses the container from the output extension. So it writes to the partial name
        // with the real extension added, and the result is renamed back to the partial name.
        const QString ext = QFileInfo(name).suffix();
        const QString target = partial + u'.' + ext;
        // -nostdin keeps ffmpeg off standard input, and -y lets it overwrite a leftover file of
        // the same name. A nonzero exit status or a failed rename counts as failure.
        made =
            testsupport::runProgram("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} +
                                                  args + QStringList{target}) == 0 &&
            QFile::rename(target, partial);
    }
    // On failure the partial file is removed and an empty path returned, so the next call tries
    // again.
    if (!made) {
        QFile::remove(partial);
        return {};
    }
    // QFile::rename does not replace an existing file, so any earlier file at path is removed
    // first.
    QFile::remove(path);
    QFile::rename(partial, path);
    // The result depends on what sits at path afterwards, not on the rename's own return value.
    return QFileInfo(path).size() > 0 ? path : QString();
}

} // namespace fixtures

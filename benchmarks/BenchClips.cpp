/*
 * Builds and caches the benchmark clips with ffmpeg, times work and child processes, and runs the
 * whole-process comparison. IndexedH264Clip encodes into a partial file and renames it only on
 * success, so a later run reuses only a finished clip. RunTimed wraps one runProgram call with
 * wall time and the change in RUSAGE_CHILDREN processor time. Each TRow helper runs kadrex or
 * ffmpeg into a fresh temporary folder, then checkImages reads the JPEGs back and counts those
 * that show their target frame. CompareWithFfmpeg runs every row, prints the table and ratios, and
 * returns whether every checked row got its frames and image counts right.
 */
#include "BenchClips.h"

#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace benchclips {

QString IndexedH264Clip(const QString &baseName, int frames, int keyInterval,
                        const QString &container, bool bFrames)
{
    // Every benchmark run shares this folder. The file name depends only on baseName and
    // container, so a clip already there is reused whatever frames, keyInterval or bFrames are
    // asked for.
    const QString dir = QDir::tempPath() + QStringLiteral("/kadrex-bench");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + baseName + QLatin1Char('.') + container;
    // A non-empty file counts as finished, because only the rename below puts a file at this path.
    if (QFileInfo(path).size() > 0)
        return path;
    // The partial name keeps the container as its last extension (for example x.mp4.part.mp4), so
    // ffmpeg still picks the muxer from the output name.
    const QString partial = path + QStringLiteral(".part.") + container;
    const QString key = QString::number(keyInterval);
    // The pattern is drawn at 192x108 and scaled ten times with nearest-neighbour, so its blocks
    // stay sharp at 1920x1080. Setting -g and -keyint_min to the same value, with sc_threshold 0,
    // puts key frames exactly every keyInterval frames and adds no scene-cut keys.
    QStringList arguments{"-nostdin",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          fixtures::IndexedLavfiSource(QStringLiteral("192x108"), frames) +
                              QStringLiteral(",scale=1920:1080:flags=neighbor"),
                          "-c:v",
                          "libx264",
                          "-preset",
                          "veryfast",
                          "-g",
                          key,
                          "-keyint_min",
                          key,
                          "-sc_threshold",
                          "0",
                          "-pix_fmt",
                          "yuv420p"};
    // b-adapt=0 keeps x264 from choosing its own B-frame count, so every group of P-frames has the
    // three B-frames asked for.
    if (bFrames)
        arguments << "-bf"
                  << "3"
                  << "-x264-params"
                  << "b-adapt=0";
    const int code = testsupport::runProgram("ffmpeg", arguments << partial, nullptr, 900000);
    // A failed encode or a failed rename both return an empty string, which callers report as
    // ffmpeg failing.
    return code == 0 && QFile::rename(partial, path) ? path : QString();
}

double Timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    // Nanoseconds divided by 1e6 give milliseconds with a fraction: 1,234,567 ns becomes 1.234567
    // ms.
    return clock.nsecsElapsed() / 1e6;
}

QString SixtySecondClip()
{
    return IndexedH264Clip(QStringLiteral("iv1080p25_60s_gop250_b3"), kSixtyFrames, 250,
                           QStringLiteral("mp4"), true);
}

// a-th target is a*delay*25. Any target at or past the last frame is clamped to 1498. With delay
// 1, a=60 gives 1500, clamped to 1498, so a run has 61 images. With delay 10, a=6 gives 1500, so a
// run has 7 images.
int IntervalFrame(int a, int delaySeconds)
{
    const int frame = a * delaySeconds * 25;
    return frame >= kSixtyFrames - 1 ? kSixtyFrames - 2 : frame;
}

double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // Seconds times 1e3 plus microseconds over 1e3: 2 s and 500000 µs give 2500 ms.
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TProcessRun RunTimed(const QString &program, const QStringList &arguments)
{
    // The children's processor time grows when a child is waited for.
    TProcessRun run;
    // The difference covers only this child, as long as no other child is waited for between the
    // two readings.
    const double cpuBefore = CpuMs(RUSAGE_CHILDREN);
    run.ms =
        Timed([&] { run.code = testsupport::runProgram(program, arguments, nullptr, 600000); });
    run.cpuMs = CpuMs(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

namespace {

constexpr int kFps = 25;
// Eight typed positions, none on a key frame, spread over the clip.
constexpr int kTypedFrames[] = {37, 212, 388, 563, 741, 917, 1093, 1271};

struct TRow {
    const char *what;
    TProcessRun run;
    // Both start at -1 so that print leaves out the image columns for rows that are never checked,
    // such as the decode-only and /quit rows.
    int images = -1, right = -1;
};

// The JPEGs of a folder in name order, each checked by `wanted` (-1: any
// readable frame number will do).
void checkImages(const QString &folder, TRow &row, const std::function<int(int)> &wanted)
{
    const QDir dir(folder);
    // Sorting by name pairs the a-th file with the a-th target. ffmpegSeeks' names 0.jpg to 7.jpg
    // and ffmpeg's out%03d.jpg both sort in the order they were written.
    const QStringList images = dir.entryList({"*.jpg"}, QDir::Files, QDir::Name);
    row.images = int(images.size());
    row.right = 0;
    for (int a = 0; a < images.size(); ++a) {
        const int shown = fixtures::frameIndexOf(QImage(dir.filePath(images[a])));
        // The comparison adds 0 or 1. A wanted value below 0 accepts any frame number of 0 or
        // more.
        row.right += wanted(a) < 0 ? shown >= 0 : shown == wanted(a);
    }
}

// kadrex as a user runs it, its settings in a fresh folder; KADREX_BENCH_BIN
// names another build of it (an older one, to compare in one run).
TProcessRun runKadrex(const QStringList &arguments)
{
    // Each call gets a new empty settings folder, so no settings saved by one row reach the next.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return RunTimed(
        qEnvironmentVariable("KADREX_BENCH_BIN", testsupport::buildBinDir() + "/kadrex"),
        arguments);
}

TRow kadrexIntervallo(const char *what, const QString &clip, int delaySeconds)
{
    QTemporaryDir out;
    TRow row{what, runKadrex({"/o=" + clip, "/savfold=" + out.path(), "/addi=1", "/iex=1",
                              "/ci=false", "/idelai=" + QString::number(delaySeconds), "/iunit=1",
                              "/inter", "/quit"})};
    // The a-th saved image must show IntervalFrame(a, delaySeconds).
    checkImages(out.path(), row, [&](int a) { return IntervalFrame(a, delaySeconds); });
    return row;
}

QString positionText(int frame)
{
    // Minutes are fixed at 00, so this covers frames below 60 s. For example, frame 563 gives 22 s
    // and frame 13, written "0:00:22:13".
    return QStringLiteral("0:00:%1:%2")
        .arg(frame / kFps, 2, 10, QLatin1Char('0'))
        .arg(frame % kFps, 2, 10, QLatin1Char('0'));
}

TRow kadrexTypedGrabs(const QString &clip)
{
    QTemporaryDir out;
    QStringList arguments{"/o=" + clip, "/savfold=" + out.path(), "/addi=1", "/iex=1", "/ci=false",
                          "+prec"};
    for (int frame : kTypedFrames)
        arguments << "/pos=" + positionText(frame) << "/g";
    arguments << "/quit";
    TRow row{"kadrex: 8 typed positions grabbed", runKadrex(arguments)};
    checkImages(out.path(), row, [](int a) { return kTypedFrames[a]; });
    return row;
}

TRow ffmpegSeeks(const QString &clip)
{
    QTemporaryDir out;
    TRow row{"ffmpeg -ss T -i clip -frames:v 1, 8 runs", {}};
    int n = 0;
    for (int frame : kTypedFrames) {
        const TProcessRun run =
            RunTimed("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-ss",
                                QString::number(frame / double(kFps), 'f', 3), "-i", clip,
                                "-frames:v", "1", out.filePath(QStringLiteral("%1.jpg").arg(n++))});
        // Wall and processor times add up over the eight processes. The exit code kept is the
        // largest seen, starting from the -1 of the empty run.
        row.run.ms += run.ms;
        row.run.cpuMs += run.cpuMs;
        row.run.code = qMax(row.run.code, run.code);
    }
    checkImages(out.path(), row, [](int a) { return kTypedFrames[a]; });
    return row;
}

TRow ffmpegFps(const QString &clip)
{
    QTemporaryDir out;
    TRow row{"ffmpeg -i clip -vf fps=1 out%03d.jpg",
             RunTimed("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", clip, "-vf", "fps=1",
                                 out.filePath("out%03d.jpg")})};
    // fps=1 takes the frame nearest each second's middle: any readable number.
    checkImages(out.path(), row, [](int) { return -1; });
    return row;
}

void print(const TRow &row)
{
    std::printf("%-44s %8.0f %8.0f", row.what, row.run.ms, row.run.cpuMs);
    if (row.images >= 0)
        std::printf(" %7d %7d", row.images, row.right);
    if (row.run.code != 0)
        std::printf("  (exit %d)", row.run.code);
    std::printf("\n");
}

void ratio(const char *what, const TRow &a, const TRow &b, const char *goal)
{
    // Each ratio is a over b, so below 1.00x means the first row took less time.
    std::printf("%-52s %5.2fx wall %5.2fx cpu  (goal %s)\n", what, a.run.ms / b.run.ms,
                a.run.cpuMs / b.run.cpuMs, goal);
}

} // namespace

bool CompareWithFfmpeg(const QString &clip)
{
    const TRow fps = ffmpegFps(clip);
    const TRow ffDecode{"ffmpeg -i clip -an -f null - (decode only)",
                        RunTimed("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", clip, "-an",
                                            "-f", "null", "-"})};
    const TRow gstDecode{"gst-launch decodebin ! fakesink (decode only)",
                         RunTimed("gst-launch-1.0", {"-q", "filesrc", "location=" + clip, "!",
                                                     "decodebin", "!", "fakesink"})};
    const TRow perSecond = kadrexIntervallo("kadrex: intervalometer 1 image/s", clip, 1);
    const TRow perTen = kadrexIntervallo("kadrex: intervalometer 1 image/10 s", clip, 10);
    const TRow seeks = ffmpegSeeks(clip);
    const TRow typed = kadrexTypedGrabs(clip);
    // This row gives the cost of starting and closing kadrex alone, to set against the kadrex rows
    // above.
    const TRow quit{"kadrex /quit (start and close only)", runKadrex({"/quit"})};

    std::printf("60 s clip: 1920x1080 25 fps H.264, %d frames, a key frame every 250\n",
                kSixtyFrames);
    std::printf("%-44s %8s %8s %7s %7s\n", "whole process", "wall ms", "cpu ms", "images", "right");
    for (const TRow *row :
         {&fps, &ffDecode, &gstDecode, &perSecond, &perTen, &seeks, &typed, &quit})
        print(*row);
    ratio("kadrex 1 image/s / ffmpeg fps=1", perSecond, fps, "<= 0.8x");
    ratio("kadrex 1 image/s / ffmpeg decode only", perSecond, ffDecode, "<= 1.0x");
    ratio("kadrex 1 image/s / GStreamer decode only", perSecond, gstDecode, "-");
    ratio("kadrex 8 typed grabs / 8 ffmpeg -ss runs", typed, seeks, "<= 0.6x");
    bool right = true;
    // Decode-only and /quit rows are left out because they write no images.
    for (const TRow *row : {&fps, &perSecond, &perTen, &seeks, &typed})
        right = right && row->images > 0 && row->right == row->images;
    // 61 and 7 are the image counts that IntervalFrame gives for 1 and 10 seconds on 1500 frames.
    // 8 is the number of typed positions.
    right = right && perSecond.images == 61 && perTen.images == 7 && typed.images == 8;
    std::printf("image check: %s\n",
                right ? "every image the frame at its target" : "WRONG FRAMES");
    return right;
}

} // namespace benchclips

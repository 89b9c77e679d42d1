// First the whole processes on the 60 s 1080p clip, every image checked
// (benchclips::CompareWithFfmpeg: eight typed positions grabbed by one kadrex
// process beside eight `ffmpeg -ss` runs, the intervalometer beside ffmpeg's
// fps filter and the decode-only runs). Then, in process, seeks and steps on
// a 30 s 1080p 25 fps H.264 clip with a key frame every 250 frames, beside
// ffmpeg pulling the same frames (`ffmpeg -ss T -i clip -frames:v 1
// out.bmp`, process start included, as a user would run it). Every landing
// frame is checked by its picture: the clip's frames show their own number.
// Prints median and worst times and the landing check.
//
//   bench_navigation [--targets N] [--seed S] [--container mp4|mkv]

#include "BenchClips.h"
#include "FrameIndex.h"
#include "TestSupport.h"
#include "navigation/uNavSteps.h"

#include "../tests/navigation/NavRig.h"

#include "actions/uScriptAction.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFrames = 750; // 30 s: three key-frame intervals
constexpr int kKeyInterval = 250;
constexpr qint64 kFrame = 400'000;

// Collects one time per operation and counts how many landed on the expected frame.
struct TFigures {
    explicit TFigures(const char *n) : name(n) {}
    const char *name;
    std::vector<double> ms;
    int landed = 0, checked = 0;
    // Times the work, then checks the frame it landed on.
    void run(const std::function<void()> &work, const std::function<bool()> &landedRight)
    {
        const double t = benchclips::Timed(work);
        add(t, landedRight());
    }
    void add(double t, bool ok)
    {
        ms.push_back(t);
        ++checked;
        landed += ok;
    }
    // Works on a copy, so ms keeps run order. For an even count this takes the upper middle: with
    // 4 times it returns index 2, the third smallest.
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void print(const TFigures &f)
{
    std::printf("%-44s %4zu %10.1f %10.1f   %d/%d\n", f.name, f.ms.size(), f.median(), f.worst(),
                f.landed, f.checked);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    gst_init(&argc, &argv);
    int targets = 12;
    quint32 seed = 20261210;
    QString container = QStringLiteral("mp4");
    const QStringList args = app.arguments();
    // The test i + 1 < size ignores a flag given last with no value. Values that do not parse
    // become 0, so "--targets x" measures no targets.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--targets")
            targets = args[i + 1].toInt();
        if (args[i] == "--seed")
            seed = args[i + 1].toUInt();
        if (args[i] == "--container")
            container = args[i + 1];
    }
    // The container is part of the file name, so mp4 and mkv clips are cached separately.
    const QString clip = benchclips::IndexedH264Clip(QStringLiteral("nav1080p25_gop250"), kFrames,
                                                     kKeyInterval, container);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench_navigation: cannot make the 1080p clip (ffmpeg)\n");
        return 1;
    }
    const QString sixty = benchclips::SixtySecondClip();
    // When the 60 s clip cannot be made, the comparison counts as failed rather than skipped.
    const bool processesRight = !sixty.isEmpty() && benchclips::CompareWithFfmpeg(sixty);
    std::printf("\nin process, on a 30 s clip:\n");
    QRandomGenerator random(seed);
    std::vector<int> frames;
    // bounded(1, 720) gives 1 to 719, since the upper bound is excluded. That keeps k-1 at 0 or
    // more for the backward step and k+3 inside the 750 frames for the forward steps.
    for (int i = 0; i < targets; ++i)
        frames.push_back(int(random.bounded(1, kFrames - 30)));

    // ffmpeg, one process per image.
    TFigures ffmpeg{"ffmpeg -ss T -i clip -frames:v 1 out.bmp"};
    QTemporaryDir out;
    for (int k : frames) {
        const QString bmp = out.filePath(QStringLiteral("f%1.bmp").arg(k));
        // The timing includes starting the ffmpeg process. k*0.04 is k/25 seconds: frame 100
        // becomes "4.000".
        const double ms = benchclips::Timed([&] {
            testsupport::runProgram("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-ss",
                                               QString::number(k * 0.04, 'f', 3), "-i", clip,
                                               "-frames:v", "1", bmp});
        });
        ffmpeg.add(ms, fixtures::frameIndexOf(QImage(bmp)) == k);
    }

    TNavRig rig;
    // The result of open is not checked. The frame-duration test below decides whether the clip is
    // usable.
    const double openMs = benchclips::Timed([&] { rig.open(clip); });
    if (rig.nav.FrameDuration() != kFrame) {
        std::fprintf(stderr, "bench_navigation: the clip does not open\n");
        return 1;
    }
    // Precise seeking is switched on before any timing, so each seek must land on the exact frame.
    rig.nav.caSeekPrecision->SetChecked(true);
    const bool verbose = qEnvironmentVariableIsSet("KADREX_BENCH_VERBOSE");
    const auto shows = [&rig, verbose](int k) {
        if (verbose)
            std::fprintf(stderr, "want %d shown %d position %lld\n", k, rig.shownIndex(),
                         static_cast<long long>(rig.nav.CurrentPosition() / kFrame));
        // A landing counts only when both the picture and the reported position match frame k.
        return rig.shownIndex() == k && rig.nav.CurrentPosition() == k * kFrame;
    };

    TFigures seek{"precise seek to a random frame"};
    TFigures forward{"one frame forward (step event)"};
    TFigures backCached{"one frame back, inside the cache"};
    TFigures backMiss{"one frame back, outside the cache (seek)"};
    TFigures acrossKey{"one frame back across a key frame (cached)"};
    TFigures acrossKeyMiss{"one frame back across a key frame (seek)"};
    for (int k : frames) {
        seek.run([&] { rig.nav.SeekPrecise(k * kFrame); }, [&] { return shows(k); });
        // Three steps from k reach k+1, k+2 and k+3. The three steps back then revisit frames just
        // decoded, so they should come from the cache.
        for (int s = 1; s <= 3; ++s)
            forward.run([&] { rig.nav.StepForward(kFrame); }, [&] { return shows(k + s); });
        for (int s = 2; s >= 0; --s)
            backCached.run([&] { rig.nav.StepBackward(kFrame); }, [&] { return shows(k + s); });
        // Clearing the cache makes the step to k-1 go through a seek. k is never 0 here, because
        // targets start at 1.
        rig.nav.FrameCache().Clear();
        if (k > 0)
            backMiss.run([&] { rig.nav.StepBackward(kFrame); }, [&] { return shows(k - 1); });
    }
    // This runs twice, at frames 250 and 500. Stepping back from a key frame lands in the previous
    // group of frames. The first step can use what the seek left in the cache; the second clears
    // the cache first.
    for (int key = kKeyInterval; key < kFrames; key += kKeyInterval) {
        rig.nav.SeekPrecise(key * kFrame);
        acrossKey.run([&] { rig.nav.StepBackward(kFrame); }, [&] { return shows(key - 1); });
        rig.nav.SeekPrecise(key * kFrame);
        rig.nav.FrameCache().Clear();
        acrossKeyMiss.run([&] { rig.nav.StepBackward(kFrame); }, [&] { return shows(key - 1); });
    }

    std::printf(
        "clip: 1920x1080 25 fps H.264, %d frames, a key frame every %d; opened in %.0f ms\n",
        kFrames, kKeyInterval, openMs);
    std::printf("frame cache: %lld MiB budget\n",
                static_cast<long long>(rig.nav.FrameCache().Budget() >> 20));
    std::printf("%-44s %4s %10s %10s   %s\n", "operation", "n", "median ms", "worst ms",
                "landing frame right");
    for (const TFigures *f :
         {&ffmpeg, &seek, &forward, &backCached, &backMiss, &acrossKey, &acrossKeyMiss})
        print(*f);
    // The ratio prints as 0 when there are no ffmpeg times.
    const double ratio = ffmpeg.median() > 0 ? seek.median() / ffmpeg.median() : 0;
    std::printf("precise seek median / ffmpeg per image: %.2fx (goal <= 0.6x)\n", ratio);
    std::printf("one frame forward median: %.1f ms (goal <= 10 ms)\n", forward.median());
    // All four kinds of backward step are pooled, and the upper middle of the sorted times is
    // reported, as in median.
    std::vector<double> back = backCached.ms;
    back.insert(back.end(), backMiss.ms.begin(), backMiss.ms.end());
    back.insert(back.end(), acrossKey.ms.begin(), acrossKey.ms.end());
    back.insert(back.end(), acrossKeyMiss.ms.begin(), acrossKeyMiss.ms.end());
    std::sort(back.begin(), back.end());
    std::printf("one frame back median, all kinds: %.1f ms (goal <= 50 ms)\n",
                back.empty() ? 0 : back[back.size() / 2]);
    const bool allLanded =
        ffmpeg.landed == ffmpeg.checked && seek.landed == seek.checked &&
        forward.landed == forward.checked && backCached.landed == backCached.checked &&
        backMiss.landed == backMiss.checked && acrossKey.landed == acrossKey.checked &&
        acrossKeyMiss.landed == acrossKeyMiss.checked;
    std::printf("landing check: %s\n", allLanded ? "every frame right" : "WRONG FRAMES");
    // The exit code is 0 only when every in-process landing and the whole-process check were
    // right.
    return allLanded && processesRight ? 0 : 1;
}

// The intervalometer on a 60 s 1080p 25 fps H.264 clip with a key frame every
// 250 frames: 1 image a second and 1 every 10 s. First the whole processes
// side by side (benchclips::CompareWithFfmpeg: `kadrex /o=clip /savfold=DIR
// /addi=1 /iex=1 /ci=false /idelai=N /iunit=1 /inter /quit` beside ffmpeg's
// fps filter, ffmpeg's and GStreamer's decode-only runs, eight typed grabs
// beside eight `ffmpeg -ss` runs), every JPEG read back and checked by its
// picture; then the run alone in process, with a grab that only looks at
// the frame (no save). Wall times on a shared machine are noisy: compare the
// rows of one run, and the processor times.
//
//   bench_intervallo

#include "BenchClips.h"
#include "FrameIndex.h"

#include "../tests/navigation/NavRig.h"

#include "capture/uIntervallo.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>

namespace {

struct TRunFigures {
    double ms = 0, cpuMs = 0;
    int images = 0, right = 0, forwards = 0, seeks = 0;
};

TRunFigures runIntervallo(const QString &clip, int delaySeconds)
{
    TNavRig rig;
    TRunFigures f;
    if (!rig.open(clip))
        return f;
    TIntervallo run{rig.nav};
    run.ProcessEvents = [] { QCoreApplication::processEvents(); };
    int a = 0;
    run.Grab = [&] {
        f.right += rig.shownIndex() == benchclips::IntervalFrame(a, delaySeconds);
        ++f.images, ++a;
        return TSaveResult{TSaveStatus::Saved, {}, {}, false};
    };
    run.Recompute(delaySeconds, intervallo::kSeconds);
    const double cpuBefore = benchclips::CpuMs(RUSAGE_SELF);
    f.ms = benchclips::Timed([&] { run.Run(); });
    f.cpuMs = benchclips::CpuMs(RUSAGE_SELF) - cpuBefore;
    f.forwards = run.Forwards();
    f.seeks = run.Seeks();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    gst_init(&argc, &argv);
    const QString clip = benchclips::SixtySecondClip();
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench_intervallo: cannot make the clip (ffmpeg)\n");
        return 1;
    }
    const bool processesRight = benchclips::CompareWithFfmpeg(clip);
    const TRunFigures runPerSecond = runIntervallo(clip, 1);
    const TRunFigures runPerTen = runIntervallo(clip, 10);

    std::printf("\n%-40s %8s %8s %7s %7s %s\n", "in process (the run alone)", "wall ms", "cpu ms",
                "images", "right", "fwd/seek");
    const auto inProcess = [](const char *what, const TRunFigures &f) {
        std::printf("%-40s %8.0f %8.0f %7d %7d %d/%d\n", what, f.ms, f.cpuMs, f.images, f.right,
                    f.forwards, f.seeks);
    };
    inProcess("run 1 image/s (no save)", runPerSecond);
    inProcess("run 1 image/10 s (no save)", runPerTen);
    bool right = processesRight;
    for (const TRunFigures *f : {&runPerSecond, &runPerTen})
        right = right && f->images > 0 && f->right == f->images;
    std::printf("image check, all rows: %s\n",
                right ? "every image the frame at its target" : "WRONG FRAMES");
    return right ? 0 : 1;
}

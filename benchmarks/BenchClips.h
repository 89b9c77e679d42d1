#pragma once
// What the benchmarks share: 1080p H.264 clips whose frames show their own
// number (the pattern of the indexed test clips, drawn small and scaled up),
// made once with ffmpeg and kept in the temporary folder, a stopwatch, and
// the whole-process comparison on the 60 s clip that bench_intervallo and
// bench_navigation both print.

#include <QString>
#include <QStringList>

#include <functional>

namespace benchclips {

// A 1080p 25 fps H.264 clip of `frames` frames with a key frame every
// `keyInterval` frames, in `container`; the path, or empty when ffmpeg failed.
// On this picture x264 chooses no B-frames of its own: bFrames asks for
// three between the P-frames, as cameras write them (the middle one a
// reference, the other two not).
QString IndexedH264Clip(const QString &baseName, int frames, int keyInterval,
                        const QString &container, bool bFrames = false);

// The 60 s clip of the comparison: 1500 frames, a key frame every 250,
// B-frames, MP4.
constexpr int kSixtyFrames = 1500;
QString SixtySecondClip();
// The frame the a-th image of an intervalometer run every delaySeconds on it
// shows: the last target is the end, the frame before the last one.
int IntervalFrame(int a, int delaySeconds);

// Milliseconds the work took.
double Timed(const std::function<void()> &work);

// Processor time so far (user and system, all threads) of this process
// (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN), in ms.
double CpuMs(int who);

// One program run to its end: wall and processor time (user and system, of
// the process and its threads), in milliseconds.
struct TProcessRun {
    double ms = 0, cpuMs = 0;
    int code = -1;
};
TProcessRun RunTimed(const QString &program, const QStringList &arguments);

// Times, on the 60 s clip, whole processes side by side: kadrex's
// intervalometer (1 image a second and 1 every 10 s) beside ffmpeg's fps
// filter, ffmpeg's and GStreamer's decode-only runs, and eight typed
// positions grabbed by one kadrex process beside eight `ffmpeg -ss` runs.
// Every image is read back and checked by its picture. Prints the table and
// the ratios; false when an image shows the wrong frame.
bool CompareWithFfmpeg(const QString &clip);

} // namespace benchclips

#pragma once
// The key frames a stream has shown its decoder, in stream time (100 ns):
// where a seek would start decoding. Two key frames that reached the decoder
// one after the other, with no flush or new segment between, are neighbours:
// nothing lies between them. Where the next key frame is not known, the
// shortest gap between key frames known stands for it: most files put a key
// frame at a steady interval, and a shorter guess only means a seek where
// decoding on might have done.

#include <QMutex>
#include <QtGlobal>

#include <map>

class TKeyFrameIndex
{
public:
    // Enough for hours of a stream of key frames only; past it the index
    // stops growing and only guesses worse.
    static constexpr int kMaxKeyFrames = 1 << 16;

    // A key frame reaches the decoder (streaming thread).
    void Note(qint64 streamTime);
    // A flush or a new segment: the next key frame is nobody's neighbour.
    void Break();
    void Clear();

    // Whether a seek to seekPoint would start decoding at a key frame at or
    // before head, as far as the index knows or guesses: decoding on from
    // head then reaches any later frame for less.
    bool SeekStartsAtOrBefore(qint64 seekPoint, qint64 head) const;

private:
    void noteGap(qint64 gap);

    mutable QMutex m_lock;
    std::map<qint64, qint64> m_next; // key frame -> its neighbour after it, -1 unknown
    qint64 m_last = -1;              // the previous key frame of this unbroken stretch
    qint64 m_gap = -1;               // the shortest gap between key frames known
};

#include "uKeyFrameIndex.h"

#include <QMutexLocker>

void TKeyFrameIndex::Note(qint64 streamTime)
{
    QMutexLocker locker(&m_lock);
    if (m_next.count(streamTime) == 0 && m_next.size() < size_t(kMaxKeyFrames)) {
        const auto added = m_next.emplace(streamTime, -1).first;
        if (added != m_next.begin())
            noteGap(streamTime - std::prev(added)->first);
        if (std::next(added) != m_next.end())
            noteGap(std::next(added)->first - streamTime);
    }
    if (m_last >= 0 && m_last < streamTime) {
        const auto previous = m_next.find(m_last);
        if (previous != m_next.end())
            previous->second = streamTime;
    }
    m_last = streamTime;
}

void TKeyFrameIndex::noteGap(qint64 gap)
{
    if (gap > 0 && (m_gap < 0 || gap < m_gap))
        m_gap = gap;
}

void TKeyFrameIndex::Break()
{
    QMutexLocker locker(&m_lock);
    m_last = -1;
}

void TKeyFrameIndex::Clear()
{
    QMutexLocker locker(&m_lock);
    m_next.clear();
    m_last = m_gap = -1;
}

bool TKeyFrameIndex::SeekStartsAtOrBefore(qint64 seekPoint, qint64 head) const
{
    if (seekPoint <= head)
        return true; // a seek starts at a key frame at or before its point
    QMutexLocker locker(&m_lock);
    auto after = m_next.upper_bound(head);
    if (after == m_next.begin())
        return false; // no key frame known before the head
    const auto key = std::prev(after);
    if (key->second >= 0) // its neighbour is known
        return seekPoint < key->second;
    if (after != m_next.end() && after->first <= seekPoint)
        return false; // a later key frame is known, at or before the seek point
    return m_gap > 0 && seekPoint < key->first + m_gap;
}

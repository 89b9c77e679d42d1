#include "uScriptVM.h"

#include <pthread.h>

namespace kscript {

void ThrowRunError(TCtx &c, const QString &message, const TPos &pos)
{
    (void)c;
    throw TRunError{message, pos, QString()};
}

const char *NativeStackLimit()
{
    // What is left of this thread's stack, less a margin for the engine's
    // own frames between two checks and for the host's routines.
    pthread_attr_t attr;
    void *addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    char probe;
    // As a number: the address of a local must not leave the function as a pointer to it.
    const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
    const size_t margin = 512 * 1024;
    uintptr_t limit = here - 256 * 1024; // unknown: a small budget
    if (addr && size >= 2 * margin) {
        const uintptr_t low = reinterpret_cast<uintptr_t>(addr);
        const size_t room = size_t(here - low);
        limit = room < 2 * margin ? here - room / 2 : low + margin;
    }
    return reinterpret_cast<const char *>(limit);
}

void ThrowStackOverflow(TCtx &c, const TPos &pos)
{
    ThrowRunError(c, QStringLiteral("Stack overflow"), pos);
}

void TSlotStack::nextChunk(size_t n)
{
    // A chunk holds the regs of many calls; one routine with more slots
    // than that gets a chunk of its own size.
    constexpr size_t kChunkSlots = 4096;
    if (m_chunk == m_chunks.size())
        m_chunks.emplace_back();
    auto &[chunk, size] = m_chunks[m_chunk];
    if (size < n) {
        const size_t wanted = std::max(n, kChunkSlots);
        chunk = std::make_unique<TValue[]>(wanted); // may throw: size only after it
        size = wanted;
    }
    m_top = chunk.get();
    m_end = m_top + size;
    ++m_chunk;
}

void AddToTrace(TRunError &e, const TRoutine &r, const TPos &callPos)
{
    e.trace +=
        QStringLiteral(" in %1 called at (%2:%3)").arg(r.name).arg(callPos.row).arg(callPos.col);
}

} // namespace kscript

#pragma once
// Decoded pictures are large (3 MB for a 1080p frame, 12 MB for 4K) and come
// and go many times a second: a frame that goes on while libavcodec still
// holds it as a reference is let go by its pool afterwards (the frames
// notifier's frame memory), so the decoder's next picture is a fresh
// allocation of that size, as is every copy a cache or a writer makes.
//
// With glibc's defaults an allocation that large is either mapped on its own
// or carved from a thread's heap that is handed back to the system as soon as
// it is freed; either way every copy writes into pages the kernel has to
// fault in again (a quarter of the processor time of a decode-forward run).
// KeepFrameMemoryWarm asks the allocator to serve such blocks from the heap
// and to keep up to kFrameMemoryKeptBytes of freed memory at a heap's top,
// so a frame reuses the pages the previous one freed. It is called once, at
// the start of the programs, before any thread exists.

#include <cstddef>

namespace framememory {

// Blocks below this size come from the heap rather than a mapping of their
// own (glibc's upper limit for the setting: a 4K frame still fits).
constexpr std::size_t kHeapBlockLimitBytes = 32u << 20;
// Freed memory a heap keeps at its top before handing it back.
constexpr std::size_t kFrameMemoryKeptBytes = 64u << 20;

// False when the C library does not take the settings (another allocator, as
// under AddressSanitizer); nothing changes then.
bool KeepFrameMemoryWarm();

} // namespace framememory

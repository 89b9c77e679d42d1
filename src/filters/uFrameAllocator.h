#pragma once
// Memory for decoded frames that travel downstream while their decoder still
// holds them mapped as reference pictures.
//
// GstVideoDecoder makes every pushed frame writable; a frame libavcodec
// still refers to is mapped for writing by its decoder, so the buffer's
// memory cannot be shared and GStreamer 1.22 copies the whole picture, for
// every frame decoded, even those dropped right after as late. A decoder
// never writes into a picture once it has output it, and a buffer pool
// recycles only buffers whose memory no one else holds, so the "copy" this
// allocator's memory makes while its decoder holds it mapped is a read-only
// view of the same pixels: whoever wants to write into it maps it for
// writing and gets a real copy then. Every other copy is a real one.

#include <gst/gst.h>

namespace frameallocator {

// The allocator (a new reference each call; one instance per process).
GstAllocator *Get();

// Offers a pool of this memory in an answered allocation query of decoded
// video whose downstream reads frames through GstVideoMeta: the decoder then
// renders into it. Does nothing otherwise.
void OfferPool(GstQuery *allocation);

} // namespace frameallocator

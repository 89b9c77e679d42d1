#include "uFrameAllocator.h"

#include <gst/video/gstvideopool.h>
#include <gst/video/video.h>

#include <cstring>

namespace {

// A block of pixels, or a read-only view of another's. A view holds its
// source itself: a GstMemory parent would be locked for sharing, which fails
// while the decoder has the source mapped for writing, and GStreamer would
// unlock it all the same when the view goes.
struct TFrameMemory {
    GstMemory mem;
    guint8 *data;      // where offset 0 lies
    gpointer block;    // what was allocated; null for a view
    GstMemory *source; // the block a view shows (a reference); null for a block
};

struct TFrameAllocator {
    GstAllocator parent;
};
struct TFrameAllocatorClass {
    GstAllocatorClass parent_class;
};

// Marks a memory someone holds a view of: its buffer must not go back to a
// pool, where a decoder would render into it again.
GQuark viewedQuark()
{
    static const GQuark quark = g_quark_from_static_string("kadrex-frame-viewed");
    return quark;
}

GstMemory *allocFrame(GstAllocator *allocator, gsize size, GstAllocationParams *params)
{
    const gsize align = params->align | gst_memory_alignment;
    const gsize maxsize = size + params->prefix + params->padding;
    auto *m = g_new0(TFrameMemory, 1);
    m->block = g_try_malloc(maxsize + align);
    if (!m->block) {
        g_free(m);
        return nullptr;
    }
    m->data = static_cast<guint8 *>(m->block);
    if (const guintptr misaligned = reinterpret_cast<guintptr>(m->data) & align)
        m->data += align + 1 - misaligned;
    if (params->prefix && (params->flags & GST_MEMORY_FLAG_ZERO_PREFIXED))
        std::memset(m->data, 0, params->prefix);
    if (params->padding && (params->flags & GST_MEMORY_FLAG_ZERO_PADDED))
        std::memset(m->data + params->prefix + size, 0, params->padding);
    gst_memory_init(GST_MEMORY_CAST(m), params->flags, allocator, nullptr, maxsize, align,
                    params->prefix, size);
    return GST_MEMORY_CAST(m);
}

void freeFrame(GstAllocator *, GstMemory *mem)
{
    auto *m = reinterpret_cast<TFrameMemory *>(mem);
    if (m->source)
        gst_memory_unref(m->source);
    g_free(m->block);
    g_free(m);
}

gpointer mapFrame(GstMemory *mem, gsize, GstMapFlags)
{
    return reinterpret_cast<TFrameMemory *>(mem)->data;
}

void unmapFrame(GstMemory *) {}

gsize sizeOrRest(GstMemory *mem, gssize offset, gssize size)
{
    return size < 0 ? mem->size - offset : gsize(size);
}

// A read-only view of the same pixels; it keeps its source alive.
GstMemory *viewFrame(GstMemory *mem, gssize offset, gssize size)
{
    const auto *from = reinterpret_cast<TFrameMemory *>(mem);
    GstMemory *source = from->source ? from->source : mem;
    gst_mini_object_set_qdata(GST_MINI_OBJECT_CAST(source), viewedQuark(), GINT_TO_POINTER(1),
                              nullptr);
    auto *m = g_new0(TFrameMemory, 1);
    m->data = from->data;
    m->source = gst_memory_ref(source);
    const auto flags = GST_MEMORY_FLAG_READONLY; // also locks it read-only
    gst_memory_init(GST_MEMORY_CAST(m), flags, mem->allocator, nullptr, mem->maxsize, mem->align,
                    mem->offset + offset, sizeOrRest(mem, offset, size));
    return GST_MEMORY_CAST(m);
}

// Whether someone (the decoder, for a reference picture) has the block
// mapped for writing: sharing it then fails, and that is when GStreamer
// asks for a copy of a frame only to own it.
bool mappedForWriting(GstMemory *mem)
{
    if (GST_MEMORY_IS_READONLY(mem))
        return false;
    if (!gst_memory_lock(mem, GST_LOCK_FLAG_EXCLUSIVE))
        return true; // held by its buffer and mapped for writing
    gst_memory_unlock(mem, GST_LOCK_FLAG_EXCLUSIVE);
    return false;
}

GstMemory *copyFrame(GstMemory *mem, gssize offset, gssize size)
{
    // A copy of a block its decoder still holds mapped is a view. Any other
    // copy is real, in system memory, and writable: a writer that finds a
    // view read-only gets one that way, and so does one whose block is
    // shared.
    if (mappedForWriting(mem))
        return viewFrame(mem, offset, size);
    const gsize bytes = sizeOrRest(mem, offset, size);
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.align = mem->align;
    GstMemory *copy = gst_allocator_alloc(nullptr, bytes, &params);
    GstMapInfo in, out;
    if (!copy || !gst_memory_map(mem, &in, GST_MAP_READ)) {
        if (copy)
            gst_memory_unref(copy);
        return nullptr;
    }
    const bool copied = gst_memory_map(copy, &out, GST_MAP_WRITE);
    if (copied) {
        std::memcpy(out.data, in.data + offset, bytes);
        gst_memory_unmap(copy, &out);
    }
    gst_memory_unmap(mem, &in);
    if (!copied)
        gst_memory_unref(copy);
    return copied ? copy : nullptr;
}

GstMemory *shareFrame(GstMemory *mem, gssize offset, gssize size)
{
    return viewFrame(mem, offset, size);
}

G_DEFINE_TYPE(TFrameAllocator, frame_allocator, GST_TYPE_ALLOCATOR)

void frame_allocator_class_init(TFrameAllocatorClass *klass)
{
    GstAllocatorClass *allocatorClass = GST_ALLOCATOR_CLASS(klass);
    allocatorClass->alloc = allocFrame;
    allocatorClass->free = freeFrame;
}

void frame_allocator_init(TFrameAllocator *self)
{
    GstAllocator *allocator = GST_ALLOCATOR_CAST(self);
    allocator->mem_type = "KadrexFrameMemory";
    allocator->mem_map = mapFrame;
    allocator->mem_unmap = unmapFrame;
    allocator->mem_copy = copyFrame;
    allocator->mem_share = shareFrame;
}

// A video buffer pool that lets a buffer go rather than hand it out again
// while a view of its pixels lives on downstream.
struct TFramePool {
    GstVideoBufferPool parent;
};
struct TFramePoolClass {
    GstVideoBufferPoolClass parent_class;
};

G_DEFINE_TYPE(TFramePool, frame_pool, GST_TYPE_VIDEO_BUFFER_POOL)

void releaseFrameBuffer(GstBufferPool *pool, GstBuffer *buffer)
{
    for (guint i = 0, n = gst_buffer_n_memory(buffer); i < n; ++i) {
        GstMemory *mem = gst_buffer_peek_memory(buffer, i);
        if (gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(mem), viewedQuark()))
            GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_TAG_MEMORY); // the pool frees it
    }
    GST_BUFFER_POOL_CLASS(frame_pool_parent_class)->release_buffer(pool, buffer);
}

void frame_pool_class_init(TFramePoolClass *klass)
{
    GST_BUFFER_POOL_CLASS(klass)->release_buffer = releaseFrameBuffer;
}

void frame_pool_init(TFramePool *) {}

} // namespace

namespace frameallocator {

GstAllocator *Get()
{
    static GstAllocator *const allocator = [] {
        auto *made = GST_ALLOCATOR_CAST(g_object_new(frame_allocator_get_type(), nullptr));
        gst_object_ref_sink(made);
        return made;
    }();
    return GST_ALLOCATOR_CAST(gst_object_ref(allocator));
}

void OfferPool(GstQuery *allocation)
{
    GstCaps *caps = nullptr;
    gboolean needPool = FALSE;
    gst_query_parse_allocation(allocation, &caps, &needPool);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps) ||
        !gst_query_find_allocation_meta(allocation, GST_VIDEO_META_API_TYPE, nullptr))
        return;
    guint size = guint(info.size), min = 0, max = 0;
    GstBufferPool *theirs = nullptr;
    if (gst_query_get_n_allocation_pools(allocation) > 0)
        gst_query_parse_nth_allocation_pool(allocation, 0, &theirs, &size, &min, &max);
    if (theirs && max != 0) { // a pool that cannot grow has its reasons
        gst_object_unref(theirs);
        return;
    }
    if (theirs)
        gst_object_unref(theirs);

    GstAllocationParams params;
    gst_allocation_params_init(&params);
    GstAllocator *allocator = Get();
    if (gst_query_get_n_allocation_params(allocation) > 0) {
        GstAllocator *their = nullptr;
        gst_query_parse_nth_allocation_param(allocation, 0, &their, &params);
        if (their)
            gst_object_unref(their);
        gst_query_set_nth_allocation_param(allocation, 0, allocator, &params);
    } else {
        gst_query_add_allocation_param(allocation, allocator, &params);
    }
    auto *pool = GST_BUFFER_POOL(g_object_new(frame_pool_get_type(), nullptr));
    gst_object_ref_sink(pool);
    GstStructure *config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, min, max);
    gst_buffer_pool_config_set_allocator(config, allocator, &params);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    gst_buffer_pool_set_config(pool, config);
    if (gst_query_get_n_allocation_pools(allocation) > 0)
        gst_query_set_nth_allocation_pool(allocation, 0, pool, size, min, max);
    else
        gst_query_add_allocation_pool(allocation, pool, size, min, max);
    gst_object_unref(pool);
    gst_object_unref(allocator);
}

} // namespace frameallocator

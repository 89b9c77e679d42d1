#include "filters/uFrameAllocator.h"

#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr const char *kCaps = "video/x-raw,format=I420,width=64,height=48,framerate=25/1";

GstBufferPool *offeredPool(GstQuery *query)
{
    GstBufferPool *pool = nullptr;
    if (gst_query_get_n_allocation_pools(query) > 0)
        gst_query_parse_nth_allocation_pool(query, 0, &pool, nullptr, nullptr, nullptr);
    return pool;
}

// A pool as a decoder sets it up from an allocation query the frames
// notifier answered, active.
GstBufferPool *decoderPool()
{
    GstCaps *caps = gst_caps_from_string(kCaps);
    GstQuery *query = gst_query_new_allocation(caps, TRUE);
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    frameallocator::OfferPool(query);
    GstBufferPool *pool = offeredPool(query);
    gst_query_unref(query);
    gst_caps_unref(caps);
    if (pool)
        gst_buffer_pool_set_active(pool, TRUE);
    return pool;
}

guint8 firstByte(GstBuffer *buffer)
{
    guint8 byte = 0;
    gst_buffer_extract(buffer, 0, &byte, 1);
    return byte;
}

void fill(GstBuffer *buffer, guint8 value)
{
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_WRITE));
    std::memset(map.data, value, map.size);
    gst_buffer_unmap(buffer, &map);
}

// The pool a decoder renders into, active for the test.
class FrameAllocatorPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = decoderPool();
        ASSERT_TRUE(pool);
    }
    void TearDown() override
    {
        if (!pool)
            return;
        gst_buffer_pool_set_active(pool, FALSE);
        gst_object_unref(pool);
    }
    GstBuffer *acquire()
    {
        GstBuffer *buffer = nullptr;
        return gst_buffer_pool_acquire_buffer(pool, &buffer, nullptr) == GST_FLOW_OK ? buffer
                                                                                     : nullptr;
    }

    GstBufferPool *pool = nullptr;
};

// What a decoder does with a reference picture: it keeps the frame mapped
// for writing while the frame goes downstream made writable.
TEST_F(FrameAllocatorPool, AFrameStillMappedByItsDecoderGoesOnAsAViewNotACopy)
{
    GstBuffer *decoded = acquire();
    ASSERT_TRUE(decoded);
    fill(decoded, 7);
    GstMapInfo held;
    ASSERT_TRUE(gst_buffer_map(decoded, &held, GST_MAP_READWRITE)); // the reference
    GstBuffer *pushed = gst_buffer_make_writable(gst_buffer_ref(decoded));
    ASSERT_NE(pushed, decoded);

    GstMapInfo seen;
    ASSERT_TRUE(gst_buffer_map(pushed, &seen, GST_MAP_READ));
    EXPECT_EQ(seen.data, held.data) << "the same pixels, not a copy of them";
    gst_buffer_unmap(pushed, &seen);

    // A writer downstream gets its own copy; the decoder's picture stays.
    fill(pushed, 9);
    EXPECT_EQ(firstByte(pushed), 9);
    EXPECT_EQ(held.data[0], 7);

    // Back in the pool, the viewed buffer is let go: the next one the
    // decoder renders into is other memory, and the view keeps its pixels.
    GstBuffer *view = gst_buffer_copy_deep(decoded);
    gst_buffer_unmap(decoded, &held);
    gst_buffer_unref(decoded);
    GstBuffer *next = acquire();
    ASSERT_TRUE(next);
    fill(next, 3);
    EXPECT_EQ(firstByte(view), 7);

    gst_buffer_unref(next);
    gst_buffer_unref(view);
    gst_buffer_unref(pushed);
}

// A frame two buffers share, mapped by no one: a writer to one of them gets
// a copy it can write into, and the other keeps its pixels.
TEST_F(FrameAllocatorPool, AWriterToASharedFrameGetsAWritableCopy)
{
    GstBuffer *first = acquire();
    ASSERT_TRUE(first);
    fill(first, 7);
    GstBuffer *second = gst_buffer_copy(first);
    fill(second, 9);
    EXPECT_EQ(firstByte(second), 9);
    EXPECT_EQ(firstByte(first), 7);
    gst_buffer_unref(second);
    gst_buffer_unref(first);
}

TEST_F(FrameAllocatorPool, ABufferNoOneViewedGoesBackIntoThePool)
{
    GstBuffer *first = acquire();
    ASSERT_TRUE(first);
    GstMemory *memory = gst_buffer_peek_memory(first, 0);
    gst_buffer_unref(first);
    GstBuffer *again = acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(gst_buffer_peek_memory(again, 0), memory);
    gst_buffer_unref(again);
}

TEST(FrameAllocator, OffersItsPoolOnlyWhereFramesAreReadThroughVideoMeta)
{
    GstCaps *caps = gst_caps_from_string(kCaps);
    const struct {
        bool videoMeta;
        guint theirMax; // 0: a pool that grows; none offered when -1
        bool offered;
        const char *why;
    } cases[] = {
        {true, 0, true, "a pool that grows is replaced"},
        {true, guint(-1), true, "no pool: ours is added"},
        {false, 0, false, "frames read without their strides"},
        {true, 4, false, "a pool of four frames has its reasons"},
    };
    for (const auto &c : cases) {
        GstQuery *query = gst_query_new_allocation(caps, TRUE);
        if (c.videoMeta)
            gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
        GstBufferPool *theirs = nullptr;
        if (c.theirMax != guint(-1)) {
            theirs = gst_video_buffer_pool_new();
            gst_query_add_allocation_pool(query, theirs, 4608, 0, c.theirMax);
        }
        frameallocator::OfferPool(query);
        GstBufferPool *pool = offeredPool(query);
        EXPECT_EQ(pool && pool != theirs, c.offered) << c.why;
        if (c.offered) {
            GstAllocator *allocator = nullptr;
            ASSERT_GT(gst_query_get_n_allocation_params(query), 0u) << c.why;
            gst_query_parse_nth_allocation_param(query, 0, &allocator, nullptr);
            GstAllocator *ours = frameallocator::Get();
            EXPECT_EQ(allocator, ours) << c.why;
            gst_object_unref(ours);
            if (allocator)
                gst_object_unref(allocator);
        }
        if (pool)
            gst_object_unref(pool);
        if (theirs)
            gst_object_unref(theirs);
        gst_query_unref(query);
    }
    gst_caps_unref(caps);
}

} // namespace

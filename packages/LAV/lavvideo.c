/* The LAV video decoder: the libav video decoders in one element. */
#include "kxdecoderbin.h"

static const KxDecoderSpec spec = {"KxLavVideoDecoder",
                                   "Private LAV Video Decoder",
                                   "Codec/Decoder/Video",
                                   "{EE30215D-164F-4A92-A4EB-9D4C13390F9F}",
                                   "Software\\NVR\\LAV\\Video",
                                   GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
                                       GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
                                   "video/x-raw",
                                   FALSE};

static gboolean plugin_init(GstPlugin *plugin)
{
    return kx_decoder_bin_register(plugin, "kadrexlavvideodec", &spec);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, LAVVideo,
                  "Private LAV video decoder of Kadrex", plugin_init, KADREX_VERSION, "LGPL",
                  "Kadrex", "https://kadrex.invalid")

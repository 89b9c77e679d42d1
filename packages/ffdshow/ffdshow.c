/* The ffdshow package: a video and an audio decoder over the libav
 * decoders. Raw video passes through the video decoder unchanged, in place,
 * so that it also serves as the filter behind any other decoder. */
#include "kxdecoderbin.h"

static const KxDecoderSpec video = {"KxFfdshowVideoDecoder",
                                    "Private ffdshow Video decoder",
                                    "Codec/Decoder/Video",
                                    "{04FE9017-F873-410E-871E-AB91661A4EF7}",
                                    "Software\\NVR\\ffdshow\\Video",
                                    GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
                                        GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
                                    "video/x-raw",
                                    TRUE};

static const KxDecoderSpec audio = {"KxFfdshowAudioDecoder",
                                    "Private ffdshow Audio decoder",
                                    "Codec/Decoder/Audio",
                                    "{0F40E1E5-4F79-4988-B1A9-CC98794E6B55}",
                                    "Software\\NVR\\ffdshow\\Audio",
                                    GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO,
                                    "audio/x-raw",
                                    FALSE};

static gboolean plugin_init(GstPlugin *plugin)
{
    return kx_decoder_bin_register(plugin, "kadrexffdshowvideodec", &video) &&
           kx_decoder_bin_register(plugin, "kadrexffdshowaudiodec", &audio);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, ffdshow,
                  "Private ffdshow decoders of Kadrex", plugin_init, KADREX_VERSION, "LGPL",
                  "Kadrex", "https://kadrex.invalid")

/* The LAV audio decoder: the libav audio decoders in one element. */
#include "kxdecoderbin.h"

static const KxDecoderSpec spec = {"KxLavAudioDecoder",
                                   "Private LAV Audio Decoder",
                                   "Codec/Decoder/Audio",
                                   "{E8E73B6B-4CB3-44A4-BE99-4F7BCB96E491}",
                                   "Software\\NVR\\LAV\\Audio",
                                   GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO,
                                   "audio/x-raw",
                                   FALSE};

static gboolean plugin_init(GstPlugin *plugin)
{
    return kx_decoder_bin_register(plugin, "kadrexlavaudiodec", &spec);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, LAVAudio,
                  "Private LAV audio decoder of Kadrex", plugin_init, KADREX_VERSION, "LGPL",
                  "Kadrex", "https://kadrex.invalid")

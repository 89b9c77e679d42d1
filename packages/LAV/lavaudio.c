/* The LAV audio decoder: the libav audio decoders in one element. */
#include "kxdecoderbin.h"

/* Describes an audio decoder bin over the libav audio decoders with audio/x-raw output. With
   raw_passes FALSE, raw audio input finds no inner element, and the bin posts a codec-not-found
   error. */
static const KxDecoderSpec spec = {"KxLavAudioDecoder",
                                   "Private LAV Audio Decoder",
                                   "Codec/Decoder/Audio",
                                   "{E8E73B6B-4CB3-44A4-BE99-4F7BCB96E491}",
                                   "Software\\NVR\\LAV\\Audio",
                                   GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO,
                                   "audio/x-raw",
                                   FALSE};

/* Registers that description as factory kadrexlavaudiodec in plugin LAVAudio. */
KX_DECODER_PLUGIN(LAVAudio, "kadrexlavaudiodec", spec, "Private LAV audio decoder of Kadrex");

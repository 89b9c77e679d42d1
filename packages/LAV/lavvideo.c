/* The LAV video decoder: the libav video decoders in one element. */
#include "kxdecoderbin.h"

/* Describes a video decoder bin over the libav decoders of video or image media, with video/x-raw
   output. With raw_passes FALSE, raw video input is refused rather than passed through. */
static const KxDecoderSpec spec = {"KxLavVideoDecoder",
                                   "Private LAV Video Decoder",
                                   "Codec/Decoder/Video",
                                   "{EE30215D-164F-4A92-A4EB-9D4C13390F9F}",
                                   "Software\\NVR\\LAV\\Video",
                                   GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
                                       GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
                                   "video/x-raw",
                                   FALSE};

/* Registers that description as factory kadrexlavvideodec in plugin LAVVideo. */
KX_DECODER_PLUGIN(LAVVideo, "kadrexlavvideodec", spec, "Private LAV video decoder of Kadrex");

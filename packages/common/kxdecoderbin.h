/* A decoder bin over the libav decoders: it picks the avdec element for the
 * caps it is given and exposes its pads. Each package registers its own
 * types of it from a description. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

typedef struct {
    const char *type_name;           /* GType name, unique in the process */
    const char *long_name;           /* friendly name */
    const char *klass;               /* e.g. "Codec/Decoder/Video" */
    const char *class_id;            /* fixed class identifier, registry text form */
    const char *settings_key;        /* key of its settings under HKEY_CURRENT_USER */
    GstElementFactoryListType media; /* GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO or _AUDIO */
    const char *out_caps;            /* "video/x-raw" or "audio/x-raw" */
    gboolean raw_passes;             /* raw input passes through unchanged */
} KxDecoderSpec;

/* Metadata keys every element of the packages carries. */
#define KX_META_CLASS_ID "class-id"
#define KX_META_SETTINGS_KEY "settings-key"

gboolean kx_decoder_bin_register(GstPlugin *plugin, const char *factory_name,
                                 const KxDecoderSpec *spec);

/* A module of one decoder bin: its plugin, named after the module's file. */
#define KX_DECODER_PLUGIN(plugin_name, factory_name, spec, description)                            \
    static gboolean plugin_init(GstPlugin *plugin)                                                 \
    {                                                                                              \
        return kx_decoder_bin_register(plugin, factory_name, &spec);                               \
    }                                                                                              \
    GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, plugin_name, description, plugin_init, \
                      KADREX_VERSION, "LGPL", "Kadrex", "https://kadrex.invalid")

G_END_DECLS

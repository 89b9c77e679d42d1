/* The LAV splitter source: reads a file and splits it into its streams, a
 * bin over filesrc ! parsebin. Every stream parsebin finds shows as a
 * sometimes pad named after its kind ("video_0", "audio_0", "other_0"), in
 * the order parsebin exposes them, so that the same file gives the same pad
 * names every time it runs. Interleaved DV stays whole: the program's DV
 * splitter takes it. */
#include "kxdecoderbin.h"

#include <string.h>

/* Reads a file through filesrc into parsebin inside one bin, and re-exposes each stream parsebin
   outputs as a ghost source pad named after its media kind and a per-kind counter. The location
   property is forwarded to filesrc. The read-only demuxer property reports the factory of the
   first demuxer added anywhere under the bin. The counters and the demuxer name are touched by
   streaming-thread callbacks, property reads and state changes, so each access takes the object
   lock. Both are reset on READY to PAUSED, so each run numbers its pads from zero again. */
#define CLASS_ID "{B98D13E7-55DB-4385-A33D-09FD1BA26338}"

/* Instance state: the two children made in kx_lav_splitter_init, the demuxer name (owned; freed on
   finalize or reset) and the next pad index per kind. */
typedef struct {
    GstBin parent;
    GstElement *filesrc, *parsebin;
    gchar *demuxer; /* factory of the demuxer parsebin chose */
    /* Indexed as in on_pad_added: 0 video or image, 1 audio, 2 everything else. */
    guint counts[3];
} KxLavSplitter;

typedef struct {
    GstBinClass parent;
} KxLavSplitterClass;

enum { PROP_0, PROP_LOCATION, PROP_DEMUXER };

G_DEFINE_TYPE(KxLavSplitter, kx_lav_splitter, GST_TYPE_BIN)

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("%s_%u", GST_PAD_SRC, GST_PAD_SOMETIMES, GST_STATIC_CAPS_ANY);

/* autoplug-continue handler: returning FALSE makes parsebin stop plugging elements after that pad.
   Only caps whose first structure is video/x-dv with systemstream TRUE return FALSE. Everything
   else continues, including empty caps and DV without that field. */
static gboolean keep_whole(GstElement *bin, GstPad *pad, GstCaps *caps, gpointer unused)
{
    (void)bin;
    (void)pad;
    (void)unused;
    /* Empty caps have no structure 0, so s stays NULL and the stream is split further. */
    GstStructure *s = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : NULL;
    gboolean interleaved = FALSE;
    /* If the field is absent, interleaved keeps its FALSE. */
    if (s && gst_structure_has_name(s, "video/x-dv"))
        gst_structure_get_boolean(s, "systemstream", &interleaved);
    return !interleaved;
}

/* Called for each new parsebin output pad. It picks a kind from the caps' media type and wraps the
   pad in a ghost pad of the bin. Example: after one video and one audio stream, a second audio
   stream becomes "audio_1". */
static void on_pad_added(GstElement *parsebin, GstPad *pad, gpointer data)
{
    (void)parsebin;
    KxLavSplitter *self = data;
    /* Current caps may not be set yet; a caps query on the pad is used instead. */
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, NULL);
    /* With no caps or empty caps, the name is "" and the stream counts as other. */
    const gchar *name = caps && gst_caps_get_size(caps)
                            ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                            : "";
    /* image/ streams share the video counter. */
    const guint kind = g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/") ? 0
                       : g_str_has_prefix(name, "audio/")                                   ? 1
                                                                                            : 2;
    static const char *kinds[] = {"video", "audio", "other"};
    /* change_state resets counts from another thread, so the read-and-increment is done under the
       lock. */
    GST_OBJECT_LOCK(self);
    /* Post-increment: the first pad of each kind gets index 0. */
    gchar *pad_name = g_strdup_printf("%s_%u", kinds[kind], self->counts[kind]++);
    GST_OBJECT_UNLOCK(self);
    /* The name matches the "%s_%u" sometimes template. */
    GstPad *ghost =
        gst_ghost_pad_new_from_template(pad_name, pad, gst_static_pad_template_get(&src_template));
    g_free(pad_name);
    if (caps)
        gst_caps_unref(caps);
    /* Activated before it is added, since the bin is already running when parsebin exposes pads. */
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(GST_ELEMENT(self), ghost);
}

/* Removes the ghost pads that point at the removed parsebin pad, and any ghost pad left without a
   target. The source pads are first copied, with references, under the lock.
   gst_element_remove_pad changes srcpads and takes the element lock itself, so it cannot run
   inside that loop. */
static void on_pad_removed(GstElement *parsebin, GstPad *pad, gpointer data)
{
    (void)parsebin;
    GstElement *self = data;
    GList *pads = NULL;
    GST_OBJECT_LOCK(self);
    for (GList *l = GST_ELEMENT(self)->srcpads; l; l = l->next)
        pads = g_list_prepend(pads, gst_object_ref(l->data));
    GST_OBJECT_UNLOCK(self);
    for (GList *l = pads; l; l = l->next) {
        GstPad *target = gst_ghost_pad_get_target(l->data);
        /* A ghost pad that has lost its target is dropped as well. */
        if (target == pad || !target)
            gst_element_remove_pad(self, l->data);
        if (target)
            gst_object_unref(target);
    }
    /* Releases the references taken in the snapshot. */
    g_list_free_full(pads, gst_object_unref);
}

/* GstBin calls this for every element added at any depth, including those parsebin plugs. It
   records the factory name of the first element whose class metadata contains "Demux". Later ones
   are ignored until change_state clears the name. */
static void on_deep_element_added(GstBin *bin, GstBin *sub, GstElement *element)
{
    (void)sub;
    /* An element made without a factory has no metadata and is skipped. */
    GstElementFactory *f = gst_element_get_factory(element);
    const gchar *klass = f ? gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS) : NULL;
    if (!klass || !strstr(klass, "Demux"))
        return;
    KxLavSplitter *self = (KxLavSplitter *)bin;
    GST_OBJECT_LOCK(self);
    if (!self->demuxer)
        self->demuxer = g_strdup(gst_plugin_feature_get_name(f));
    GST_OBJECT_UNLOCK(self);
}

/* The reset runs before chaining up, so pads that parsebin exposes during the new preroll are
   numbered from 0 again. */
static GstStateChangeReturn change_state(GstElement *element, GstStateChange transition)
{
    KxLavSplitter *self = (KxLavSplitter *)element;
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        GST_OBJECT_LOCK(self);
        memset(self->counts, 0, sizeof self->counts);
        g_clear_pointer(&self->demuxer, g_free);
        GST_OBJECT_UNLOCK(self);
    }
    return GST_ELEMENT_CLASS(kx_lav_splitter_parent_class)->change_state(element, transition);
}

/* The location is not kept here; filesrc holds it. */
static void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec)
{
    KxLavSplitter *self = (KxLavSplitter *)object;
    if (id == PROP_LOCATION)
        g_object_set_property(G_OBJECT(self->filesrc), "location", value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static void get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec)
{
    KxLavSplitter *self = (KxLavSplitter *)object;
    if (id == PROP_LOCATION) {
        g_object_get_property(G_OBJECT(self->filesrc), "location", value);
    } else if (id == PROP_DEMUXER) {
        GST_OBJECT_LOCK(self);
        /* Before any demuxer appears, this gives "", the property's default. */
        g_value_set_string(value, self->demuxer ? self->demuxer : "");
        GST_OBJECT_UNLOCK(self);
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

/* Only the demuxer string is owned here. The children belong to the bin. */
static void finalize(GObject *object)
{
    g_free(((KxLavSplitter *)object)->demuxer);
    G_OBJECT_CLASS(kx_lav_splitter_parent_class)->finalize(object);
}

static void kx_lav_splitter_class_init(KxLavSplitterClass *klass)
{
    GObjectClass *object_class = G_OBJECT_CLASS(klass);
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->finalize = finalize;
    g_object_class_install_property(
        object_class, PROP_LOCATION,
        g_param_spec_string("location", "Location", "The file to read", NULL,
                            G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        object_class, PROP_DEMUXER,
        g_param_spec_string("demuxer", "Demuxer",
                            "Factory of the demuxer that splits the file (empty before it runs)",
                            "", G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    element_class->change_state = change_state;
    /* Demuxer detection hooks the GstBin vfunc, not a signal, so it also sees elements nested
       inside parsebin. */
    GST_BIN_CLASS(klass)->deep_element_added = on_deep_element_added;
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Private LAV Splitter Source",
                                          "Source/File/Demuxer",
                                          "Reads a file and splits it into its streams", "Kadrex");
    /* Adds the class-id and settings-key metadata that every element of the packages carries. */
    gst_element_class_add_static_metadata(element_class, KX_META_CLASS_ID, CLASS_ID);
    gst_element_class_add_static_metadata(element_class, KX_META_SETTINGS_KEY,
                                          "Software\\NVR\\LAV\\Splitter");
}

/* Builds filesrc ! parsebin at construction time. The pad signals get self as user data;
   keep_whole needs none. */
static void kx_lav_splitter_init(KxLavSplitter *self)
{
    self->filesrc = gst_element_factory_make("filesrc", NULL);
    self->parsebin = gst_element_factory_make("parsebin", NULL);
    gst_bin_add_many(GST_BIN(self), self->filesrc, self->parsebin, NULL);
    gst_element_link(self->filesrc, self->parsebin);
    g_signal_connect(self->parsebin, "autoplug-continue", G_CALLBACK(keep_whole), NULL);
    g_signal_connect(self->parsebin, "pad-added", G_CALLBACK(on_pad_added), self);
    g_signal_connect(self->parsebin, "pad-removed", G_CALLBACK(on_pad_removed), self);
}

/* Registered at rank none, so autoplugging never picks it; it must be made by name. */
static gboolean plugin_init(GstPlugin *plugin)
{
    return gst_element_register(plugin, "kadrexlavsplitter", GST_RANK_NONE,
                                kx_lav_splitter_get_type());
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, LAVSplitter,
                  "Private LAV splitter source of Kadrex", plugin_init, KADREX_VERSION, "LGPL",
                  "Kadrex", "https://kadrex.invalid")

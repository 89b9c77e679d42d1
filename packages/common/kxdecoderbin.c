/* The decoder bin: a sink and a source ghost pad, and inside at most one
 * element, chosen when the first caps arrive (again when later caps no
 * longer fit): the highest-ranked libav decoder taking them, or, for raw
 * input where the description allows it, an identity that hands every
 * buffer on unchanged. Until then both pads answer with their templates, so
 * that the bin links like any decoder before it runs. */
#include "kxdecoderbin.h"

#include <string.h>

/* Implements a bin type, registered once per KxDecoderSpec, that holds at most one inner element,
   created when a caps event reaches its sink ghost pad. ensure_inner, under the instance mutex,
   keeps the current inner element if it accepts the new caps. Otherwise it drops it, builds one
   through make_inner, points both ghost pads at its pads and syncs its state. While the ghost pads
   have no target, pad_query answers caps and accept-caps from the pad templates. The sink template
   is the union of the matching libav decoders' sink caps, computed once per class. The threads
   property only takes effect when an inner decoder is made. */
typedef struct {
    GstBin parent;
    GstPad *sink, *src;
    /* NULL until the first caps. It is replaced by ensure_inner and read by get_property, both
       under lock. */
    GstElement *inner;
    GMutex lock;
    /* Read only in make_inner, so a change applies to the next inner element, not the running one. */
    gint threads;
} KxDecoderBin;

/* spec comes from the class_data of kx_decoder_bin_register. sink_caps is built in class_init and
   kept for the class's lifetime. */
typedef struct {
    GstBinClass parent;
    const KxDecoderSpec *spec;
    GstCaps *sink_caps;
} KxDecoderBinClass;

enum { PROP_0, PROP_THREADS, PROP_INNER };

#define KX_DECODER_BIN(obj) ((KxDecoderBin *)(obj))
#define KX_DECODER_BIN_GET_CLASS(obj) ((KxDecoderBinClass *)G_OBJECT_GET_CLASS(obj))

/* The type is registered at run time without G_DEFINE_TYPE, so there is no static parent-class
   pointer; it is looked up from the instance's class. */
static GstElementClass *parent_class_of(gpointer self)
{
    return GST_ELEMENT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(self)));
}

static gboolean is_libav(GstPluginFeature *feature, gpointer unused)
{
    (void)unused;
    return g_str_has_prefix(gst_plugin_feature_get_name(feature), "avdec_");
}

/* The libav decoders of the bin's media, highest rank first. */
static GList *libav_decoders(const KxDecoderSpec *spec)
{
    /* GST_RANK_NONE is the lowest minimum rank, so decoders of every rank are listed. */
    GList *all = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | spec->media, GST_RANK_NONE);
    GList *libav = NULL;
    for (GList *l = all; l; l = l->next)
        if (is_libav(l->data, NULL))
            libav = g_list_prepend(libav, gst_object_ref(l->data));
    gst_plugin_feature_list_free(all);
    /* Sorted highest rank first, so the first fitting entry is the preferred decoder. */
    return g_list_sort(libav, (GCompareFunc)gst_plugin_feature_rank_compare_func);
}

/* Unions the sink template caps of all selected decoders. When raw_passes is set, the raw output
   caps are added too, so raw input is advertised for the identity path. The caller owns the
   result. */
static GstCaps *decoders_sink_caps(const KxDecoderSpec *spec)
{
    GstCaps *caps = gst_caps_new_empty();
    GList *decoders = libav_decoders(spec);
    for (GList *l = decoders; l; l = l->next) {
        for (const GList *t = gst_element_factory_get_static_pad_templates(l->data); t;
             t = t->next) {
            GstStaticPadTemplate *tmpl = t->data;
            if (tmpl->direction == GST_PAD_SINK)
                caps = gst_caps_merge(caps, gst_static_caps_get(&tmpl->static_caps));
        }
    }
    gst_plugin_feature_list_free(decoders);
    if (spec->raw_passes)
        caps = gst_caps_merge(caps, gst_caps_from_string(spec->out_caps));
    return caps;
}

/* Chooses the inner element for caps. Caps that intersect out_caps count as raw, and get identity
   or nothing, per raw_passes. Any other caps get the first, highest-ranked libav factory whose
   sink template intersects them. The result is NULL when nothing fits. */
static GstElement *make_inner(KxDecoderBin *self, GstCaps *caps)
{
    const KxDecoderSpec *spec = KX_DECODER_BIN_GET_CLASS(self)->spec;
    GstCaps *raw = gst_caps_from_string(spec->out_caps);
    /* Any overlap counts: for the video spec, caps naming video/x-raw with a format are raw. */
    const gboolean is_raw = gst_caps_can_intersect(caps, raw);
    gst_caps_unref(raw);
    if (is_raw)
        return spec->raw_passes ? gst_element_factory_make("identity", NULL) : NULL;
    GList *decoders = libav_decoders(spec);
    /* subsetonly FALSE: a template only has to intersect the caps, not contain them. The list
       order, highest rank first, is kept. */
    GList *fit = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    GstElement *made = fit ? gst_element_factory_create(fit->data, NULL) : NULL;
    gst_plugin_feature_list_free(fit);
    gst_plugin_feature_list_free(decoders);
    /* threads 0 leaves the decoder's own choice. A decoder without max-threads is left as it is. */
    if (made && self->threads > 0 &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(made), "max-threads"))
        g_object_set(made, "max-threads", self->threads, NULL);
    return made;
}

/* Unsets both targets first, so no data is routed into the element while it stops. Then it stops
   the element and removes it, which drops the bin's reference. The caller holds the lock. */
static void drop_inner(KxDecoderBin *self)
{
    if (!self->inner)
        return;
    gst_ghost_pad_set_target(GST_GHOST_PAD(self->sink), NULL);
    gst_ghost_pad_set_target(GST_GHOST_PAD(self->src), NULL);
    gst_element_set_state(self->inner, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(self), self->inner);
    self->inner = NULL;
}

/* Asks the inner sink pad with an accept-caps query. If there is no such pad, it answers FALSE, so
   the inner element gets replaced. */
static gboolean inner_accepts(KxDecoderBin *self, GstCaps *caps)
{
    GstPad *in = gst_element_get_static_pad(self->inner, "sink");
    const gboolean fits = in && gst_pad_query_accept_caps(in, caps);
    if (in)
        gst_object_unref(in);
    return fits;
}

static gboolean ensure_inner(KxDecoderBin *self, GstCaps *caps)
{
    g_mutex_lock(&self->lock);
    /* New caps mid-stream that the current decoder rejects cause a rebuild. Caps it accepts keep
       it. */
    if (self->inner && !inner_accepts(self, caps))
        drop_inner(self);
    gboolean ok = self->inner != NULL;
    if (!ok) {
        GstElement *inner = make_inner(self, caps);
        if (inner) {
            /* The bin takes the element's floating reference. */
            gst_bin_add(GST_BIN(self), inner);
            GstPad *in = gst_element_get_static_pad(inner, "sink");
            GstPad *out = gst_element_get_static_pad(inner, "src");
            /* && short-circuits: if the sink target fails, the source is left untouched;
               drop_inner clears both anyway. */
            ok = gst_ghost_pad_set_target(GST_GHOST_PAD(self->sink), in) &&
                 gst_ghost_pad_set_target(GST_GHOST_PAD(self->src), out);
            /* The ghost pads keep their own references to their targets. */
            gst_object_unref(in);
            gst_object_unref(out);
            /* Stored before the state sync, so drop_inner can remove it if that fails. */
            self->inner = inner;
            /* Brings the new element to the bin's current state, for example PAUSED when caps
               arrive during preroll. */
            ok = ok && gst_element_sync_state_with_parent(inner);
            if (!ok)
                drop_inner(self);
        }
    }
    g_mutex_unlock(&self->lock);
    return ok;
}

/* Only caps events choose the inner element. If none fits, an error is posted, the event is
   dropped and FALSE returned. Every other event, and accepted caps, go on through the ghost pad to
   the target. */
static gboolean sink_event(GstPad *pad, GstObject *parent, GstEvent *event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps = NULL;
        gst_event_parse_caps(event, &caps);
        /* The caps belong to the event and are not unreferenced here. */
        if (!ensure_inner(KX_DECODER_BIN(parent), caps)) {
            GST_ELEMENT_ERROR(parent, STREAM, CODEC_NOT_FOUND, (NULL),
                              ("no decoder for %" GST_PTR_FORMAT, caps));
            gst_event_unref(event);
            return FALSE;
        }
    }
    return gst_pad_event_default(pad, parent, event);
}

/* Without a target a pad answers from its template. */
static gboolean pad_query(GstPad *pad, GstObject *parent, GstQuery *query)
{
    /* With a target, the query is proxied to the inner element. Without one, caps and accept-caps
       are answered from the pad's template, and other queries get default handling. */
    GstPad *target = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
    if (target) {
        gst_object_unref(target);
        return gst_pad_query_default(pad, parent, query);
    }
    GstCaps *tmpl = gst_pad_get_pad_template_caps(pad);
    gboolean handled = TRUE;
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
        GstCaps *filter = NULL;
        gst_query_parse_caps(query, &filter);
        /* INTERSECT_FIRST keeps the filter's order of preference. */
        GstCaps *result = filter ? gst_caps_intersect_full(filter, tmpl, GST_CAPS_INTERSECT_FIRST)
                                 : gst_caps_ref(tmpl);
        gst_query_set_caps_result(query, result);
        gst_caps_unref(result);
    } else if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
        GstCaps *caps = NULL;
        gst_query_parse_accept_caps(query, &caps);
        gst_query_set_accept_caps_result(query, gst_caps_can_intersect(caps, tmpl));
    } else {
        handled = gst_pad_query_default(pad, parent, query);
    }
    gst_caps_unref(tmpl);
    return handled;
}

/* Only threads is writable; inner-decoder is read-only. */
static void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec)
{
    if (id == PROP_THREADS)
        KX_DECODER_BIN(object)->threads = g_value_get_int(value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static void get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec)
{
    KxDecoderBin *self = KX_DECODER_BIN(object);
    if (id == PROP_THREADS) {
        g_value_set_int(value, self->threads);
    } else if (id == PROP_INNER) {
        g_mutex_lock(&self->lock);
        /* ensure_inner may swap the inner element on the streaming thread, so it is read under the
           lock. */
        GstElementFactory *f = self->inner ? gst_element_get_factory(self->inner) : NULL;
        g_value_set_string(value, f ? gst_plugin_feature_get_name(f) : "");
        g_mutex_unlock(&self->lock);
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

static void finalize(GObject *object)
{
    g_mutex_clear(&KX_DECODER_BIN(object)->lock);
    G_OBJECT_CLASS(parent_class_of(object))->finalize(object);
}

/* Runs once per registered type. The sink caps come from the registry at that moment, so decoders
   installed later are not in the template. */
static void class_init(gpointer g_class, gpointer class_data)
{
    KxDecoderBinClass *klass = g_class;
    GObjectClass *object_class = G_OBJECT_CLASS(g_class);
    GstElementClass *element_class = GST_ELEMENT_CLASS(g_class);
    const KxDecoderSpec *spec = class_data;
    klass->spec = spec;
    /* Kept in the class; the sink pad template below refers to the same caps. */
    klass->sink_caps = decoders_sink_caps(spec);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->finalize = finalize;
    /* Range 0 to 64; 0 leaves the decoder its own thread choice. */
    g_object_class_install_property(
        object_class, PROP_THREADS,
        g_param_spec_int("threads", "Threads",
                         "Decoding threads of the libav decoder (0: its own choice)", 0, 64, 0,
                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        object_class, PROP_INNER,
        g_param_spec_string("inner-decoder", "Inner decoder",
                            "Factory of the element decoding inside (empty before the first caps)",
                            "", G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    gst_element_class_add_pad_template(
        element_class,
        gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, klass->sink_caps));
    GstCaps *out = gst_caps_from_string(spec->out_caps);
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, out));
    gst_caps_unref(out);
    gst_element_class_set_static_metadata(element_class, spec->long_name, spec->klass,
                                          "Decodes with the libav decoder that takes the stream",
                                          "Kadrex");
    gst_element_class_add_static_metadata(element_class, KX_META_CLASS_ID, spec->class_id);
    gst_element_class_add_static_metadata(element_class, KX_META_SETTINGS_KEY, spec->settings_key);
}

/* The ghost pads start without a target, built from the class templates, so pad_query's template
   answers apply until the first caps. Only the sink gets the event function, since caps selection
   happens there. */
static void instance_init(GTypeInstance *instance, gpointer g_class)
{
    KxDecoderBin *self = KX_DECODER_BIN(instance);
    GstElementClass *element_class = GST_ELEMENT_CLASS(g_class);
    g_mutex_init(&self->lock);
    self->sink = gst_ghost_pad_new_no_target_from_template(
        "sink", gst_element_class_get_pad_template(element_class, "sink"));
    self->src = gst_ghost_pad_new_no_target_from_template(
        "src", gst_element_class_get_pad_template(element_class, "src"));
    gst_pad_set_event_function(self->sink, sink_event);
    gst_pad_set_query_function(self->sink, pad_query);
    gst_pad_set_query_function(self->src, pad_query);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
}

/* class_data is spec, which class_init keeps, so spec must outlive the type; the packages pass
   static descriptions. An existing type of that name is reused instead of registered again. Rank
   none keeps it out of autoplugging. */
gboolean kx_decoder_bin_register(GstPlugin *plugin, const char *factory_name,
                                 const KxDecoderSpec *spec)
{
    const GTypeInfo info = {sizeof(KxDecoderBinClass), NULL, NULL,          class_init, NULL, spec,
                            sizeof(KxDecoderBin),      0,    instance_init, NULL};
    GType type = g_type_from_name(spec->type_name);
    if (!type)
        type = g_type_register_static(GST_TYPE_BIN, spec->type_name, &info, 0);
    return gst_element_register(plugin, factory_name, GST_RANK_NONE, type);
}

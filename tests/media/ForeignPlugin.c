/* A plugin module that says it was built for another GStreamer (0.10). */
#include <gst/gst.h>

static gboolean plugin_init(GstPlugin *plugin)
{
    (void)plugin;
    return TRUE;
}

static const GstPluginDesc desc = {
    0,      10,       "Foreign", "Built for another GStreamer", plugin_init, "0.10.36",
    "LGPL", "kadrex", "Kadrex",  "https://kadrex.invalid",      NULL,        {NULL}};

__attribute__((visibility("default"))) const GstPluginDesc *gst_plugin_Foreign_get_desc(void);

const GstPluginDesc *gst_plugin_Foreign_get_desc(void)
{
    return &desc;
}

/*
 * Produces the probe's decoder lines for one attached source. It adds an appsink that takes only
 * decoded streams to the session's graph, and lets a fresh TDecoderMan connect the source's
 * notifier filter to it. It reports the decoder chosen and its cycle, then removes the sink again.
 * Candidates and the post-decoder filter come from the managers set by SetDecoderChoices, when any
 * are set.
 */
#include "uProbeDecoders.h"

#include "media/uDecoders.h"
#include "media/uGrapheMan.h"
#include "media/uMediaDevices.h"

namespace {

// Stands for the renderer: it takes decoded streams of its kind only.
GstElement *decodedOnlySink(bool video)
{
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstCaps *caps = gst_caps_from_string(video ? "video/x-raw" : "audio/x-raw");
    // No clock sync, and at most one buffer held with older ones dropped, so the sink does not
    // hold up the graph.
    g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    return sink;
}

const TDecoderMan *g_videoChoices = nullptr, *g_audioChoices = nullptr;

QString decoderName(const TFilterRec *rec)
{
    return rec->Kind == fkPrivate ? rec->Name + QStringLiteral(" (private)") : rec->Name;
}

} // namespace

void SetDecoderChoices(const TDecoderMan *video, const TDecoderMan *audio)
{
    g_videoChoices = video;
    g_audioChoices = audio;
}

QString DecoderLines(TGrapheMan &session, TavSource *source, bool video)
{
    TMfGraph *graph = session.Graph();
    GstElement *sink = decodedOnlySink(video);
    if (FAILED(graph->AddFilter(sink, QStringLiteral("Probe Renderer")))) {
        // The graph did not take the sink, so sinking its floating reference and dropping it frees
        // it.
        gst_object_unref(gst_object_ref_sink(sink));
        return QStringLiteral("  decoder: none\n");
    }
    TDecoderMan man;
    man.SetTables(video ? &decoders::VideoExcluded() : &decoders::AudioExcluded(),
                  video ? &decoders::VideoPreferences() : &decoders::AudioPreferences(),
                  video ? decoders::NoVideoDecoder() : decoders::NoAudioDecoder());
    man.SetSession(&session);
    if (const TDecoderMan *choices = video ? g_videoChoices : g_audioChoices) {
        // Only the candidates and the post-decoder filter are copied; the tables set above stay as
        // they are.
        man.Candidates = choices->Candidates;
        man.PostDecoderFilter = choices->PostDecoderFilter;
    }
    QString lines;
    if (man.Connect(source->NotifierFilter, sink)) {
        lines = QStringLiteral("  decoder: %1\n").arg(decoderName(man.CurrentDecoder()));
        lines +=
            QStringLiteral("  decoders: %1\n").arg(man.DecoderCycle().join(QStringLiteral(", ")));
        man.Release();
    } else {
        lines = QStringLiteral("  decoder: none\n");
    }
    graph->RemoveFilter(sink);
    return lines;
}

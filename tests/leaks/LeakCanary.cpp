// The leak checker's canary: a session of the libraries the program lives on
// (GStreamer with our own elements in a real pipeline, Qt with a font and a
// painted image), ended as the program ends. Run plain it must leave no
// report: what those libraries keep for the life of the process is
// suppressed. Run with --leak it loses one allocation of its own, which the
// checker must report (CTest expects that run to fail).
#include "filters/uFilterElements.h"

#include <gst/gst.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

bool RunPipeline()
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc num-buffers=5 ! kadrexframesnotifier ! videoconvert ! fakesink", &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const bool leak = argc > 1 && std::strcmp(argv[1], "--leak") == 0;
    gst_init(&argc, &argv);
    RegisterFilterElements();
    QGuiApplication app(argc, argv);
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Sans"), 12));
    painter.drawText(image.rect(), QStringLiteral("Kadrex"));
    painter.end();
    if (!RunPipeline())
        return 2;
    if (leak) {
        static volatile char *lost;
        lost = new char[4096];
        std::memset(const_cast<char *>(lost), 1, 4096);
        lost = nullptr; // no pointer to it remains
    }
    return 0;
}

/*
 * Turns a delivered picture into a capture and writes it, asking before an existing file is
 * replaced. Grab runs Capture and then ConfirmSave. ConfirmSave calls SaveImage directly when no
 * question is needed or when the answer allows the write, and SaveImage picks the writer from the
 * extension setting. Each step reports its outcome as a status and a message. The grabber's own
 * deinterlacer and JPEG encoder are reused from grab to grab.
 */
#include "uGrabber.h"

#include "uImageFile.h"
#include "uImageNaming.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

QString OverwriteQuestionText(const QString &fileName)
{
    return QStringLiteral("The file %1 already exists. Do yout want to replace it?\r\n\r\nClick on "
                          "\"Yes to All\" to stop being prompted.")
        .arg(fileName);
}

TOverwriteAnswer HeadlessOverwriteAnswer(const QString &)
{
    return TOverwriteAnswer::No;
}

TCapture TGrabber::Capture(const QImage &current, const TFrameRecord &record,
                           const TCaptureSettings &settings, QString *error)
{
    // fail stores the reason only when the caller passed an error pointer and returns a null
    // capture, so callers test isNull() rather than the text.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return TCapture{};
    };
    if (current.isNull() || current.height() <= 0)
        return fail(
            QStringLiteral("Nothing was grabbed: the video window has no current picture."));
    // An empty fitted size means the aspect pair cannot fit the picture. The check runs before
    // deinterlacing, so no work is done for a grab that cannot succeed.
    const QSize size = FittedSize(settings.aspect, current.size());
    if (size.isEmpty())
        return fail(QStringLiteral("Nothing was grabbed: the %1 x %2 picture is too small for "
                                   "the aspect ratio %3:%4.")
                        .arg(current.width())
                        .arg(current.height())
                        .arg(settings.aspect.x)
                        .arg(settings.aspect.y));
    TCapture capture;
    capture.record = record;
    // frame keeps the delivered size and is what CopyToClipboard uses; only image is converted and
    // scaled.
    capture.frame = settings.deinterlace ? m_deinterlacer.Deinterlace(current) : current;
    // RGB32 holds 24-bit colour in 32-bit words: Qt's smooth scaler works on
    // it, the bitmap writer writes it as 24 bits and libjpeg-turbo reads it
    // directly, so no grab pays for a repacking.
    const QImage source = capture.frame.format() == QImage::Format_RGB32
                              ? capture.frame
                              : capture.frame.convertToFormat(QImage::Format_RGB32);
    // Scaling is skipped when the fit already matches, so the saved image can share the converted
    // picture's data.
    capture.image = size == source.size()
                        ? source
                        : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return capture;
}

TSaveResult TGrabber::ConfirmSave(const TCapture &capture, const QString &fileName,
                                  const TSaveSettings &settings, const TOverwriteQuestion &ask)
{
    // With confirmation off, or with no file there yet, nothing is asked.
    if (!settings.confirm || !QFileInfo::exists(fileName))
        return SaveImage(capture, fileName, settings);
    const QString question = OverwriteQuestionText(fileName);
    // Without a question callback the headless answer, No, applies, so the existing file is kept.
    const TOverwriteAnswer answer = ask ? ask(question) : HeadlessOverwriteAnswer(question);
    switch (answer) {
    case TOverwriteAnswer::Yes:
        return SaveImage(capture, fileName, settings);
    // Yes to All writes the file and also tells the caller to switch confirmation off, whether or
    // not the write succeeded.
    case TOverwriteAnswer::YesToAll: {
        TSaveResult result = SaveImage(capture, fileName, settings);
        result.turnOffConfirmation = true;
        return result;
    }
    case TOverwriteAnswer::Cancel:
        return {TSaveStatus::Cancelled, fileName,
                QStringLiteral("%1 already exists and was kept; the grab was cancelled.")
                    .arg(fileName)};
    // No falls through to the Declined result below.
    case TOverwriteAnswer::No:
        break;
    }
    return {TSaveStatus::Declined, fileName,
            QStringLiteral("%1 already exists and was kept.").arg(fileName)};
}

TSaveResult TGrabber::SaveImage(const TCapture &capture, const QString &fileName,
                                const TSaveSettings &settings)
{
    // The result starts as Failed and turns into Saved only when a writer returns true; the
    // writers are handed message to explain a failure.
    TSaveResult result{TSaveStatus::Failed, fileName, {}};
    if (capture.isNull()) {
        result.message = QStringLiteral("Nothing was saved: there is no captured picture.");
        return result;
    }
    bool written = false;
    // The JPEG writer also receives the quality and the grabber's encoder.
    switch (ImageFormatOf(settings.imageExtension)) {
    case TImageFormat::Bmp:
        written = WriteBmpFile(fileName, capture.image, &result.message);
        break;
    case TImageFormat::Png:
        written = WritePngFile(fileName, capture.image, capture.record, &result.message);
        break;
    case TImageFormat::Jpeg:
        written = WriteJpegFile(fileName, capture.image, settings.jpegQuality, capture.record,
                                m_encoder, &result.message);
        break;
    }
    if (written)
        result.status = TSaveStatus::Saved;
    return result;
}

TGrabResult TGrabber::Grab(const QImage &current, const TFrameRecord &record,
                           const QString &fileName, const TCaptureSettings &capture,
                           const TSaveSettings &save, const TOverwriteQuestion &ask)
{
    TGrabResult result;
    QString why;
    result.capture = Capture(current, record, capture, &why);
    // A failed capture becomes a Failed save carrying Capture's reason, so callers read a single
    // outcome for both steps.
    if (result.capture.isNull()) {
        result.save = {TSaveStatus::Failed, fileName, why};
        return result;
    }
    result.save = ConfirmSave(result.capture, fileName, save, ask);
    return result;
}

void CopyToClipboard(const TCapture &capture)
{
    // A grab without a picture leaves the clipboard as it was.
    if (!capture.frame.isNull())
        QGuiApplication::clipboard()->setImage(capture.frame);
}

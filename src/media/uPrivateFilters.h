#pragma once
// The private decoder packages: our own GStreamer plugin modules kept in a
// folder beside the program (LAV/: a splitter source, a video and an audio
// decoder; ffdshow/: a video and an audio decoder), loaded by the program
// itself and never put on the system plugin path, with the settings files
// that come with them.
//
// Settings: a package's .reg file is imported into the program's settings
// store under Software\NVR while the program runs. Each element names its own
// key in its "settings-key" metadata; when the program makes an element of a
// package it reads that key and sets every value on the element's property of
// the same name (a DWORD as a number, a string as GStreamer parses a property
// value), so the modules need nothing of the program.

#include "mf/mfGuid.h"

#include <QString>

#include <functional>

#include <gst/gst.h>

class TDecoderMan;
class TMediaFactory;
struct TFilterRec;

namespace privatefilters {
extern const TGuid FfdshowVideo, FfdshowAudio, LAVSplitterSource, LAVAudio, LAVVideo;
// The key the packages' settings live under, and only while the program runs.
inline constexpr char kSettingsKey[] = "Software\\NVR";
// The settings store the packages use (the user's registry unless set).
void SetSettingsStore(const QString &registryFile);
QString SettingsStore();
// Gives an element of a package the values of the key it names.
void ApplySettings(GstElement *element);
} // namespace privatefilters

class TPrivateFilters
{
public:
    // Shows a message the user must see (a message box, or standard error
    // without a screen); standard error when not set.
    std::function<void(const QString &message)> OnMessage;
    // A module refused for not being a plugin of this GStreamer; standard
    // error when not set.
    std::function<void(const QString &line)> OnRefused;

    // Imports the .reg file into the settings store, else shows `message`.
    bool ImportSettings(const QString &path, const QString &message);
    // Removes Software\NVR from the settings store.
    void DeleteSettings();
    // At exit: DeleteSettings, and the store file too when the installation
    // made it and nothing else was stored in it since (a run that stores no
    // settings leaves no file behind).
    void RemoveSettings();
    // Registers the two ffdshow factories for the module (a missing module
    // leaves them empty) and finds or adds their records.
    void InstallFfdshow(const QString &modulePath);
    // For each LAV module: its factory when the file exists, its record always.
    void InstallLav(QString folder);
    // The whole installation from the private folder: settings deleted and
    // imported again, then both packages installed.
    void Install(const QString &folder);

    // Private filters on: the packages' decoders are tried first, the ffdshow
    // video decoder goes behind any video decoder, files open with the LAV
    // splitter source.
    void UsePrivate(TDecoderMan &video, TDecoderMan &audio, TMediaFactory &factory);
    // Off: their instances are released and the candidates emptied; the
    // preferred source and the filter behind the video decoder stay.
    void StopUsingPrivate(TDecoderMan &video, TDecoderMan &audio);

    // The record of one of the five filters, found or added.
    TFilterRec *Record(const TGuid &classId) const;

private:
    void refuse(const QString &modulePath, const QString &why);

    bool m_storeChecked = false;
    bool m_storeMadeHere = false;
};

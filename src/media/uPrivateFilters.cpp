/*
 * Installs two packages of private plugin modules from a folder and wires their records into
 * decoding. Install imports each package's registry settings file into the settings store, loads
 * the modules into TPrivateFactories and registers a private-kind record per filter in the global
 * TFilterRecs. UsePrivate points the video and audio decoder managers and the media factory at
 * those records; StopUsingPrivate drops their instances and clears the candidate lists. When a
 * private element is created, ApplySettings copies the stored values under its factory's settings
 * key onto matching object properties.
 */
#include "uPrivateFilters.h"

#include "prefs/uRegImport.h"
#include "uDecoders.h"
#include "uFilterRecs.h"
#include "uMediaFactory.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace privatefilters {
const TGuid FfdshowVideo = GuidFromText("{04FE9017-F873-410E-871E-AB91661A4EF7}"),
            FfdshowAudio = GuidFromText("{0F40E1E5-4F79-4988-B1A9-CC98794E6B55}"),
            LAVSplitterSource = GuidFromText("{B98D13E7-55DB-4385-A33D-09FD1BA26338}"),
            LAVAudio = GuidFromText("{E8E73B6B-4CB3-44A4-BE99-4F7BCB96E491}"),
            LAVVideo = GuidFromText("{EE30215D-164F-4A92-A4EB-9D4C13390F9F}");
} // namespace privatefilters

namespace {

struct TPackageFilter {
    const TGuid &classId;
    const char *name;
    // ffdshow video and audio share one module file.
    const char *module; // file name in its package folder
};

// Record names and modules of the packages' filters.
const TPackageFilter kFilters[] = {
    {privatefilters::FfdshowVideo, "Private ffdshow Video decoder", "ffdshow.so"},
    {privatefilters::FfdshowAudio, "Private ffdshow Audio decoder", "ffdshow.so"},
    {privatefilters::LAVSplitterSource, "Private LAV Splitter Source", "LAVSplitter.so"},
    {privatefilters::LAVAudio, "Private LAV Audio Decoder", "LAVAudio.so"},
    {privatefilters::LAVVideo, "Private LAV Video Decoder", "LAVVideo.so"},
};

const TPackageFilter &filterOf(const TGuid &classId)
{
    for (const TPackageFilter &f : kFilters)
        if (f.classId == classId)
            return f;
    // An unknown identifier falls back to the first row, so Record names it after the ffdshow
    // video decoder.
    return kFilters[0];
}

QString &storePath()
{
    // Initialized from the default store path on first use; SetSettingsStore replaces it for all
    // later reads.
    static QString path = TRegistryDb::defaultPath();
    return path;
}

void printLine(const QString &text)
{
    // Written in the local 8-bit encoding, one message per line.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The folder with a trailing separator: file names are appended to it.
QString asFolder(const QString &folder)
{
    // An empty folder stays empty, so appended names stay relative: "pkg" becomes "pkg/", while ""
    // stays "".
    return folder.endsWith(u'/') || folder.isEmpty() ? folder : folder + u'/';
}

} // namespace

namespace privatefilters {

void SetSettingsStore(const QString &registryFile)
{
    storePath() = registryFile;
}

QString SettingsStore()
{
    return storePath();
}

void ApplySettings(GstElement *element)
{
    GstElementFactory *factory = element ? gst_element_get_factory(element) : nullptr;
    // Only elements whose factory declares settings-key metadata get settings; its value is the
    // key path in the store.
    const char *key = factory ? gst_element_factory_get_metadata(factory, "settings-key") : nullptr;
    if (!key)
        return;
    TRegistryDb db(storePath(), false);
    const QString path = QString::fromUtf8(key);
    const std::optional<QStringList> names = db.valueNames(path);
    for (const QString &name : names.value_or(QStringList())) {
        const QByteArray property = name.toUtf8();
        // Stored names that are not properties of the element's class are skipped.
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), property.constData()))
            continue;
        const std::optional<TRegValue> value = db.value(path, name);
        if (!value)
            continue;
        const std::optional<quint32> number = value->toDword();
        // A DWORD value is passed as decimal text and anything else as its string form;
        // gst_util_set_object_arg converts the text to the property's type.
        const QString text =
            number ? QString::number(*number) : value->toString().value_or(QString());
        gst_util_set_object_arg(G_OBJECT(element), property.constData(), text.toUtf8().constData());
    }
}

} // namespace privatefilters

bool TPrivateFilters::ImportSettings(const QString &path, const QString &message)
{
    // A missing settings file is reported through OnMessage when set, otherwise on stderr, and
    // nothing is imported.
    if (!QFileInfo(path).isFile()) {
        if (OnMessage)
            OnMessage(message);
        else
            printLine(message);
        return false;
    }
    TRegistryDb db(privatefilters::SettingsStore());
    return regImportFile(db, path).ok;
}

void TPrivateFilters::DeleteSettings()
{
    TRegistryDb db(privatefilters::SettingsStore(), false);
    regDeleteKey(db, QLatin1String(privatefilters::kSettingsKey));
}

void TPrivateFilters::RemoveSettings()
{
    DeleteSettings();
    const QString store = privatefilters::SettingsStore();
    // The store file is removed only when Install found it absent and no values remain in it.
    if (m_storeMadeHere && !TRegistryDb(store, false).holdsValues())
        QFile::remove(store);
}

void TPrivateFilters::refuse(const QString &modulePath, const QString &why)
{
    const QString line =
        QStringLiteral("kadrex: private filter module %1 refused: %2").arg(modulePath, why);
    if (OnRefused)
        OnRefused(line);
    else
        printLine(line);
}

void TPrivateFilters::InstallFfdshow(const QString &modulePath)
{
    for (const TGuid *id : {&privatefilters::FfdshowVideo, &privatefilters::FfdshowAudio}) {
        QString why;
        // A refusal of the video entry skips the audio one. Both records are still registered; a
        // refused record finds no factory and makes no element.
        if (!TPrivateFactories::Global().Add(*id, modulePath, &why)) {
            refuse(modulePath, why);
            break; // the same module for both
        }
    }
    Record(privatefilters::FfdshowVideo);
    Record(privatefilters::FfdshowAudio);
}

void TPrivateFilters::InstallLav(QString folder)
{
    folder = asFolder(folder);
    for (const TGuid *id : {&privatefilters::LAVSplitterSource, &privatefilters::LAVAudio,
                            &privatefilters::LAVVideo}) {
        const QString module = folder + QLatin1String(filterOf(*id).module);
        QString why;
        // A missing module file is skipped silently and leaves no factory entry; a present one
        // that fails to load is reported.
        if (QFileInfo(module).isFile() && !TPrivateFactories::Global().Add(*id, module, &why))
            refuse(module, why);
        Record(*id);
    }
}

void TPrivateFilters::Install(const QString &folder)
{
    const QString f = asFolder(folder);
    // Checked once per object, so a store created by the first Install still counts as made here
    // on later calls.
    if (!m_storeChecked) {
        m_storeChecked = true;
        m_storeMadeHere = !QFileInfo::exists(privatefilters::SettingsStore());
    }
    // Both packages' settings live under the one key: it is emptied once, so
    // that the second import does not wipe the first.
    DeleteSettings();
    ImportSettings(f + QStringLiteral("LAV/LBV.reg"),
                   QStringLiteral("Unable to install LAV private filters"));
    ImportSettings(f + QStringLiteral("ffdshow/NVR.reg"),
                   QStringLiteral("Cannot install ffdshow private filters"));
    InstallFfdshow(f + QStringLiteral("ffdshow/ffdshow.so"));
    InstallLav(f + QStringLiteral("LAV/"));
}

TFilterRec *TPrivateFilters::Record(const TGuid &classId) const
{
    // An existing record keeps the kind it was registered with.
    return TFilterRecs::Global().FindOrAdd(classId, QLatin1String(filterOf(classId).name),
                                           fkPrivate);
}

void TPrivateFilters::UsePrivate(TDecoderMan &video, TDecoderMan &audio, TMediaFactory &factory)
{
    using namespace privatefilters;
    video.PostDecoderFilter = Record(FfdshowVideo);
    // This also empties the factory's device cache.
    factory.SetPreferredSource(Record(LAVSplitterSource));
    // Candidates are listed LAV first, ffdshow second.
    video.Candidates = {Record(LAVVideo), Record(FfdshowVideo)};
    audio.Candidates = {Record(LAVAudio), Record(FfdshowAudio)};
}

void TPrivateFilters::StopUsingPrivate(TDecoderMan &video, TDecoderMan &audio)
{
    for (const TPackageFilter &f : kFilters)
        TFilterRecs::Global().ReleaseInstance(Record(f.classId));
    video.Candidates.clear();
    audio.Candidates.clear();
}

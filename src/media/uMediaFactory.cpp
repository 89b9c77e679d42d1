/*
 * Picks how to open a media file from its extension and caches the probed result per file name.
 * CreateDevice maps the extension to a rule and builds the ordered list of (source, splitter)
 * record pairs for it. It then constructs a TFileDevice from each pair until one is usable, under
 * a bounded probe time. The constructor registers the fixed records in the global filter registry.
 * SetPreferredSource swaps the source tried first and empties the cache, so later devices use it.
 */
#include "uMediaFactory.h"

#include "mf/mfSourceBin.h"
#include "uFilterRecs.h"
#include "uGrapheMan.h"

#include <optional>
#include <utility>
#include <vector>

namespace {
// Milliseconds allowed for probing one file across all its choices, held by the TDiscoveryBudget
// in CreateDevice.
constexpr int kProbeBudgetMs = 5000;

// How a file of an extension is opened: the order of (source, splitter) pairs tried.
enum class TSourceRule { Mpeg, Avi, Asf, Wave, DV };

struct TExtensionRule {
    const char *extension;
    TSourceRule rule;
};

// The preferred source reads every container of the MPEG row; the later
// containers users meet (WebM, Ogg, Flash, 3GP, MXF, HDV and camcorder
// transport streams, DivX) take the same row.
constexpr TExtensionRule kExtensionRules[] = {
    {".mts", TSourceRule::Mpeg},  {".m2ts", TSourceRule::Mpeg}, {".mkv", TSourceRule::Mpeg},
    {".mov", TSourceRule::Mpeg},  {".mp4", TSourceRule::Mpeg},  {".3g2", TSourceRule::Mpeg},
    {".ts", TSourceRule::Mpeg},   {".mpg", TSourceRule::Mpeg},  {".mpeg", TSourceRule::Mpeg},
    {".m1v", TSourceRule::Mpeg},  {".mp2", TSourceRule::Mpeg},  {".mpe", TSourceRule::Mpeg},
    {".vob", TSourceRule::Mpeg},  {".m4v", TSourceRule::Mpeg},  {".m2v", TSourceRule::Mpeg},
    {".webm", TSourceRule::Mpeg}, {".ogv", TSourceRule::Mpeg},  {".flv", TSourceRule::Mpeg},
    {".3gp", TSourceRule::Mpeg},  {".mxf", TSourceRule::Mpeg},  {".m2t", TSourceRule::Mpeg},
    {".mod", TSourceRule::Mpeg},  {".tod", TSourceRule::Mpeg},  {".divx", TSourceRule::Mpeg},
    {".avi", TSourceRule::Avi},   {".ivf", TSourceRule::Avi},   {".wmv", TSourceRule::Asf},
    {".asf", TSourceRule::Asf},   {".wav", TSourceRule::Wave},  {".dv", TSourceRule::DV},
    {".dif", TSourceRule::DV},
};

std::optional<TSourceRule> RuleOf(const QString &extension)
{
    // Linear, case-insensitive match on the extension with its dot: ".MKV" and ".mkv" both give
    // the MPEG rule, while "mkv" gives none.
    for (const TExtensionRule &row : kExtensionRules)
        if (extension.compare(QLatin1String(row.extension), Qt::CaseInsensitive) == 0)
            return row.rule;
    return std::nullopt;
}

} // namespace

TGrapheMan *TGrapheComponent::GrapheMan() const
{
    // Null once the session object is destroyed, since the QPointer clears itself.
    return static_cast<TGrapheMan *>(m_grapheMan.data());
}

void TGrapheComponent::SetGrapheMan(TGrapheMan *session)
{
    m_grapheMan = session;
}

TMediaFactory::TMediaFactory(QObject *owner) : TGrapheComponent(owner)
{
    // FindOrAdd returns the existing global records when another factory registered them first, so
    // all factories share the same records and instances.
    TFilterRecs &recs = TFilterRecs::Global();
    LAVSplitterSource =
        recs.FindOrAdd(clsids::LAVSplitterSource, QStringLiteral("LAV Splitter Source"), fkSystem);
    FileSourceAsync =
        recs.FindOrAdd(clsids::FileSourceAsync, QStringLiteral("File Source (Async.)"), fkSystem);
    AVISplitter = recs.FindOrAdd(clsids::AVISplitter, QStringLiteral("AVI Splitter"), fkSystem);
    WMASFReader = recs.FindOrAdd(clsids::WMASFReader, QStringLiteral("WM ASF Reader"), fkSystem);
    WaveParser = recs.FindOrAdd(clsids::WaveParser, QStringLiteral("Wave Parser"), fkSystem);
    MPEG2Splitter =
        recs.FindOrAdd(clsids::MPEG2Splitter, QStringLiteral("MPEG-2 Splitter"), fkSystem);
    MPEGIStreamSplitter = recs.FindOrAdd(clsids::MPEGIStreamSplitter,
                                         QStringLiteral("MPEG-I Stream Splitter"), fkSystem);
    DVSplitter = recs.FindOrAdd(guids::CLSID_DVSplitter, QStringLiteral("DV Splitter"), fkSystem);
    // The LAV record is the default preferred source and what SetPreferredSource falls back to.
    m_preferred = LAVSplitterSource;
}

TMediaFactory::~TMediaFactory()
{
    // Deletes the cached devices, which the cache owns.
    ClearCache();
}

void TMediaFactory::ClearCache()
{
    qDeleteAll(m_cache);
    m_cache.clear();
}

QString TMediaFactory::Extension(const QString &fileName)
{
    // Takes the last dot, and the text after it must hold no path separator or colon:
    // "/clips.v2/take" gives ".v2/take", which is rejected as empty.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString ext = fileName.mid(dot);
    if (ext.contains(u'/') || ext.contains(u':'))
        return {};
    return ext.toLower();
}

TFileDevice *TMediaFactory::GetDevice(const QString &fileName)
{
    TGrapheMan *session = GrapheMan();
    // Without a session, nothing is looked up or created.
    if (!session)
        return nullptr;
    TFileDevice *device = m_cache.value(fileName);
    if (!device) {
        // A name without a device (extension not handled) is tried again.
        device = CreateDevice(fileName);
        m_cache.insert(fileName, device);
    }
    // The device is re-stamped with the current session on every call, even when cached.
    if (device)
        device->OwningSession = session;
    return device;
}

TFileDevice *TMediaFactory::CreateDevice(const QString &fileName)
{
    using TChoice = std::pair<TFilterRec *, TFilterRec *>;
    const std::optional<TSourceRule> rule = RuleOf(Extension(fileName));
    if (!rule)
        return nullptr;
    std::vector<TChoice> choices;
    switch (*rule) {
    case TSourceRule::Mpeg:
        // The preferred source reads the file on its own, so its splitter slot is null; the file
        // source pairs need a splitter.
        choices = {{m_preferred, nullptr},
                   {FileSourceAsync, MPEG2Splitter},
                   {FileSourceAsync, MPEGIStreamSplitter}};
        break;
    case TSourceRule::Avi:
        choices = {{m_preferred, nullptr}, {FileSourceAsync, AVISplitter}};
        break;
    case TSourceRule::Asf:
        choices = {{m_preferred, nullptr}, {WMASFReader, nullptr}};
        break;
    case TSourceRule::Wave:
        // Wave files never go to the preferred source.
        choices = {{FileSourceAsync, WaveParser}};
        break;
    case TSourceRule::DV:
        choices = {{m_preferred, nullptr}, {FileSourceAsync, DVSplitter}};
        break;
    }
    // A private source whose module is missing is followed by the default
    // one, which reads what it would have read: the splitters after it do
    // not read MP4 or Matroska.
    if (choices.front().first == m_preferred && m_preferred->Kind == fkPrivate)
        choices.insert(choices.begin() + 1, {LAVSplitterSource, nullptr});
    // However the file misbehaves, probing it ends within a few seconds.
    const TDiscoveryBudget budget(kProbeBudgetMs);
    // For a ".mkv" with a private preferred source, the order is: the private source, the default
    // LAV source, then the file source with each MPEG splitter. The first usable device is
    // returned.
    for (size_t i = 0; i < choices.size(); ++i) {
        auto *device = new TFileDevice(fileName, choices[i].first, choices[i].second);
        // The last choice is returned even when unusable, so a handled extension always yields a
        // device; earlier unusable ones are deleted.
        if (device->Usable || i + 1 == choices.size())
            return device;
        delete device;
    }
    return nullptr;
}

bool TMediaFactory::IsVideoExtension(const QString &extension)
{
    const std::optional<TSourceRule> rule = RuleOf(extension);
    // Wave is the only rule that is not video; unknown extensions give false.
    return rule && *rule != TSourceRule::Wave;
}

void TMediaFactory::SetPreferredSource(TFilterRec *rec)
{
    // Null, or a record with a null identifier, restores the LAV default.
    m_preferred = rec && !rec->ClassId.isNull() ? rec : LAVSplitterSource;
    // Cached devices were probed with the old source, so they are deleted.
    ClearCache();
}

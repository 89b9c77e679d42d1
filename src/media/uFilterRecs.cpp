/*
 * Turns class identifiers into GStreamer elements and keeps the registry records that hold them. A
 * system record is made by CreateSystemFilter, which first tries a fixed table of source and
 * splitter bins and then any registered element factory whose name-derived identifier matches. A
 * private record is made from a factory that TPrivateFactories found in a plugin file loaded by
 * path. GetInstance makes the element on first use, and the record keeps one reference until
 * ReleaseInstance or the registry's destruction drops it.
 */
#include "uFilterRecs.h"

#include "filters/uDVGuard.h"
#include "mf/mfSourceBin.h"
#include "uPrivateFilters.h"

#include <QFile>
#include <QFileInfo>

#include <QHash>

#include <functional>

namespace clsids {
// Parsed at static initialization; these are the keys of the fixed table in fixedMakers and of the
// records the media factory registers.
const TGuid LAVSplitterSource = GuidFromText("{B98D13E7-55DB-4385-A33D-09FD1BA26338}"),
            FileSourceAsync = GuidFromText("{E436EBB5-524F-11CE-9F53-0020AF0BA770}"),
            AVISplitter = GuidFromText("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}"),
            WMASFReader = GuidFromText("{187463A0-5BB7-11D3-ACBE-0080C75E246E}"),
            WaveParser = GuidFromText("{D51BD5A1-7548-11CF-A520-0080C77EF58A}"),
            MPEG2Splitter = GuidFromText("{3AE86B20-7BE8-11D1-ABE6-00A0C905F375}"),
            MPEGIStreamSplitter = GuidFromText("{336475D0-942A-11CE-A870-00AA002FEAB5}");
}

namespace {

GstElement *ownedRef(GstElement *element)
{
    // A newly made element carries a floating reference; sinking it turns that into the ordinary
    // reference the record keeps and later unrefs.
    return element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr;
}

bool factoryExists(const char *name)
{
    // gst_element_factory_find returns a new reference, which is dropped at once: only whether the
    // name is registered matters.
    GstElementFactory *f = gst_element_factory_find(name);
    if (f)
        gst_object_unref(f);
    return f != nullptr;
}

// A source or splitter bin whose demuxers are all present.
GstElement *splitterOf(const QStringList &demuxers, bool readsFile)
{
    // One missing demuxer rejects the whole bin, so the MPEG-2 entry, with two demuxers, is made
    // only when both plugins are installed.
    for (const QString &d : demuxers)
        if (!factoryExists(d.toUtf8().constData()))
            return nullptr;
    return readsFile ? MfCreateSourceBin(demuxers) : MfCreateSplitterBin(demuxers);
}

using TMaker = std::function<GstElement *()>;

GstElement *dvGuardFor(const char *demuxFactory)
{
    // Only the DV demuxer gets a guard element; every other demuxer name gets nullptr.
    return qstrcmp(demuxFactory, "dvdemux") == 0 ? TDVGuard::Create() : nullptr;
}

const QHash<TGuid, TMaker> &fixedMakers()
{
    // Every source and splitter made here checks DV frames before the DV
    // splitter decodes them.
    [[maybe_unused]] static const bool guarded = (MfSetDemuxerGuard(dvGuardFor), true);
    // Built once, but the lambdas run on every lookup: each CreateSystemFilter call for a fixed
    // identifier makes a new element, and splitterOf re-checks the plugins each time.
    static const QHash<TGuid, TMaker> makers = {
        {clsids::LAVSplitterSource, [] { return MfCreateSourceBin({}); }},
        {clsids::FileSourceAsync, [] { return gst_element_factory_make("filesrc", nullptr); }},
        {clsids::AVISplitter, [] { return splitterOf({"avidemux"}, false); }},
        {clsids::WMASFReader, [] { return splitterOf({"asfdemux"}, true); }},
        {clsids::WaveParser, [] { return splitterOf({"wavparse"}, false); }},
        {clsids::MPEG2Splitter,
         [] {
             return splitterOf({"tsdemux", "mpegpsdemux"}, false);
         }},
        {clsids::MPEGIStreamSplitter, [] { return splitterOf({"mpegpsdemux"}, false); }},
        {guids::CLSID_DVSplitter, [] { return splitterOf({"dvdemux"}, false); }},
    };
    return makers;
}

// Identifier -> factory name of every element factory, built once.
QString factoryNameFor(const TGuid &classId)
{
    // Cached across calls and rebuilt only when the registry's feature list cookie changes, as it
    // does after a plugin file is loaded, so factories of private modules become findable without
    // a restart.
    static QHash<TGuid, QString> names;
    static guint cookie = 0;
    GstRegistry *registry = gst_registry_get();
    if (names.isEmpty() || cookie != gst_registry_get_feature_list_cookie(registry)) {
        names.clear();
        cookie = gst_registry_get_feature_list_cookie(registry);
        GList *features = gst_registry_get_feature_list(registry, GST_TYPE_ELEMENT_FACTORY);
        for (GList *l = features; l; l = l->next) {
            const QString name = QString::fromUtf8(gst_plugin_feature_get_name(l->data));
            // Two factories with the same identifier leave the later one in the table, since
            // insert replaces the value.
            names.insert(FactoryClassId(name), name);
        }
        gst_plugin_feature_list_free(features);
    }
    // An unknown identifier yields an empty name, which CreateSystemFilter turns into nullptr.
    return names.value(classId);
}

// A private splitter source goes into the program's source bin, which finds
// its streams before the graph runs; any other element takes its settings.
GstElement *createPrivate(GstElementFactory *factory)
{
    const QString name = QString::fromUtf8(gst_plugin_feature_get_name(factory));
    // Reader factories are wrapped by name in a source bin and get no settings here.
    if (MfIsReaderFactory(name))
        return MfCreateSourceBin({name});
    GstElement *made = gst_element_factory_create(factory, nullptr);
    // Settings are found through the factory's settings-key metadata; an element without it is
    // returned as made.
    if (made)
        privatefilters::ApplySettings(made);
    return made;
}

} // namespace

GstElement *CreateSystemFilter(const TGuid &classId)
{
    // A null identifier returns before either table is consulted.
    if (classId.isNull())
        return nullptr;
    // The fixed table wins over the registry, so those identifiers never reach factoryNameFor.
    const auto fixed = fixedMakers().constFind(classId);
    if (fixed != fixedMakers().constEnd())
        return (*fixed)();
    const QString name = factoryNameFor(classId);
    return name.isEmpty() ? nullptr : gst_element_factory_make(name.toUtf8().constData(), nullptr);
}

TFilterRecs &TFilterRecs::Global()
{
    // Function-local static: built on first use and destroyed at exit, when its destructor drops
    // the held instances.
    static TFilterRecs recs;
    return recs;
}

TFilterRecs::~TFilterRecs()
{
    // Only the record's own reference is dropped; pointers handed out by GetInstance become
    // invalid unless something else holds the element.
    for (auto &rec : m_recs)
        if (rec->Instance)
            gst_object_unref(rec->Instance);
}

TFilterRec *TFilterRecs::FindOrAdd(const TGuid &classId, const QString &name, quint8 kind)
{
    // Newest first, matching both identifier and exact name; a match is returned with its original
    // kind, whatever kind is passed.
    for (auto it = m_recs.rbegin(); it != m_recs.rend(); ++it)
        if ((*it)->ClassId == classId && (*it)->Name == name)
            return it->get();
    // Records live in unique_ptrs, so a returned pointer stays valid while the vector grows.
    auto rec = std::make_unique<TFilterRec>();
    rec->ClassId = classId;
    rec->Name = name;
    rec->Kind = kind;
    m_recs.push_back(std::move(rec));
    return m_recs.back().get();
}

GstElement *TFilterRecs::GetInstance(TFilterRec *rec)
{
    if (!rec)
        return nullptr;
    // The held instance is returned without adding a reference; the record keeps ownership.
    if (rec->Instance)
        return rec->Instance;
    GstElement *made = nullptr;
    // An own-instance record is never made here: it stays null until ReleaseInstance hands it an
    // element.
    if (rec->Kind == fkSystem) {
        made = CreateSystemFilter(rec->ClassId);
    } else if (rec->Kind == fkPrivate) {
        TPrivateFactory *f = TPrivateFactories::Global().Find(rec->ClassId);
        // A private record whose module was never added, or was added from a missing file, has no
        // factory and yields nullptr.
        if (f && f->Factory)
            made = createPrivate(f->Factory);
    }
    // A failed creation stores nullptr, so the next call tries again.
    rec->Instance = ownedRef(made);
    return rec->Instance;
}

void TFilterRecs::ReleaseInstance(TFilterRec *rec, GstElement *value)
{
    if (!rec)
        return;
    // An own-instance record takes value as its new instance: the same pointer or nullptr leaves
    // it untouched, and a different one replaces the old one, which is unreffed.
    if (rec->Kind == fkOwnInstance) {
        if (value && value != rec->Instance) {
            gst_object_ref_sink(value);
            if (rec->Instance)
                gst_object_unref(rec->Instance);
            rec->Instance = value;
        }
        return;
    }
    // Other kinds drop their reference and clear the slot, so the next GetInstance makes a fresh
    // element.
    if (rec->Instance)
        gst_object_unref(rec->Instance);
    rec->Instance = nullptr;
}

TPrivateFactories &TPrivateFactories::Global()
{
    static TPrivateFactories factories;
    return factories;
}

TPrivateFactories::~TPrivateFactories()
{
    Clear();
}

void TPrivateFactories::Clear()
{
    // GStreamer never unloads a module; dropping the references is the release.
    for (auto &e : m_entries) {
        if (e->Factory)
            gst_object_unref(e->Factory);
        if (e->Module)
            gst_object_unref(e->Module);
    }
    m_entries.clear();
}

namespace {

bool factoryHasClassId(GstElementFactory *factory, const TGuid &classId)
{
    const QString name = QString::fromUtf8(gst_plugin_feature_get_name(factory));
    // First by the identifier derived from the factory name, the same rule the system lookup uses.
    if (FactoryClassId(name) == classId)
        return true;
    const char *meta = gst_element_factory_get_metadata(factory, "class-id");
    // Otherwise by the element's class-id metadata, parsed as registry text.
    return meta && GuidFromText(QString::fromUtf8(meta)) == classId;
}

} // namespace

TPrivateFactory *TPrivateFactories::Add(const TGuid &classId, const QString &modulePath,
                                        QString *refusal)
{
    auto entry = std::make_unique<TPrivateFactory>();
    entry->ClassId = classId;
    entry->ModulePath = modulePath;
    // A missing file skips loading: Module and Factory stay null and the entry is still stored
    // below.
    const bool exists = QFileInfo(modulePath).isFile();
    GError *error = nullptr;
    if (exists)
        entry->Module = gst_plugin_load_file(QFile::encodeName(modulePath).constData(), &error);
    // The load message is captured before the error is cleared, to become the refusal reason.
    const QString why = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    if (entry->Module) {
        GList *features = gst_registry_get_feature_list_by_plugin(
            gst_registry_get(), gst_plugin_get_name(entry->Module));
        // Stops at the first element factory with this identifier and takes its own reference,
        // since the list is freed right after.
        for (GList *l = features; l && !entry->Factory; l = l->next)
            if (GST_IS_ELEMENT_FACTORY(l->data) &&
                factoryHasClassId(GST_ELEMENT_FACTORY(l->data), classId))
                entry->Factory = GST_ELEMENT_FACTORY(gst_object_ref(l->data));
        gst_plugin_feature_list_free(features);
    }
    // Refused only when the file exists. An unloadable plugin reports GStreamer's message; a
    // loaded one without the element reports the module path and identifier.
    if (exists && !entry->Factory) {
        if (refusal)
            *refusal = !why.isEmpty() ? why
                                      : QStringLiteral("%1 has no element of class %2")
                                            .arg(modulePath, GuidToText(classId));
        if (entry->Module)
            gst_object_unref(entry->Module);
        return nullptr;
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

TPrivateFactory *TPrivateFactories::Find(const TGuid &classId) const
{
    // Newest first, so a later Add for the same identifier shadows an earlier entry, including one
    // without a factory.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->ClassId == classId)
            return it->get();
    return nullptr;
}

/*
 * Keeps the program's preferences in one of three stores picked at run time: an ini file beside
 * the executable (portable), a key in the registry database, or none. DetectMode chooses the mode
 * from whichever store already exists, and createBackend builds the matching backend and then
 * removes the stores of the other modes. An event filter on the owner window runs the cycle: the
 * first Show event detects the mode, lets the window show, then loads the registered action lists;
 * the Close event asks for a mode when there is none, saves, and may refuse the close. Save wraps
 * all writes between the backend's BeginSave and EndSave: bookkeeping values at the root, then
 * each action list inside its own section.
 */
#include "uPreferences.h"

#include "actions/uActionList.h"
#include "actions/uRunStatus.h"
#include "prefs/uProductInfo.h"
#include "uIniPreferences.h"
#include "uRegPreferences.h"
#include "uRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <cstdio>

namespace {

// Parent of the product key; deleteOtherStores removes it as well once the product key was its
// last subkey.
const QString kMakerKey = QStringLiteral("Software\\") + QLatin1String(product::kMaker);

// Font sub-section value names, in the written order.
const QString kCharset = QStringLiteral("Charset"), kColor = QStringLiteral("Color"),
              kName = QStringLiteral("Name"), kPitch = QStringLiteral("Pitch"),
              kPixelsPerInch = QStringLiteral("PixelsperInch"), kSize = QStringLiteral("Size"),
              kBold = QStringLiteral("Bold"), kItalic = QStringLiteral("Italic"),
              kStrikeOut = QStringLiteral("StrikeOut"), kUnderline = QStringLiteral("Underline");

// Flushed at once, so that the line is out even though the program goes on closing right after.
void printToStderr(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
}

} // namespace

// The executable's path gives the ini file's folder and the ExeName value; the registry database
// is the default file.
TPrefsLocations TPrefsLocations::fromApplication()
{
    return {QCoreApplication::applicationFilePath(), TRegistryDb::defaultPath()};
}

// The none backend is there from the start, so the read calls have a backend before DetectMode
// runs. The filter is only installed on a widget or window; for any other owner nothing here calls
// FirstShow or CloseQuery.
TNorvanePreferences::TNorvanePreferences(QObject *owner, TPrefsLocations where)
    : QObject(owner), titre(QLatin1String(product::kTitle)), version(product::versionText()),
      m_where(std::move(where)), m_backend(std::make_unique<TNonePreferencesMan>())
{
    if (owner && (owner->isWidgetType() || owner->isWindowType())) {
        m_window = owner;
        owner->installEventFilter(this);
    }
}

// With OnSaveError cleared, a failed flush of the ini file in dropBackend goes through
// TRunStatus::ReportFailure instead of the window.
TNorvanePreferences::~TNorvanePreferences()
{
    // The window may be half destroyed by now: a late failure goes to stderr.
    OnSaveError = nullptr;
    dropBackend();
}

// The executable's folder plus the title, e.g. /opt/app/bin/app gives /opt/app/bin/<titre>.ini.
QString TNorvanePreferences::IniFileName() const
{
    return QFileInfo(m_where.exePath).absolutePath() + QLatin1Char('/') + titre +
           QStringLiteral(".ini");
}

// Software\<maker>\<titre>, under kMakerKey.
QString TNorvanePreferences::RegistryKey() const
{
    return kMakerKey + QLatin1Char('\\') + titre;
}

QString TNorvanePreferences::AskCaption() const
{
    return QStringLiteral("Saving the preferences of %1").arg(titre);
}

// ---- Modes ---------------------------------------------------------------

void TNorvanePreferences::DetectMode()
{
    // The ini file wins when both stores exist. The registry database is opened without creating
    // it, so a missing database file gives spNone.
    if (QFileInfo::exists(IniFileName()))
        m_mode = TSavePreferences::spPortable;
    else if (TRegistryDb(m_where.registryFile, false).keyExists(RegistryKey()))
        m_mode = TSavePreferences::spRegistre;
    else
        m_mode = TSavePreferences::spNone;
    createBackend();
}

void TNorvanePreferences::SetMode(TSavePreferences mode)
{
    // Choosing the current mode again keeps the backend and does not delete any store.
    if (mode == m_mode)
        return;
    m_mode = mode;
    createBackend();
}

// Only an ini backend is flushed here; any other backend is dropped as it is. True unless a flush
// was tried and failed.
bool TNorvanePreferences::dropBackend()
{
    // A failed save was reported when it failed: the ini file is not tried
    // (and reported) again unless something changed since.
    auto *ini = dynamic_cast<TIniPreferencesMan *>(m_backend.get());
    QString error;
    // Short-circuit order: no ini backend counts as flushed, and so does one whose earlier flush
    // already failed, so its error is not reported twice.
    const bool flushed = !ini || ini->FlushFailed() || ini->Flush(&error);
    if (!flushed)
        reportSaveError(error);
    m_backend.reset();
    return flushed;
}

void TNorvanePreferences::createBackend()
{
    // The old backend is flushed and dropped before the new one is built, so a switch from
    // portable writes the ini file out just before deleteOtherStores removes it.
    dropBackend();
    switch (m_mode) {
    case TSavePreferences::spRegistre:
        m_backend = std::make_unique<TRegPreferencesMan>(m_where.registryFile, RegistryKey());
        break;
    case TSavePreferences::spPortable:
        m_backend = std::make_unique<TIniPreferencesMan>(IniFileName());
        break;
    case TSavePreferences::spNone:
        m_backend = std::make_unique<TNonePreferencesMan>();
        break;
    }
    if (OnChangeMode)
        OnChangeMode(m_mode);
    // Runs on every backend change: a switch to another mode throws away what the previous store
    // held.
    deleteOtherStores();
}

void TNorvanePreferences::deleteOtherStores()
{
    if (m_mode != TSavePreferences::spPortable) {
        QFile ini(IniFileName());
        if (ini.exists()) {
            // The owner's write bit is added first so that a read-only ini file can still be
            // removed.
            ini.setPermissions(ini.permissions() | QFileDevice::WriteOwner);
            ini.remove();
        }
    }
    if (m_mode != TSavePreferences::spRegistre) {
        TRegistryDb db(m_where.registryFile, false);
        // The maker key goes only when the product key was deleted and no subkey is left;
        // subKeyNames gives no list at all when the maker key is missing, and then nothing more is
        // done.
        if (db.isOpen() && db.deleteKeyTree(RegistryKey())) {
            const auto left = db.subKeyNames(kMakerKey);
            if (left && left->isEmpty())
                db.deleteKeyTree(kMakerKey);
        }
    }
}

// ---- Show and close ------------------------------------------------------

void TNorvanePreferences::FirstShow(const std::function<void()> &windowShowHandler)
{
    // Set first, so later Show events of the window do not reload the preferences.
    m_shown = true;
    // The mode is known before the window's own show handler runs, and the lists load only after
    // it.
    DetectMode();
    if (windowShowHandler)
        windowShowHandler();
    // m_loading is true during the load and goes back to its former value on leaving, an exception
    // included.
    const QScopedValueRollback<bool> loading(m_loading, true);
    if (OnLoadPrefs)
        OnLoadPrefs(*this);
    else
        LoadLists();
}

bool TNorvanePreferences::CloseQuery()
{
    // The user is asked only while there is no store yet; with a store, closing just saves.
    if (m_mode == TSavePreferences::spNone) {
        const TModeAnswer answer = OnAskMode ? OnAskMode(AskCaption()) : TModeAnswer::Unanswerable;
        switch (answer) {
        case TModeAnswer::Cancelled:
            return false;
        case TModeAnswer::Unanswerable:
            printToStderr(QStringLiteral("%1: no screen to ask where to save the preferences; "
                                         "nothing was saved or deleted.")
                              .arg(titre));
            // The close goes on and the mode stays spNone, so both stores are left as they are.
            return true;
        case TModeAnswer::Registre:
            SetMode(TSavePreferences::spRegistre);
            break;
        case TModeAnswer::Portable:
            SetMode(TSavePreferences::spPortable);
            break;
        case TModeAnswer::None:
            // Choosing none removes both stores even when none is the mode already.
            createBackend();
            break;
        }
    }
    // The close goes ahead even when the save fails; the failure has been reported by then.
    if (m_mode != TSavePreferences::spNone)
        Save();
    return true;
}

// False with no report in none mode. A failed BeginSave is reported and nothing is written.
bool TNorvanePreferences::Save()
{
    if (m_mode == TSavePreferences::spNone)
        return false;
    if (!m_backend->BeginSave()) {
        reportSaveError(m_backend->LastError());
        return false;
    }
    const bool bookkept = writeBookkeeping();
    // A handler set in OnSavePrefs replaces the list saving entirely.
    const bool listsSaved = OnSavePrefs ? OnSavePrefs(*this) : SaveLists();
    // Every action saves on its own: what could be written lands, and a write
    // that failed (a read-only store) is reported rather than lost in silence.
    QString writeError;
    // The write error is only kept here, and reported after EndSave, so the store is closed out
    // first. Example: the bookkeeping is written, a list fails and LastError is empty: EndSave
    // succeeds and the generic message is reported.
    if (!bookkept || !listsSaved) {
        writeError = m_backend->LastError();
        if (writeError.isEmpty())
            writeError = QStringLiteral("some settings could not be written");
    }
    QString error;
    if (!m_backend->EndSave(&error)) {
        // An EndSave failure is the only report: a write error held from before is then dropped.
        reportSaveError(error);
        return false;
    }
    if (!writeError.isEmpty()) {
        reportSaveError(writeError);
        return false;
    }
    return true;
}

bool TNorvanePreferences::writeBookkeeping()
{
    // &= rather than && keeps writing the remaining values after one fails; the result is false
    // when any failed.
    bool written = m_backend->OpenRoot();
    written &= m_backend->WriteString(QStringLiteral("Version"), version);
    written &= m_backend->WriteString(
        QStringLiteral("Last saving"),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    written &= m_backend->WriteString(QStringLiteral("ExeName"), m_where.exePath);
    return written;
}

void TNorvanePreferences::reportSaveError(const QString &message)
{
    const QString text = QStringLiteral("The preferences could not be saved.\n%1").arg(message);
    // With a handler the window shows the text and the run is only marked failed; without one,
    // TRunStatus reports it with the title in front.
    if (OnSaveError) {
        OnSaveError(text);
        TRunStatus::MarkFailed();
    } else {
        TRunStatus::ReportFailure(QStringLiteral("%1: %2").arg(titre, text));
    }
}

bool TNorvanePreferences::eventFilter(QObject *watched, QEvent *event)
{
    // m_forwarding lets the event that forward re-sends reach the window untouched; events for
    // other objects pass too.
    if (watched != m_window || m_forwarding)
        return false;
    // The window's own handler runs first, through a second delivery of the
    // same event that this filter lets pass.
    const auto forward = [&] {
        m_forwarding = true;
        QCoreApplication::sendEvent(watched, event);
        m_forwarding = false;
    };
    // Handled by the filter: FirstShow delivers the event to the window between the mode detection
    // and the loading, and true keeps the first delivery from reaching the window a second time.
    if (event->type() == QEvent::Show && !m_shown) {
        FirstShow(forward);
        return true;
    }
    if (event->type() == QEvent::Close) {
        // The window decides first; its answer is kept because CloseQuery may run dialogs of its
        // own before the event is settled.
        forward();
        const bool windowAccepts = event->isAccepted();
        if (!CloseQuery()) {
            // A cancelled mode choice keeps the window open, whatever the window's handler
            // decided.
            event->ignore();
            return true;
        }
        // Saved once: the window gets its own handlers back.
        watched->removeEventFilter(this);
        m_window = nullptr;
        // Otherwise the window's own decision stands, e.g. a window that ignored the close stays
        // open but will not save again.
        event->setAccepted(windowAccepts);
        return true;
    }
    return false;
}

// ---- Sections and values -------------------------------------------------

bool TNorvanePreferences::OpenSection(const QString &name)
{
    // Every section call fails or does nothing in none mode without touching the backend; OpenKey
    // here creates the section when it is missing.
    return m_mode != TSavePreferences::spNone && m_backend->OpenKey(name, true);
}

bool TNorvanePreferences::CloseSection()
{
    return m_mode != TSavePreferences::spNone && m_backend->CloseKey();
}

bool TNorvanePreferences::DeleteSection(const QString &name)
{
    return m_mode != TSavePreferences::spNone && m_backend->DeleteKey(name);
}

void TNorvanePreferences::GetSectionNames(QStringList &list)
{
    if (m_mode != TSavePreferences::spNone)
        m_backend->GetKeyNames(list);
}

// Reads are not checked against the mode: whatever the backend holds is used, and def is returned
// whenever the backend reports no value.
bool TNorvanePreferences::ReadBool(const QString &name, bool def)
{
    bool value = def;
    return m_backend->ReadBool(name, value) ? value : def;
}

qint32 TNorvanePreferences::ReadInteger(const QString &name, qint32 def)
{
    qint32 value = def;
    return m_backend->ReadInteger(name, value) ? value : def;
}

double TNorvanePreferences::ReadFloat(const QString &name, double def)
{
    double value = def;
    return m_backend->ReadFloat(name, value) ? value : def;
}

QString TNorvanePreferences::ReadString(const QString &name, const QString &def)
{
    QString value;
    return m_backend->ReadString(name, value) ? value : def;
}

QPoint TNorvanePreferences::ReadPoint(const QString &name, QPoint def)
{
    qint32 x = 0, y = 0;
    // Both Name.X and Name.Y must read; with only one present the whole point is def.
    if (m_backend->ReadInteger(name + QStringLiteral(".X"), x) &&
        m_backend->ReadInteger(name + QStringLiteral(".Y"), y))
        return {x, y};
    return def;
}

TNvRect TNorvanePreferences::ReadRect(const QString &name, const TNvRect &def)
{
    // The subsection is opened without creating it. Any one of the four missing gives def for the
    // whole rectangle, and an opened key is closed either way.
    if (m_mode == TSavePreferences::spNone || !m_backend->OpenKey(name, false))
        return def;
    TNvRect rect;
    const bool complete = m_backend->ReadInteger(QStringLiteral("Top"), rect.top) &&
                          m_backend->ReadInteger(QStringLiteral("Left"), rect.left) &&
                          m_backend->ReadInteger(QStringLiteral("Right"), rect.right) &&
                          m_backend->ReadInteger(QStringLiteral("Bottom"), rect.bottom);
    m_backend->CloseKey();
    return complete ? rect : def;
}

void TNorvanePreferences::ReadFont(const QString &name, const TNvFont &def, TNvFont &value)
{
    if (m_mode == TSavePreferences::spNone || !m_backend->OpenKey(name, false)) {
        value = def;
        return;
    }
    TNvFont font = value;
    TPreferencesMan &b = *m_backend;
    // The && chain stops at the first value missing, and then the whole font is def rather than a
    // mix of read and default fields.
    bool complete = b.ReadInteger(kCharset, font.charset) && b.ReadInteger(kColor, font.color) &&
                    b.ReadString(kName, font.name) && b.ReadInteger(kPitch, font.pitch) &&
                    b.ReadInteger(kPixelsPerInch, font.pixelsPerInch) &&
                    b.ReadInteger(kSize, font.size);
    if (complete) {
        font.bold = font.italic = font.strikeOut = font.underline = false;
        complete = b.ReadBool(kBold, font.bold) && b.ReadBool(kItalic, font.italic) &&
                   b.ReadBool(kStrikeOut, font.strikeOut) && b.ReadBool(kUnderline, font.underline);
    }
    b.CloseKey();
    value = complete ? font : def;
}

bool TNorvanePreferences::WriteBool(const QString &name, bool value)
{
    return m_mode != TSavePreferences::spNone && m_backend->WriteBool(name, value);
}

bool TNorvanePreferences::WriteInteger(const QString &name, qint32 value)
{
    return m_mode != TSavePreferences::spNone && m_backend->WriteInteger(name, value);
}

bool TNorvanePreferences::WriteFloat(const QString &name, double value)
{
    return m_mode != TSavePreferences::spNone && m_backend->WriteFloat(name, value);
}

bool TNorvanePreferences::WriteString(const QString &name, const QString &value)
{
    return m_mode != TSavePreferences::spNone && m_backend->WriteString(name, value);
}

bool TNorvanePreferences::WritePoint(const QString &name, QPoint value)
{
    // In none mode nothing is written; Name.Y is not written when Name.X fails.
    return m_mode != TSavePreferences::spNone &&
           m_backend->WriteInteger(name + QStringLiteral(".X"), value.x()) &&
           m_backend->WriteInteger(name + QStringLiteral(".Y"), value.y());
}

bool TNorvanePreferences::WriteRect(const QString &name, const TNvRect &value)
{
    // Creates the subsection when missing and closes it whether or not every value was stored.
    if (m_mode == TSavePreferences::spNone || !m_backend->OpenKey(name, true))
        return false;
    const bool stored = m_backend->WriteInteger(QStringLiteral("Left"), value.left) &&
                        m_backend->WriteInteger(QStringLiteral("Top"), value.top) &&
                        m_backend->WriteInteger(QStringLiteral("Right"), value.right) &&
                        m_backend->WriteInteger(QStringLiteral("Bottom"), value.bottom);
    m_backend->CloseKey();
    return stored;
}

bool TNorvanePreferences::WriteFont(const QString &name, const TNvFont &value)
{
    if (m_mode == TSavePreferences::spNone || !m_backend->OpenKey(name, true))
        return false;
    TPreferencesMan &b = *m_backend;
    // Written in the order of the name constants above; the && chain stops at the first value that
    // fails.
    const bool stored =
        b.WriteInteger(kCharset, value.charset) && b.WriteInteger(kColor, value.color) &&
        b.WriteString(kName, value.name) && b.WriteInteger(kPitch, value.pitch) &&
        b.WriteInteger(kPixelsPerInch, value.pixelsPerInch) && b.WriteInteger(kSize, value.size) &&
        b.WriteBool(kBold, value.bold) && b.WriteBool(kItalic, value.italic) &&
        b.WriteBool(kStrikeOut, value.strikeOut) && b.WriteBool(kUnderline, value.underline);
    b.CloseKey();
    return stored;
}

// ---- Action lists --------------------------------------------------------

void TNorvanePreferences::AddList(const QString &section, TCustomNvActionList *list)
{
    // Registration order counts: neighbouring entries with the same section share one opening of
    // it. The same section or list may be added more than once.
    m_lists.append({section, list});
}

bool TNorvanePreferences::forListRuns(bool reverse,
                                      bool (TCustomNvActionList::*operation)(TActionStore &))
{
    // Each run of neighbouring entries with one section opens that section once. Example: sections
    // A, A, B, A make the runs A (two lists), B, A; reversed, for saving, A, B, A (two lists).
    QList<TListEntry> order = m_lists;
    if (reverse)
        std::reverse(order.begin(), order.end());
    bool result = true;
    for (qsizetype i = 0; i < order.size();) {
        const QString section = order[i].section;
        // The lists of a run still run when the section cannot be opened (none mode, or a failed
        // open), and the section is closed only when it was opened.
        const bool opened = OpenSection(section);
        for (; i < order.size() && order[i].section == section; ++i)
            if (order[i].list && !(order[i].list->*operation)(*this))
                result = false;
        if (opened)
            CloseSection();
    }
    return result;
}

bool TNorvanePreferences::LoadLists()
{
    // Loading runs in registration order and saving in reverse.
    return forListRuns(false, &TCustomNvActionList::LoadAll);
}

bool TNorvanePreferences::SaveLists()
{
    return forListRuns(true, &TCustomNvActionList::SaveAll);
}

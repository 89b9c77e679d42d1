/*
 * Tracks the file open in one window through a list of actions: a table of file commands plus
 * kRecentCount pairs of recent-file slots, each an open command and a stored name. CreateActions
 * must run before AssignHandlers, which looks the actions up and wires them to this class;
 * ConfigureForVideo or ConfigureForScripts then adjusts them for one window. State is shared in
 * m_state (none, new never saved, open), m_current (the current name), m_opened (the name that
 * really opened) and m_modified. The owner's On* callbacks do the real loading and saving, and
 * Platform's functions show dialogs and questions.
 */
#include "uFichierMan.h"

#include "actions/uActionTable.h"
#include "actions/uScriptAction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using enum TActionClass;

// Names for the last two columns of each table row, so that a row reads as stored or not and
// applied on load or not.
constexpr bool kStored = true, kOnLoad = true, kNotOnLoad = false;

// Rows in list order, which is load order: the current name loads before
// the reopen flag that opens it, and the recent names follow with their
// captions. Shortcuts are those of the main window; ConfigureForScripts sets
// the script window's.
constexpr TActionDef kFichierActions[] = {
    {"naNewFile", Nope, "NewFile", "", nullptr, "", "internal", "New...", "Open a new file",
     kStored, kNotOnLoad},
    {"waOpenFile", Widestring, "OpenFile", "", nullptr, "Ctrl+O", "internal", "Open...",
     "Open a file", kStored, kNotOnLoad},
    {"waCurrentFileName", Widestring, "CurrentFileName", "", nullptr, "", "internal",
     "Current File", "Current open file", kStored, kOnLoad},
    {"baOpenLastFile", Boolean, "OpenLastFile", "", "True", "", "internal", "Previous file",
     "Open the previous file at launch", kStored, kOnLoad},
    {"waInitialDir", Widestring, "InitialDir", "", nullptr, "", "internal", "Initial Folder",
     "If you change this folder, then files to open will be searched in it", kStored, kOnLoad},
    {"naPasteFile", Nope, "PasteFile", "", nullptr, "Ctrl+V", "internal", "Paste", "Paste a file",
     kStored, kNotOnLoad},
    {"naSaveFile", Nope, "SaveFile", "", nullptr, "", "internal", "Save", "Save the current file",
     kStored, kNotOnLoad},
    {"waSaveFileAs", Widestring, "SaveFileAs", "", nullptr, "", "internal", "Save as...",
     "Name and save the current file", kStored, kNotOnLoad},
    {"naCloseFile", Nope, "CloseFile", "", nullptr, "Ctrl+F", "internal", "Close",
     "Close the selected file", kStored, kNotOnLoad},
    {"naParentFolder", Nope, "ParentFolder", "", nullptr, "F9", "internal", "Parent folder",
     "Open the parent folder of the selected file", kStored, kNotOnLoad},
};

// Image indexes of the commands, in the application's shared image list.
struct TImageRow {
    // Internal id of the action whose image is set.
    const char *name;
    // Image index used by ConfigureForVideo and the one used by ConfigureForScripts; only
    // naSaveFile differs between the two.
    int video, scripts;
};
constexpr TImageRow kImages[] = {
    {"naNewFile", 8, 8},    {"waOpenFile", 10, 10},  {"naPasteFile", 5, 5},   {"naSaveFile", 9, 6},
    {"waSaveFileAs", 6, 6}, {"naCloseFile", 11, 11}, {"naParentFolder", 7, 7}};

// Lower-cased suffix with its dot, e.g. "Movie.AVI" gives ".avi"; a name without a suffix gives an
// empty string.
QString extensionOf(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix.toLower();
}

// Everything up to and including the last '/', e.g. "C:/a/b.txt" gives "C:/a/"; only '/' counts as
// a separator, and a name without one gives an empty string.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

TFichierMan::TFichierMan(QObject *owner) : TNvActionComponent(owner)
{
    // With an empty text the filter is just "All files (*.*)|*.*".
    SetFilter({});
    CreateFresh();
}

void TFichierMan::CreateActions()
{
    CreateActionsFromTable(kFichierActions, *this, this);
    // Recent slots are made by code, not from the table: open commands naRecent1..N start hidden
    // until UpdateRecentCaption finds their file, and their names apply on load so the captions
    // follow the stored names.
    for (int i = 1; i <= kRecentCount; ++i) {
        auto *recent = new TNopeAction(this);
        const QString id = QStringLiteral("naRecent%1").arg(i);
        recent->SetName(id), recent->InternalId = id;
        recent->ScriptName = QStringLiteral("Recent%1").arg(i);
        recent->Category = QStringLiteral("internal");
        recent->SetCaption(QString::number(i));
        recent->SetHint(QStringLiteral("Open the recent file"));
        recent->setVisible(false);
        AddAction(recent);
        naRecent << recent;
    }
    for (int i = 1; i <= kRecentCount; ++i) {
        auto *name = new TWidestringAction(this);
        const QString id = QStringLiteral("waRecentFilename%1").arg(i);
        name->SetName(id), name->InternalId = id;
        name->ScriptName = QStringLiteral("RecentFilename%1").arg(i);
        name->Category = QStringLiteral("internal");
        name->SetCaption(QStringLiteral("Filename%1").arg(i));
        name->ApplyWhenLoad = true;
        AddAction(name);
        waRecentFilename << name;
    }
}

void TFichierMan::AssignHandlers()
{
    naNewFile = Find<TNopeAction>("naNewFile");
    waOpenFile = Find<TWidestringAction>("waOpenFile");
    waCurrentFileName = Find<TWidestringAction>("waCurrentFileName");
    baOpenLastFile = Find<TBooleanAction>("baOpenLastFile");
    waInitialDir = Find<TWidestringAction>("waInitialDir");
    naPasteFile = Find<TNopeAction>("naPasteFile");
    naSaveFile = Find<TNopeAction>("naSaveFile");
    waSaveFileAs = Find<TWidestringAction>("waSaveFileAs");
    naCloseFile = Find<TNopeAction>("naCloseFile");
    naParentFolder = Find<TNopeAction>("naParentFolder");

    // Closing first lets CloseFile offer to save changes before the new file replaces it.
    naNewFile->InternalApply = [this] {
        CloseFile();
        NewFile();
    };
    waOpenFile->InternalPrepare = [this](QString &file) { return PrepareOpen(file); };
    waOpenFile->InternalApply = [this](const QString &file) {
        CloseFile();
        OpenFile(file);
    };
    // Applying a name only records it: m_opened is cleared when it no longer matches, so
    // ApplyReopen knows this name still has to be opened, and the state is guessed from whether
    // the file exists.
    waCurrentFileName->InternalApply = [this](const QString &file) {
        m_current = file;
        if (m_current != m_opened)
            m_opened.clear();
        m_state = file.isEmpty() ? fsNone : (QFileInfo::exists(file) ? fsOpen : fsNew);
    };
    waCurrentFileName->InternalBeforeSave = [this](QString &file) {
        // A new file never saved is no file to reopen: the next start makes a
        // new one again, named from the folder of that moment.
        const bool keep = m_state == fsOpen && m_reopen;
        file = keep ? m_current : QString();
        return true;
    };
    baOpenLastFile->InternalApply = [this](const bool &reopen) { ApplyReopen(reopen); };
    // Saving the flag when it is off also closes the file, which can ask whether to save changes.
    baOpenLastFile->InternalBeforeSave = [this](bool &reopen) {
        reopen = m_reopen;
        if (!m_reopen)
            CloseFile();
        return true;
    };
    waInitialDir->InternalPrepare = [this](QString &folder) { return PrepareInitialDir(folder); };
    waInitialDir->InternalApply = [this](const QString &folder) { m_initialDir = folder; };
    naPasteFile->InternalApply = [this] { PasteFile(); };
    naSaveFile->InternalApply = [this] { SaveFile(); };
    waSaveFileAs->InternalPrepare = [this](QString &file) { return PrepareSaveAs(file); };
    waSaveFileAs->InternalApply = [this](const QString &file) { ApplySaveAs(file); };
    naCloseFile->InternalApply = [this] { CloseFile(); };
    naParentFolder->InternalApply = [this] { ParentFolder(); };
    for (int i = 0; i < kRecentCount; ++i) {
        // Slot i opens the name stored in slot i; applying a slot's name refreshes that slot's
        // caption and visibility.
        naRecent[i]->InternalApply = [this, i] { OpenFile(waRecentFilename[i]->Value()); };
        waRecentFilename[i]->InternalApply = [this, i](const QString &) { UpdateRecentCaption(i); };
    }
}

void TFichierMan::ConfigureForVideo()
{
    // Opening only: NewFile returns at once, and the new and save commands are hidden and
    // disabled.
    ExistingOnly = true;
    const QList<TCustomAbstractAction *> hiddenOnes{naNewFile, naSaveFile, waSaveFileAs};
    for (TCustomAbstractAction *hidden : hiddenOnes) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    waOpenFile->Switch = QStringLiteral("o");
    for (const TImageRow &row : kImages)
        FindByInternalId(row.name)->SetImageIndex(row.video);
}

void TFichierMan::ConfigureForScripts()
{
    // Script windows may make new files, and their file commands get their own shortcuts and stay
    // out of the stored preferences.
    ExistingOnly = false;
    naNewFile->SetShortCut(QKeySequence(QStringLiteral("Ctrl+N")));
    naSaveFile->SetShortCut(QKeySequence(QStringLiteral("Ctrl+S")));
    waSaveFileAs->SetShortCut(QKeySequence(QStringLiteral("Shift+Ctrl+S")));
    const QList<TCustomAbstractAction *> unstoredOnes{naNewFile,    naPasteFile, naSaveFile,
                                                      waSaveFileAs, naCloseFile, naParentFolder};
    for (TCustomAbstractAction *unstored : unstoredOnes)
        unstored->IncludePrefs = false;
    // The script window's initial folder loads before its current name, so a
    // script started anew lands in it.
    QList<TCustomAbstractAction *> order = Actions();
    // Moves waInitialDir to just before waCurrentFileName, then rebuilds the whole list in that
    // order, since list order is load order.
    order.removeOne(waInitialDir);
    order.insert(order.indexOf(waCurrentFileName), waInitialDir);
    for (TCustomAbstractAction *action : order)
        RemoveAction(action);
    for (TCustomAbstractAction *action : order)
        AddAction(action);
    for (const TImageRow &row : kImages)
        FindByInternalId(row.name)->SetImageIndex(row.scripts);
}

void TFichierMan::SetFilter(const QString &text)
{
    const QString all = QStringLiteral("All files (*.*)|*.*");
    // E.g. "Videos (*.avi)|*.avi" becomes "Videos (*.avi)|*.avi|All files (*.*)|*.*".
    m_filter = text.isEmpty() ? all : text + u'|' + all;
}

void TFichierMan::SetRecentLength(int length)
{
    m_recentLength = length;
    for (int i = 0; i < kRecentCount; ++i)
        UpdateRecentCaption(i);
}

QStringList TFichierMan::RecentFiles() const
{
    QStringList files;
    for (TWidestringAction *name : waRecentFilename)
        files << name->Value();
    return files;
}

// Checks the type first, then existence, reporting each refusal to OnRefused; the name becomes
// current before OnOpenFile runs and is taken back if that fails. Only a success records m_opened,
// moves the name to the top of the recent list and clears the modified flag.
bool TFichierMan::OpenFile(const QString &file)
{
    const auto refuse = [&](const char *reason) {
        if (OnRefused)
            OnRefused(file, QString::fromLatin1(reason));
        return false;
    };
    if (OnTestExtension && !OnTestExtension(extensionOf(file), file))
        return refuse("its type is not one this program opens");
    if (file.isEmpty() || !QFileInfo::exists(file))
        return refuse("there is no such file");
    waCurrentFileName->SetValue(file);
    m_state = fsOpen;
    if (OnOpenFile && !OnOpenFile(file)) {
        if (OnErrorOpenFile)
            OnErrorOpenFile(file);
        // A file that did not open is neither current nor recent.
        waCurrentFileName->SetValue(QString());
        m_state = fsNone;
        return false;
    }
    m_opened = file;
    PushRecent(file);
    m_modified = false;
    return true;
}

void TFichierMan::DropFiles(const QStringList &files)
{
    // Only the first dropped file counts, and dropping the file already current (compared without
    // case) does nothing.
    if (files.isEmpty() || files.first().compare(m_current, Qt::CaseInsensitive) == 0)
        return;
    OpenFile(files.first());
}

void TFichierMan::CloseFile()
{
    if (m_state == fsNone)
        return;
    // Without a question provider Ask returns true, so changes are saved; a never-saved file goes
    // through the save-as dialog.
    if (m_modified &&
        Ask(QStringLiteral("Do you want to save the open file ?\nIf not, all changes will be lost"),
            true)) {
        if (m_state == fsNew)
            waSaveFileAs->DoExecute();
        else
            SaveFile();
    }
    // OnCloseFile gets the name before it is cleared.
    if (OnCloseFile)
        OnCloseFile(m_current);
    waCurrentFileName->SetValue(QString());
    m_opened.clear();
    m_state = fsNone;
}

void TFichierMan::NewFile()
{
    if (ExistingOnly)
        return;
    // E.g. NewFileName "Untitled.old", m_initialDir "C:/Work" and DefaultExtension ".txt" give
    // "C:/Work/Untitled.txt"; an empty folder gives the bare name.
    const QFileInfo name(NewFileName);
    QString folder = m_initialDir;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    waCurrentFileName->SetValue(folder + name.completeBaseName() + DefaultExtension);
    m_state = fsNew;
    if (OnNewFile)
        OnNewFile();
    m_modified = false;
}

void TFichierMan::SaveFile()
{
    // A never-saved file needs a name first, so it goes through the save-as dialog; with no file
    // nothing happens.
    if (m_state == fsNew) {
        waSaveFileAs->DoExecute();
    } else if (m_state == fsOpen) {
        if (OnSaveFile)
            OnSaveFile(m_current);
        m_modified = false;
    }
}

bool TFichierMan::PrepareOpen(QString &file)
{
    // Returns false, leaving file untouched, when no dialog is available or the user cancels.
    if (!Platform.ChooseOpenFile)
        return false;
    const auto chosen =
        Platform.ChooseOpenFile(QStringLiteral("Select the file to open"), m_initialDir, m_filter);
    if (!chosen)
        return false;
    file = *chosen;
    return true;
}

bool TFichierMan::PrepareSaveAs(QString &file)
{
    // Nothing to save, or no way to save it, ends before any dialog.
    if (!OnSaveFile || m_state == fsNone || !Platform.ChooseSaveFile)
        return false;
    // The dialog takes the default suffix without its dot.
    QString suffix = DefaultExtension;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    const auto chosen =
        Platform.ChooseSaveFile(QStringLiteral("Select the target file"), m_initialDir, m_filter,
                                suffix, SaveAsSuggestion(m_current));
    if (!chosen)
        return false;
    // An existing target is refused under ctNever, asked about under ctAskif with "no" as the
    // answer when no question can be asked, and accepted under any other setting.
    if (QFileInfo::exists(*chosen)) {
        if (DeleteExisting == TConfirmType::ctNever)
            return false;
        if (DeleteExisting == TConfirmType::ctAskif &&
            !Ask(QStringLiteral("Do you want to overwrite the existing file:\n%1 ?").arg(*chosen),
                 false))
            return false;
    }
    file = *chosen;
    return true;
}

void TFichierMan::ApplySaveAs(const QString &file)
{
    if (m_state == fsNone || !OnSaveFile)
        return;
    // The name becomes current before OnSaveFile writes it.
    waCurrentFileName->SetValue(file);
    OnSaveFile(file);
    m_state = fsOpen;
    m_opened = file;
    // The saved file takes the place of the one it was saved from.
    if (QFileInfo::exists(file)) {
        // Drops the top slot and pads with an empty name so the list keeps kRecentCount entries,
        // then PushRecent puts the saved name on top.
        QStringList files = RecentFiles();
        files.removeFirst();
        files << QString();
        SetRecent(files);
    }
    PushRecent(file);
    m_modified = false;
}

bool TFichierMan::PrepareInitialDir(QString &folder)
{
    if (!Platform.ChooseFolder)
        return false;
    // The dialog starts in the current initial folder only when it is an existing folder.
    const QString start = QFileInfo(m_initialDir).isDir() ? m_initialDir : QString();
    const auto chosen = Platform.ChooseFolder(QStringLiteral("Select a folder"), start);
    if (!chosen)
        return false;
    folder = *chosen;
    return true;
}

void TFichierMan::ApplyReopen(bool reopen)
{
    m_reopen = reopen;
    // Nothing to do when reopening is off, or when the current name is already the file that
    // opened.
    if (!reopen || (m_state != fsNone && m_current == m_opened && !m_opened.isEmpty()))
        return;
    // An existing current name is opened again; otherwise a new file is made, which does nothing
    // when ExistingOnly is set.
    if (!m_current.isEmpty() && QFileInfo::exists(m_current))
        OpenFile(m_current);
    else
        NewFile();
}

void TFichierMan::ParentFolder()
{
    if (m_state != fsNone && Platform.ShowInFileBrowser)
        Platform.ShowInFileBrowser(m_current);
}

void TFichierMan::PasteFile()
{
    // The current file is closed even when the clipboard holds no file.
    CloseFile();
    if (!Platform.ClipboardFiles)
        return;
    const QStringList files = Platform.ClipboardFiles();
    // Only the first file is opened, its name cut to 260 characters.
    if (!files.isEmpty())
        OpenFile(files.first().left(260));
}

// Moves the name to the top and shifts the others down: with [a, b, c, d], opening c gives [c, a,
// b, d] and opening e gives [e, a, b, c]; a name already on top changes nothing.
void TFichierMan::PushRecent(const QString &file)
{
    QStringList files = RecentFiles();
    if (files.first() == file)
        return;
    const qsizetype at = files.indexOf(file);
    if (at >= 0)
        files.removeAt(at);
    else
        files.removeLast();
    files.prepend(file);
    SetRecent(files);
}

void TFichierMan::SetRecent(const QStringList &files)
{
    // Sets only the slots whose name changed, so unchanged slots do not apply again; files needs
    // at least kRecentCount entries.
    for (int i = 0; i < kRecentCount; ++i)
        if (waRecentFilename[i]->Value() != files[i])
            waRecentFilename[i]->SetValue(files[i]);
}

// The caption is the slot's number and shortened path, e.g. "3 C:/Work/clip.avi"; the command
// shows only for an existing file.
void TFichierMan::UpdateRecentCaption(int index)
{
    const QString file = waRecentFilename[index]->Value();
    naRecent[index]->SetCaption(
        QStringLiteral("%1 %2").arg(index + 1).arg(ShortenPath(file, m_recentLength)));
    naRecent[index]->setVisible(!file.isEmpty() && QFileInfo::exists(file));
}

bool TFichierMan::Ask(const QString &question, bool safeAnswer) const
{
    // With no question provider the safe answer stands.
    return Platform.AskYesNo ? Platform.AskYesNo(question, safeAnswer) : safeAnswer;
}

// The name is cut to length - 4 characters, and the folder is cut to the room left and gets
// ".../". E.g. "/home/a/very/long/folder/movie.avi" with length 20: the name "movie.avi" (9) fits,
// room is 11, which is below the folder's 25, so the result is "/home/a/ver.../movie.avi".
QString TFichierMan::ShortenPath(const QString &path, int length)
{
    QString folder = folderOf(path);
    QString name = path.mid(folder.size());
    if (name.size() > length - 4)
        name.truncate(qMax(0, length - 4));
    const int room = length - int(name.size());
    if (room < folder.size())
        folder = folder.left(qMax(0, room)) + QStringLiteral(".../");
    return folder + name;
}

// A free name is returned as is. For an existing "clip_002.txt" the three-digit counter is
// stripped to "clip", then "clip_001.txt", "clip_002.txt" and so on are tried until one does not
// exist.
QString TFichierMan::SaveAsSuggestion(const QString &name)
{
    if (!QFileInfo::exists(name))
        return name;
    const QString extension =
        QFileInfo(name).suffix().isEmpty() ? QString() : u'.' + QFileInfo(name).suffix();
    QString base = name.left(name.size() - extension.size());
    static const QRegularExpression numbered(QStringLiteral("_\\d{3}$"));
    base.remove(numbered);
    for (int counter = 1;; ++counter) {
        const QString candidate =
            QStringLiteral("%1_%2%3").arg(base).arg(counter, 3, 10, QChar(u'0')).arg(extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

#pragma once
// The file and timing helpers a script can call, as plain functions over
// "/"-separated paths. The script host binds each to its Pascal declaration.

#include <QString>
#include <QStringList>

namespace scripthelpers {

// The name's extension, from the last "." after the last "/", replaced by
// ext (which carries its own dot), or ext appended when it has none.
QString ChangeFileExt(const QString &file, const QString &ext);
// The part after the last "/".
QString ExtractFileName(const QString &file);
// The part up to and including the last "/".
QString ExtractFilePath(const QString &file);
// The extension with its dot, or an empty text.
QString ExtractFileExt(const QString &file);
// Creates the folder and every missing parent; false for an empty name or a
// folder that cannot be made.
bool ForceDirectories(const QString &folder);
// Moves the file to the desktop's trash; true on success.
bool DeleteFileToTrash(const QString &file);
// Renames or moves the file; failure is ignored.
void RenameFile(const QString &oldFile, const QString &newName);

// findfirst, findnext and findclose: one search at a time, of every entry
// whose name matches the mask ("." and ".." included, like any other).
class TFileSearch
{
public:
    // Remembers folder with a trailing "/" and returns it followed by the
    // first name found, or an empty text when nothing matches.
    QString First(const QString &folder, const QString &mask);
    // The folder followed by the next name, or an empty text at the end.
    QString Next();
    void Close();

private:
    QString m_folder;
    QStringList m_names;
    qsizetype m_next = 0;
};

} // namespace scripthelpers

#include "uScriptHelpers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace scripthelpers {

namespace {

qsizetype nameStart(const QString &file)
{
    return file.lastIndexOf(u'/') + 1;
}

// The position of the extension's dot, or -1.
qsizetype extensionDot(const QString &file)
{
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot >= nameStart(file) ? dot : -1;
}

} // namespace

QString ChangeFileExt(const QString &file, const QString &ext)
{
    const qsizetype dot = extensionDot(file);
    return (dot < 0 ? file : file.left(dot)) + ext;
}

QString ExtractFileName(const QString &file)
{
    return file.mid(nameStart(file));
}

QString ExtractFilePath(const QString &file)
{
    return file.left(nameStart(file));
}

QString ExtractFileExt(const QString &file)
{
    const qsizetype dot = extensionDot(file);
    return dot < 0 ? QString() : file.mid(dot);
}

bool ForceDirectories(const QString &folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

bool DeleteFileToTrash(const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    // Qt moves the file into "files" of the current folder when the home
    // trash is missing and cannot be made there: make it first, and put a
    // file that landed anywhere else back.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash");
    for (const char *part : {"/files", "/info"})
        QDir().mkpath(trash + QLatin1String(part));
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString landed;
    if (!QFile::moveToTrash(file, &landed))
        return false;
    if (QFileInfo(landed).isAbsolute())
        return true;
    QFile::rename(landed, file);
    QFile::remove(QFileInfo(landed).path() + QStringLiteral("/../info/") +
                  QFileInfo(landed).fileName() + QStringLiteral(".trashinfo"));
    return false;
}

void RenameFile(const QString &oldFile, const QString &newName)
{
    QFile::rename(oldFile, newName);
}

QString TFileSearch::First(const QString &folder, const QString &mask)
{
    m_folder = folder.endsWith(u'/') || folder.isEmpty() ? folder : folder + u'/';
    // "*.*" is the habit for "every entry", also those without a dot.
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    const QDir dir(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
    m_names = dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System,
                            QDir::Name | QDir::IgnoreCase);
    m_next = 0;
    return Next();
}

QString TFileSearch::Next()
{
    if (m_next >= m_names.size())
        return {};
    return m_folder + m_names.at(m_next++);
}

void TFileSearch::Close()
{
    m_names.clear();
    m_next = 0;
}

} // namespace scripthelpers

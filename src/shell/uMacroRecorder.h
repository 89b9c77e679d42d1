#pragma once
// The macro recorder: while it records, every action that changes writes its
// script line into the recorder's lines (MacroTarget), after a header with
// the date and "begin"; Stop closes the script with "end.".

#include <QDateTime>
#include <QStringList>

#include <functional>

class TMacroRecorder
{
public:
    ~TMacroRecorder();

    // "//Macro saved on " and the time in the pattern "dddddd at tt".
    static QString HeaderLine(const QDateTime &now);

    // Empties lines and starts over with the header, an empty line and "begin".
    void Start(QStringList &lines, const QDateTime &now = QDateTime::currentDateTime());
    // Adds "end." and stops; nothing when not recording.
    void Stop();
    bool Recording() const;

    // Each line written while recording, the header's included.
    std::function<void(const QString &line)> OnLine;

private:
    void Add(const QString &line);

    QStringList *m_lines = nullptr;
};

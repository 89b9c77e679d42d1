/*
 * Points the shared MacroTarget at a caller's list while recording and detaches it on Stop; the
 * header and closing lines go through Add, so OnLine sees them just as it sees lines reported
 * through MacroLineAdded.
 */
#include "uMacroRecorder.h"

#include "actions/uScriptAction.h"
#include "script/uDateTimeFormat.h"

TMacroRecorder::~TMacroRecorder()
{
    if (Recording()) {
        MacroTarget = nullptr;
        MacroLineAdded = nullptr;
    }
}

QString TMacroRecorder::HeaderLine(const QDateTime &now)
{
    return QStringLiteral("//Macro saved on ") +
           FormatDateTime(QStringLiteral("dddddd at tt"), DateTimeToNumber(now));
}

void TMacroRecorder::Start(QStringList &lines, const QDateTime &now)
{
    // Starting again while recording starts over, without an "end.".
    lines.clear();
    m_lines = &lines;
    for (const QString &line : {HeaderLine(now), QString(), QStringLiteral("begin")})
        Add(line);
    MacroTarget = m_lines;
    MacroNesting = false;
    MacroLineAdded = [this](const QString &line) {
        if (OnLine)
            OnLine(line);
    };
}

void TMacroRecorder::Stop()
{
    if (!Recording())
        return;
    MacroTarget = nullptr;
    MacroLineAdded = nullptr;
    Add(QStringLiteral("end."));
    m_lines = nullptr;
}

bool TMacroRecorder::Recording() const
{
    // Once MacroTarget points elsewhere, this recorder no longer counts as recording, and Stop
    // then adds no "end.".
    return m_lines && MacroTarget == m_lines;
}

void TMacroRecorder::Add(const QString &line)
{
    m_lines->append(line);
    if (OnLine)
        OnLine(line);
}

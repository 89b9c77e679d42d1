/*
 * Expands the inlay templates. Each line has a pattern whose %-codes are replaced, without regard
 * to case, by the DV date or time code, the frame's time stamp, the real date, a number and parts
 * of a file name. AnalyseInlaySources reads the two patterns to learn which of those values must
 * be fetched. TInlaySourceSwitch remembers the last answer, so the caller sends a value at once
 * only when a code starts being used. The insert-command table maps menu actions to the patterns
 * they put in.
 */
#include "uInlayText.h"

#include "mf/uPositionText.h"
#include "script/uDateTimeFormat.h"
#include "uDVDateInlay.h"

namespace {

void replaceCode(QString &text, const char *code, const QString &value)
{
    text.replace(QLatin1String(code), value, Qt::CaseInsensitive);
}

// Only "/" counts as a separator, so a backslash is treated as part of a name.
qsizetype lastSeparator(const QString &path)
{
    return path.lastIndexOf(QLatin1Char('/'));
}

qsizetype extensionDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "a.b/clip" has no extension.
    return dot > lastSeparator(path) ? dot : -1;
}

bool uses(const QString &upperText, const char *code)
{
    return upperText.contains(QLatin1String(code));
}

// A null pattern1, as for naInsertPerso, tells InsertPatterns to use the user's own two texts.
constexpr std::array<TInsertCommand, 6> kInsertCommands{{
    {"naInsertTimestamp", TInsertMode::Timestamp, "%S", "", false},
    {"naInsertNumero", TInsertMode::Numero, "%N", "", false},
    {"naInsertTimecode", TInsertMode::Timecode, "%T", "", true},
    {"naInsertDatecode", TInsertMode::Datecode, "%D", "%D", true},
    {"naInsertPerso", TInsertMode::Perso, nullptr, nullptr, false},
    {"naInsertSysdateTime", TInsertMode::SysdateTime, "%R", "", false},
}};

} // namespace

TInlayLines InitialInlayLines()
{
    TInlayLines lines;
    lines[0].text = QStringLiteral("Write an inlay");
    lines[0].enabled = true;
    lines[0].relative = false;
    return lines;
}

QString FileNamePart(const QString &path)
{
    // Example: "/v/clip.avi" gives start 3 and dot 7, so the result is "clip". With no slash,
    // start is 0 and FolderPart returns an empty string.
    const qsizetype start = lastSeparator(path) + 1;
    const qsizetype dot = extensionDot(path);
    return path.mid(start, (dot < 0 ? path.size() : dot) - start);
}

QString FolderPart(const QString &path)
{
    return path.left(lastSeparator(path) + 1);
}

QString ExtensionPart(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ExpandInlayTemplate(int line, const TInlayTemplates &templates, const TInlayValues &values,
                            const TInlayFrameRecord &frame)
{
    QString text = templates.pattern[line];
    const std::optional<TDVCodeEntry> &dv = frame.dvCodes;

    // The DV date is shifted by the time difference before it is formatted. Without a valid DV
    // date, the line's own fallback text is used.
    replaceCode(text, "%D",
                dv && dv->dateValid
                    ? FormatDateTime(templates.dateFormat[line],
                                     ShiftedDVDate(dv->recDateTime, values.timeDifference))
                    : templates.dateFallback[line]);
    // Unlike the date codes, the time code and time stamp fallbacks are shared by all lines.
    replaceCode(text, "%T",
                dv && dv->timecodeValid ? dv->timecodeText : templates.timecodeFallback);
    replaceCode(text, "%S", frame.timeStamp.value_or(templates.timestampFallback));
    replaceCode(text, "%R",
                values.realDateTime
                    ? FormatDateTime(templates.realDateFormat[line], *values.realDateTime)
                    : templates.realDateFallback[line]);
    // %N becomes nothing when no number was supplied.
    replaceCode(text, "%N", values.number.value_or(QString()));
    const QString path = values.fileName.value_or(QString());
    replaceCode(text, "%F", FileNamePart(path));
    replaceCode(text, "%P", FolderPart(path));
    replaceCode(text, "%E", ExtensionPart(path));
    return text;
}

void ExpandInlayLines(TInlayLines &lines, TInlayAlign align, const TInlayTemplates &templates,
                      const TInlayValues &values, const TInlayFrameRecord &frame)
{
    for (int i = 0; i < kInlayLineCount; ++i) {
        TInlayLine &line = lines[i];
        line.align = align;
        // A line with an empty pattern is switched off and its text cleared, whatever it held
        // before.
        line.enabled = !templates.pattern[i].isEmpty();
        line.text = line.enabled ? ExpandInlayTemplate(i, templates, values, frame) : QString();
    }
}

TInlaySources AnalyseInlaySources(bool inlayOn, const QString &pattern1, const QString &pattern2,
                                  bool hasDVSource)
{
    if (!inlayOn)
        return {};
    // Joining with "\r" keeps a code from forming across the two patterns, as a "%" at the end of
    // one and a "D" at the start of the other would. Upper-casing matches the case-insensitive
    // replacement.
    const QString u = (pattern1 + QLatin1Char('\r') + pattern2).toUpper();
    TInlaySources s;
    // DV codes are asked for only when there is a DV source to give them.
    s.dvCodes = hasDVSource && (uses(u, "%D") || uses(u, "%T"));
    s.realDate = uses(u, "%R");
    s.fileName = uses(u, "%F");
    s.number = uses(u, "%N");
    return s;
}

TInlaySourceSwitch::TChange TInlaySourceSwitch::Analyse(bool inlayOn, const QString &pattern1,
                                                        const QString &pattern2, bool hasDVSource)
{
    TChange change;
    change.sources = AnalyseInlaySources(inlayOn, pattern1, pattern2, hasDVSource);
    // Each send-now flag is set only on a change from unused to used. A first call whose patterns
    // hold %F sets sendFileNameNow; the same call again does not.
    change.sendFileNameNow = change.sources.fileName && !m_sources.fileName;
    change.sendNumberNow = change.sources.number && !m_sources.number;
    change.sendDVCodesNow = change.sources.dvCodes && !m_sources.dvCodes;
    m_sources = change.sources;
    return change;
}

const std::array<TInsertCommand, 6> &InsertCommands()
{
    return kInsertCommands;
}

const TInsertCommand *InsertCommandOf(TInsertMode mode)
{
    for (const TInsertCommand &c : kInsertCommands)
        if (c.mode == mode)
            return &c;
    return nullptr;
}

const TInsertCommand *InsertCommandNamed(const QString &action)
{
    for (const TInsertCommand &c : kInsertCommands)
        if (action == QLatin1String(c.action))
            return &c;
    return nullptr;
}

std::optional<TInsertPatterns> InsertPatterns(TInsertMode mode, const QString &perso1,
                                              const QString &perso2)
{
    const TInsertCommand *command = InsertCommandOf(mode);
    if (!command)
        return std::nullopt;
    if (!command->pattern1)
        return TInsertPatterns{perso1, perso2};
    // An empty pattern2 from the table switches the second line off in ExpandInlayLines.
    return TInsertPatterns{QLatin1String(command->pattern1), QLatin1String(command->pattern2)};
}

std::optional<double> SysDateTick(bool timerOn, const QDateTime &now)
{
    if (!timerOn)
        return std::nullopt;
    // The current time is converted to local time before it becomes a number.
    return DateTimeToNumber(now.toLocalTime());
}

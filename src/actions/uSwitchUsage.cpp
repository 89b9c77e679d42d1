/*
 * Builds the --help text and the roff manual page from a single table of switch rows gathered from
 * the action lists, together with fixed rules and options, and sorts the program's "--" arguments
 * before anything else runs. SwitchRows collects the rows. UsageText and ManualPage lay out the
 * same summary, rules, options and rows: the first as aligned plain text, the second with every
 * piece passed through RoffEscaped. ReadLongOptions reduces all "--" arguments to one outcome, and
 * RefusalText words the unknown ones.
 */
#include "uSwitchUsage.h"

#include "uActionList.h"
#include "uScriptAction.h"

namespace {

constexpr const char *kSummary = "extract exact still images from video files";

// The rules of the command line, shared by the usage text and the manual
// (which refills the lines).
constexpr const char *kRules[] = {
    "A file path or a file:// URI opens the file; so does /o=FILE.",
    "Switches run in order once the window is up, as if done by hand:\n"
    "/name=value sets a value or runs a command; +name and -name check and\n"
    "uncheck an on/off setting, /name toggles it.",
    "/quit closes the program after the other switches.\n"
    "The exit status is 1 when anything failed.",
};

struct TOptionRow {
    const char *option, *meaning;
};
constexpr TOptionRow kOptions[] = {
    {"--help", "print this text and exit"},
    {"--version", "print the product name and version and exit"},
};

// Backslashes are escaped first, so the backslashes the later escapes add are not doubled. Hyphens
// become \- so they print as minus signs, and line breaks become spaces so roff refills the text.
// A leading dot or quote, which roff would read as a request, is shielded by \&.
QString RoffEscaped(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

} // namespace

// Actions without a switch are skipped. The hint falls back from the hint to the caption with its
// & marks removed, then to the script name, and simplified() collapses its whitespace so each hint
// stays on one line.
QList<TSwitchRow> SwitchRows(const QList<TCustomNvActionList *> &lists)
{
    QList<TSwitchRow> rows;
    for (const TCustomNvActionList *list : lists)
        for (TCustomAbstractAction *action : list->Actions()) {
            if (action->Switch.isEmpty())
                continue;
            QString hint = action->Hint();
            if (hint.isEmpty())
                hint = action->Caption().remove(QLatin1Char('&'));
            if (hint.isEmpty())
                hint = action->ScriptName;
            rows.append({action->GetSwitchSyntax(), hint.simplified()});
        }
    return rows;
}

// Arguments not starting with "--" (files, URIs, "/" switches) are ignored here. Every argument is
// read before deciding, so an unknown option refuses the run even after --help: "--help --foo"
// gives Refused with refused = {"--foo"}.
TLongOptions ReadLongOptions(const QStringList &arguments)
{
    TLongOptions read;
    bool help = false, version = false, manual = false;
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        if (argument == QLatin1String("--help"))
            help = true;
        else if (argument == QLatin1String("--version"))
            version = true;
        else if (argument == QLatin1String("--man"))
            manual = true;
        else
            read.refused.append(argument);
    }
    read.option = !read.refused.isEmpty() ? TLongOption::Refused
                  : help                  ? TLongOption::Help
                  : version               ? TLongOption::Version
                  : manual                ? TLongOption::Manual
                                          : TLongOption::None;
    return read;
}

QString RefusalText(const QStringList &refused)
{
    return QStringLiteral("kadrex: unknown option %1 (see kadrex --help)")
        .arg(refused.join(QLatin1Char(' ')));
}

// The negative field widths left-align each option name and switch syntax in 24 columns.
QString UsageText(const QString &title, const QList<TSwitchRow> &rows)
{
    QString text = QStringLiteral("Usage: kadrex [FILE | URI] [SWITCH]... [/quit]\n"
                                  "       kadrex --help | --version\n\n%1: %2.\n\n")
                       .arg(title, QLatin1String(kSummary));
    for (const char *rule : kRules)
        text += QLatin1String(rule) + QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    for (const TOptionRow &row : kOptions)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(row.option), -24).arg(row.meaning);
    text += QStringLiteral("\nSwitches:\n");
    for (const TSwitchRow &row : rows) {
        // A long syntax takes a line of its own, so the hints stay in one column.
        const QString syntax = QStringLiteral("  %1").arg(row.syntax, -24);
        // The syntax is two spaces plus a name padded to 24, so it passes 26 only when the name is
        // longer than 24. The hint then goes on the next line indented by 28 spaces, the column a
        // short row reaches with its two-space gap: "/dig=Value" pads to 26, plus 2, so its hint
        // starts at 28.
        text += syntax.size() > 26 ? syntax + QStringLiteral("\n%1").arg(QString(), 28)
                                   : syntax + QStringLiteral("  ");
        text += row.hint + QLatin1Char('\n');
    }
    return text;
}

// Each rule becomes a paragraph ended by .PP. Each option and switch becomes a .TP tagged
// paragraph, with the bold syntax as tag and its meaning below.
QString ManualPage(const QString &title, const QList<TSwitchRow> &rows)
{
    QString page = QStringLiteral(".TH KADREX 1 \"\" \"%1\" \"User Commands\"\n"
                                  ".SH NAME\nkadrex \\- %2\n"
                                  ".SH SYNOPSIS\n.B kadrex\n"
                                  "[\\fIFILE\\fR | \\fIURI\\fR] [\\fISWITCH\\fR]... "
                                  "[\\fB/quit\\fR]\n.br\n"
                                  ".B kadrex\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
                                  ".SH DESCRIPTION\n")
                       .arg(RoffEscaped(title), RoffEscaped(QLatin1String(kSummary)));
    for (const char *rule : kRules)
        page += RoffEscaped(QLatin1String(rule)) + QStringLiteral("\n.PP\n");
    page += QStringLiteral(".SH OPTIONS\n");
    for (const TOptionRow &row : kOptions)
        page += QStringLiteral(".TP\n.B %1\n%2\n")
                    .arg(RoffEscaped(QLatin1String(row.option)),
                         RoffEscaped(QLatin1String(row.meaning)));
    page += QStringLiteral(".SH SWITCHES\n");
    for (const TSwitchRow &row : rows)
        page +=
            QStringLiteral(".TP\n.B %1\n%2\n").arg(RoffEscaped(row.syntax), RoffEscaped(row.hint));
    page += QStringLiteral(
        ".SH EXAMPLE\n.nf\nkadrex /home/me/clip.mp4 /pos=0:00:01:12 /g /quit\n.fi\n");
    return page;
}

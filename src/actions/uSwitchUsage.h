#pragma once
// What the program tells about its command line: the usage text of --help,
// the refusal of an unknown "--" option and the manual page, all drawn from
// the switches the action lists hold, so they name exactly what runs.

#include <QList>
#include <QString>
#include <QStringList>

class TCustomNvActionList;

// One switch as the user types it, with what its action does.
struct TSwitchRow {
    QString syntax; // "/g", "/isl +isl -isl", "/dig=Value"
    QString hint;   // the action's hint, else its caption, else its script name
};

// Every action with a switch, list by list in the order given.
QList<TSwitchRow> SwitchRows(const QList<TCustomNvActionList *> &lists);

// The "--" options the program reads before anything else.
enum class TLongOption { None, Help, Version, Manual, Refused };

struct TLongOptions {
    TLongOption option = TLongOption::None;
    QStringList refused; // the unknown options, in order
};

// Reads the arguments (the program path excluded): any unknown "--" argument
// refuses the run; else --help wins over --version, and --version over the
// hidden --man that the build uses to write the manual page.
TLongOptions ReadLongOptions(const QStringList &arguments);

// "kadrex: unknown option --foo --bar"
QString RefusalText(const QStringList &refused);

// The text of --help, from the product's title with its version ("Kadrex 6.2.1")
// and the switch table.
QString UsageText(const QString &title, const QList<TSwitchRow> &rows);

// The manual page kadrex.1 in roff, from the same table.
QString ManualPage(const QString &title, const QList<TSwitchRow> &rows);

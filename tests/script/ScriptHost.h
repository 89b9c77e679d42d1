#pragma once
// A script host for tests: Print(s) collects the lines a program writes.

#include "script/uScriptEngine.h"

#include <QStringList>

struct TTestHost {
    TScriptEngine engine;
    QStringList output;
    std::function<void(TScriptEngine &)> declare; // more host declarations

    TTestHost()
    {
        engine.OnCompile = [this](TScriptEngine &e) {
            e.AddFunction(QStringLiteral("procedure Print(const S: string);"),
                          [this](TScriptCall &call) { output << call.Arg(0).toString(); });
            if (declare)
                declare(e);
        };
    }

    bool Compile(const QString &text)
    {
        engine.Script = text.split(QLatin1Char('\n'));
        return engine.Compile();
    }

    QString Messages() const
    {
        QStringList lines;
        for (const auto &m : engine.CompilerMessages())
            lines << m.ToString();
        return lines.join(QLatin1Char('\n'));
    }

    // The program's output, or its messages when it does not compile, or
    // its output and "error: ..." when it stops on a run-time error.
    QString Run(const QString &text)
    {
        output.clear();
        if (!Compile(text))
            return QStringLiteral("compile: ") + Messages();
        if (!engine.Execute())
            output << QStringLiteral("error: ") + engine.ExecErrorText();
        return output.join(QLatin1Char('\n'));
    }
};

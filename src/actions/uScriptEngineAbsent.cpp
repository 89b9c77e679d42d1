// The script engine's stand-in for a tree without the engine: every compile
// fails with one message, so scripts are reported as unavailable.
#include "script/uScriptEngine.h"

// Holds only the messages of the last Compile, so CompilerMessages has a list to return by
// reference.
struct TScriptEngine::TImpl {
    QList<TScriptMessage> messages;
};

QString TScriptMessage::ToString() const
{
    return QStringLiteral("[Error] %1").arg(text);
}

TScriptEngine::TScriptEngine() : d(std::make_unique<TImpl>()) {}
TScriptEngine::~TScriptEngine() = default;

// Each registration call reports success without keeping anything, so a host that sets up its
// functions, constants, types and graphics still goes on to Compile.
bool TScriptEngine::AddFunction(const QString &, TScriptRoutine)
{
    return true;
}
bool TScriptEngine::AddConstant(const QString &, const QString &, const QVariant &)
{
    return true;
}
bool TScriptEngine::AddType(const QString &, const QString &)
{
    return true;
}
bool TScriptEngine::AddStandardGraphics()
{
    return true;
}

bool TScriptEngine::Compile()
{
    if (OnCompile)
        OnCompile(*this);
    d->messages = {TScriptMessage{TScriptMessage::Error,
                                  0,
                                  0,
                                  {},
                                  QStringLiteral("Scripts are not available in this build.")}};
    return false;
}

const QList<TScriptMessage> &TScriptEngine::CompilerMessages() const
{
    return d->messages;
}

// Execute fails with an empty error text, since nothing can have compiled.
bool TScriptEngine::Execute()
{
    return false;
}

QString TScriptEngine::ExecErrorText() const
{
    return {};
}

void TScriptEngine::RequestStop() {}

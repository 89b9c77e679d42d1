#include "uScriptGraphics.h"

#include "uScriptCompiler.h"

namespace kscript {

bool DeclareStandardGraphics(TCompiler &compiler)
{
    (void)compiler;
    return true;
}

} // namespace kscript

// FormatDateTime of the scripts: the program's date-time format language.
#include "uScriptCompiler.h"

#include <QDateTime>

namespace kscript {

void DeclareFormatDateTime(TCompiler &cc)
{
    cc.DeclareRoutineGet(
        QStringLiteral(
            "function FormatDateTime(const Format: string; DateTime: TDateTime): string;"),
        [](TCtx &, TValue *s, const TPos &) { s[0].s = QString::number(s[2].d); }, cc.StdScope());
}

} // namespace kscript

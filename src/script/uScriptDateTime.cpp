// FormatDateTime of the scripts: the program's one date-time format language.
#include "uDateTimeFormat.h"
#include "uScriptCompiler.h"

namespace kscript {

void DeclareFormatDateTime(TCompiler &cc)
{
    cc.DeclareRoutineGet(
        QStringLiteral(
            "function FormatDateTime(const Format: string; DateTime: TDateTime): string;"),
        [](TCtx &, TValue *s, const TPos &) {
            s[0].s =
                s[1].s.isEmpty() ? DefaultDateTimeText(s[2].d) : ::FormatDateTime(s[1].s, s[2].d);
        },
        cc.StdScope());
}

} // namespace kscript

#pragma once
// The preprocessor between the lexer and the parser: {$I file} and
// {$INCLUDE file} splice the tokens of another file (relative to the file
// that includes it), {$DEFINE}, {$UNDEF}, {$IFDEF}, {$IFNDEF}, {$ELSE},
// {$ENDIF} choose the tokens that reach the parser. Switched off, every
// directive is a comment.

#include "uScriptParser.h"

namespace kscript {

struct TSourceSet {
    QStringList files; // index 0 the main text's file name (may be empty)
};

std::vector<TToken> Preprocess(std::vector<TToken> tokens, bool enabled, TSourceSet &sources,
                               std::vector<TDiag> &diags);

} // namespace kscript

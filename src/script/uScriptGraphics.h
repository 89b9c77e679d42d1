#pragma once
// The standard graphics declarations: TFont, TPen, TBrush (backed by QFont,
// QPen, QBrush), TCanvas, TGraphic, TBitmap, TFontStyle(s) and the cl colour
// constants.

namespace kscript {
class TCompiler;
bool DeclareStandardGraphics(TCompiler &compiler);
} // namespace kscript

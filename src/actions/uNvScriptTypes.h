/*
 * Two constexpr tables feed the script host. kTypes pairs each type name with the declaration text
 * that follows it, and kConstants gives each constant's name, script type and value. The text is
 * in the script language's own syntax: parenthesised enumerations, records with typed fields, sets
 * of an enumeration, and plain aliases of another name.
 */
#pragma once
// The types and constants the script host declares before any action, as
// name and declaration text (tests check that the engine takes each).

#include <QtGlobal>

namespace nvscript {

// Both members point at string literals with static storage, which is what lets the tables below
// be constexpr.
struct TTypeDef {
    const char *name, *text;
};
// Each alias or set names a type from an earlier entry (TCLSID and TIID after TGUID, TBorderIcons
// after TBorderIcon, TOwnerDrawState after TEOwnerDrawState), so a new entry that refers to
// another belongs below it.
inline constexpr TTypeDef kTypes[] = {
    {"TAlignment", "(taLeftJustify, taRightJustify, taCenter)"},
    {"HResult", "LongInt"},
    {"TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end;"},
    {"TCLSID", "TGUID"},
    {"TIID", "TGUID"},
    {"TPoint", "record x,y: Longint; end;"},
    {"TScrollBarKind", "(sbHorizontal, sbVertical)"},
    {"TScrollBarInc", "SmallInt"},
    {"TFormBorderStyle", "(bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
    {"TBorderStyle", "TFormBorderStyle"},
    {"TWindowState", "(wsNormal, wsMinimized, wsMaximized)"},
    {"TFormStyle", "(fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)"},
    {"TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
                  "poDesktopCenter, poMainFormCenter, poOwnerFormCenter)"},
    {"TPrintScale", "(poNone, poProportional, poPrintToFit)"},
    {"TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
    {"TBorderIcon", "(biSystemMenu, biMinimize, biMaximize, biHelp)"},
    {"TBorderIcons", "set of TBorderIcon"},
    {"THELPCONTEXT", "Longint"},
    {"TRect", "record Left, Top, Right, Bottom: Integer; end;"},
    {"TEditCharCase", "(ecNormal, ecUpperCase, ecLowerCase)"},
    {"TScrollStyle", "(ssNone, ssHorizontal, ssVertical, ssBoth)"},
    {"TComboBoxStyle",
     "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)"},
    {"TCheckBoxState", "(cbUnchecked, cbChecked, cbGrayed)"},
    {"TListBoxStyle", "(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)"},
    {"TScrollCode", "(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, "
                    "scBottom, scEndScroll)"},
    {"TEOwnerDrawState", "(odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, "
                         "odHotLight, odInactive, odNoAccel, odNoFocusRect, odReserved1, "
                         "odReserved2, odComboBoxEdit)"},
    {"TTextLayout", "( tlTop, tlCenter, tlBottom )"},
    {"TOwnerDrawState", "set of TEOwnerDrawState"},
    {"TSHORTCUT", "WORD"},
    {"TSavePreferences", "(spRegistre,spPortable,spNone)"},
};

struct TConstDef {
    const char *name, *type;
    // Kept as qint64 so that a constant typed Integer or Longint fits here without narrowing.
    qint64 value;
};
inline constexpr TConstDef kConstants[] = {
    {"clMoneyGreen", "Integer", 0xC0DCC0}, {"clSkyBlue", "Integer", 0xF0CAA6},
    {"clCream", "Integer", 0xF0FBFF},      {"SecsPerDay", "Longint", 86400},
    {"MSecPerDay", "Longint", 86400000},
};

} // namespace nvscript

// The standard graphics declarations. TFont, TPen and TBrush hold QFont,
// QPen and QBrush (with the script's TColor beside them, so that a system
// colour reads back as written); a TBitmap holds a QImage that its TCanvas
// paints on.
#include "uScriptGraphics.h"

#include "uScriptCompiler.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace kscript {

namespace {

// Delphi's colours: $00BBGGRR; the system colours ($FF0000nn) and clNone
// paint as the nearest plain colour.
QColor toQColor(int64_t c)
{
    // A nonzero top byte marks a system colour, chosen by its low byte; this also takes clNone
    // ($1FFFFFFF) and clDefault ($20000000), whose low bytes $FF and $00 fall to black.
    const uint32_t v = uint32_t(c);
    if (v & 0xFF000000u) {
        switch (v & 0xFF) {
        case 5:  // clWindow
        case 14: // clHighlightText
            return Qt::white;
        case 13: // clHighlight
            return QColor(0, 120, 215);
        case 15: // clBtnFace
            return QColor(240, 240, 240);
        default:
            return Qt::black;
        }
    }
    // Example: clSkyBlue $F0CAA6 gives red $A6, green $CA, blue $F0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Sign-extended as declareColours stores it, so a default font colour compares equal to the
// clWindowText constant.
constexpr int64_t kClWindowText = int64_t(int32_t(0xFF000008u));

struct TFontObject : TNativeObject {
    QFont font{QStringLiteral("Tahoma"), 8};
    // QFont has no colour, so the script's TColor is kept here and TextOut paints with it.
    int64_t color = kClWindowText;
};

struct TPenObject : TNativeObject {
    QPen pen{Qt::black, 1};
    // Colour and style keep what the script wrote so they read back unchanged; pen holds the
    // converted Qt form.
    int64_t color = 0;
    int64_t style = 0;
};

struct TBrushObject : TNativeObject {
    int64_t color = 0xFFFFFF;
    int64_t style = 0;
    QBrush Brush() const
    {
        static const Qt::BrushStyle styles[] = {
            Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
            Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The style is clamped to the table, whose order follows TBrushStyle's ordinals.
        return QBrush(toQColor(color), styles[std::clamp<int64_t>(style, 0, 7)]);
    }
};

struct TCanvasObject : TNativeObject {
    TCanvasObject() = default;
    // With assignment deleted, is_copy_assignable is false and objectClass declares no Assign.
    TCanvasObject &operator=(const TCanvasObject &) = delete; // no Assign
    // Weak, so the canvas does not keep the bitmap's picture alive; once the owner is gone,
    // drawing raises an error.
    std::weak_ptr<QImage> image;
    TValue font, pen, brush; // objects of their own, the same on every read
    QPoint penPos;
};

struct TBitmapObject : TNativeObject {
    TBitmapObject() = default;
    TBitmapObject &operator=(const TBitmapObject &) = delete; // no Assign
    // Shared so that the canvas can observe this same QImage through its weak pointer.
    std::shared_ptr<QImage> image = std::make_shared<QImage>();
    int width = 0, height = 0; // the picture exists once both are set
    TValue canvas;
};

template <class T> T &objectOf(TCtx &c, const TValue &v, const TPos &pos)
{
    // A null value, an object of another class, or one whose obj Free has reset all give the same
    // run error.
    T *o = v.p ? dynamic_cast<T *>(v.p->obj.get()) : nullptr;
    if (!o)
        ThrowRunError(c, QStringLiteral("Access violation (freed object)"), pos);
    return *o;
}

// Copies of the returned value share the TComposite, so Free on one is seen through every copy.
TValue newObject(std::unique_ptr<TNativeObject> obj)
{
    TValue v;
    v.p = std::make_shared<TComposite>();
    v.p->obj = std::move(obj);
    return v;
}

// Each canvas gets its own font, pen and brush objects, which its drawing methods read at paint
// time.
TValue newCanvas(const std::shared_ptr<QImage> &image)
{
    auto cv = std::make_unique<TCanvasObject>();
    cv->image = image;
    cv->font = newObject(std::make_unique<TFontObject>());
    cv->pen = newObject(std::make_unique<TPenObject>());
    cv->brush = newObject(std::make_unique<TBrushObject>());
    return newObject(std::move(cv));
}

class TGraphicsDeclarer
{
public:
    explicit TGraphicsDeclarer(TCompiler &cc) : m_cc(cc) {}

    bool Run()
    {
        // Types and colours come first, since properties look their types up by name.
        declareTypes();
        declareColours();
        TClassInfo *base = m_cc.NewClass(QStringLiteral("TGraphicsObject"), nullptr);
        ok = ok && base &&
             m_cc.DeclareMethod(base, QStringLiteral("procedure Free(Self: TGraphicsObject);"),
                                [](TCtx &, TValue *s, const TPos &) { s[1].p->obj.reset(); });
        if (!ok)
            return false;
        declareFont(base);
        declarePen(base);
        declareBrush(base);
        declareCanvas(base);
        declareBitmap(base);
        return ok;
    }

private:
    // Null for an unknown name, which prop turns into ok = false.
    const TType *type(const char *name) { return m_cc.FindType(QLatin1String(name)); }

    void declareTypes()
    {
        const std::pair<const char *, const char *> types[] = {
            {"TFontStyle", "(fsBold, fsItalic, fsUnderline, fsStrikeOut)"},
            {"TFontStyles", "set of TFontStyle"},
            {"TFontPitch", "(fpDefault, fpVariable, fpFixed)"},
            {"TFontName", "string"},
            {"TFontCharset", "Byte"},
            {"TPenStyle",
             "(psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)"},
            {"TPenMode", "(pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, "
                         "pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, "
                         "pmNotMask, pmXor, pmNotXor)"},
            {"TBrushStyle",
             "(bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, "
             "bsCross, bsDiagCross)"},
        };
        for (const auto &[name, text] : types)
            if (!m_cc.FindType(QLatin1String(name))) // the host may have its own
                ok = m_cc.DeclareType(QLatin1String(name), QLatin1String(text)) && ok;
    }

    void declareColours()
    {
        const std::pair<const char *, uint32_t> colours[] = {
            {"clBlack", 0x000000},       {"clMaroon", 0x000080},
            {"clGreen", 0x008000},       {"clOlive", 0x008080},
            {"clNavy", 0x800000},        {"clPurple", 0x800080},
            {"clTeal", 0x808000},        {"clGray", 0x808080},
            {"clSilver", 0xC0C0C0},      {"clRed", 0x0000FF},
            {"clLime", 0x00FF00},        {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},
            {"clAqua", 0xFFFF00},        {"clWhite", 0xFFFFFF},
            {"clLtGray", 0xC0C0C0},      {"clDkGray", 0x808080},
            {"clMoneyGreen", 0xC0DCC0},  {"clSkyBlue", 0xF0CAA6},
            {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},
            {"clNone", 0x1FFFFFFF},      {"clDefault", 0x20000000},
            {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001},
            {"clWindow", 0xFF000005},    {"clWindowText", 0xFF000008},
            {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
            {"clBtnFace", 0xFF00000F},   {"clBtnText", 0xFF000012},
        };
        const TType *color = &Builtins().Color;
        for (const auto &[name, value] : colours) {
            TValue v;
            // Top-bit values become negative: $FF000005 is stored as -16777211; toQColor truncates
            // back to 32 bits.
            v.i = int64_t(int32_t(value));
            // A name the host declared already (clMoneyGreen...) keeps its declaration.
            if (!m_cc.IsTaken(QLatin1String(name)))
                ok = m_cc.DeclareConstantOfType(QLatin1String(name), color, v) && ok;
        }
    }

    // Getters get Self in s[1] and write s[0]; setters get the new value in s[2]. Passing nullptr
    // for set makes the property read-only.
    template <class T, class G, class S>
    void prop(TClassInfo *cls, const char *name, const char *typeName, G get, S set)
    {
        TClassInfo::TProperty p;
        p.type = type(typeName);
        if (!p.type) {
            ok = false;
            return;
        }
        p.get = [get](TCtx &c, TValue *s, const TPos &pos) {
            get(objectOf<T>(c, s[1], pos), s[0]);
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            p.set = [set](TCtx &c, TValue *s, const TPos &pos) {
                set(objectOf<T>(c, s[1], pos), s[2]);
            };
        // Keyed by the lowercased name.
        cls->properties.insert(QString::fromLatin1(name).toLower(), p);
    }

    // Create is declared only for creatable classes, and Assign only where T can be copied; Assign
    // copies the whole native object.
    template <class T> TClassInfo *objectClass(const char *name, TClassInfo *base, bool creatable)
    {
        TClassInfo *cls = m_cc.NewClass(QLatin1String(name), base);
        if (!cls) {
            ok = false;
            return nullptr;
        }
        if (creatable)
            ok = m_cc.DeclareMethod(cls,
                                    QStringLiteral("function Create: %1;").arg(QLatin1String(name)),
                                    [](TCtx &, TValue *s, const TPos &) {
                                        s[0] = newObject(std::make_unique<T>());
                                    }) &&
                 ok;
        const QString assign =
            QStringLiteral("procedure Assign(Self: %1; Source: %1);").arg(QLatin1String(name));
        if constexpr (std::is_copy_assignable_v<T>)
            ok = m_cc.DeclareMethod(cls, assign, [](TCtx &c, TValue *s, const TPos &pos) {
                objectOf<T>(c, s[1], pos) = objectOf<T>(c, s[2], pos);
            }) && ok;
        return cls;
    }

    void declareFont(TClassInfo *base)
    {
        TClassInfo *cls = objectClass<TFontObject>("TFont", base, true);
        if (!cls)
            return;
        using F = TFontObject;
        prop<F>(
            cls, "Name", "string", [](F &f, TValue &v) { v.s = f.font.family(); },
            [](F &f, TValue &v) { f.font.setFamily(v.s); });
        prop<F>(
            cls, "Size", "Integer", [](F &f, TValue &v) { v.i = f.font.pointSize(); },
            [](F &f, TValue &v) { f.font.setPointSize(int(std::clamp<int64_t>(v.i, 1, 1638))); });
        // Height in pixels at 96 dots per inch, negative as Delphi gives it.
        prop<F>(
            cls, "Height", "Integer",
            [](F &f, TValue &v) { v.i = -int64_t(std::lround(f.font.pointSize() * 96.0 / 72.0)); },
            [](F &f, TValue &v) {
                // Either sign is accepted: -11 gives lround(11 * 72 / 96) = lround(8.25) = 8
                // points.
                const int64_t px = std::clamp<int64_t>(std::abs(v.i), 1, 2000);
                f.font.setPointSize(int(std::max<long>(1, std::lround(px * 72.0 / 96.0))));
            });
        prop<F>(
            cls, "Color", "TColor", [](F &f, TValue &v) { v.i = f.color; },
            [](F &f, TValue &v) { f.color = v.i; });
        prop<F>(
            cls, "Style", "TFontStyles",
            [](F &f, TValue &v) {
                // A new set is built on every read; bits 0 to 3 follow TFontStyle's order fsBold
                // to fsStrikeOut.
                v.p = std::make_shared<TComposite>();
                v.p->bits.set(0, f.font.bold());
                v.p->bits.set(1, f.font.italic());
                v.p->bits.set(2, f.font.underline());
                v.p->bits.set(3, f.font.strikeOut());
            },
            [](F &f, TValue &v) {
                // A null set clears all four styles.
                f.font.setBold(v.p && v.p->bits[0]);
                f.font.setItalic(v.p && v.p->bits[1]);
                f.font.setUnderline(v.p && v.p->bits[2]);
                f.font.setStrikeOut(v.p && v.p->bits[3]);
            });
        prop<F>(
            cls, "Pitch", "TFontPitch", [](F &f, TValue &v) { v.i = f.font.fixedPitch() ? 2 : 0; },
            [](F &f, TValue &v) { f.font.setFixedPitch(v.i == 2); });
    }

    void declarePen(TClassInfo *base)
    {
        TClassInfo *cls = objectClass<TPenObject>("TPen", base, true);
        if (!cls)
            return;
        using P = TPenObject;
        prop<P>(
            cls, "Color", "TColor", [](P &p, TValue &v) { v.i = p.color; },
            [](P &p, TValue &v) {
                p.color = v.i;
                // The raw TColor is stored for reading back and converted for painting.
                p.pen.setColor(toQColor(v.i));
            });
        prop<P>(
            cls, "Width", "Integer", [](P &p, TValue &v) { v.i = p.pen.width(); },
            [](P &p, TValue &v) { p.pen.setWidth(int(std::clamp<int64_t>(v.i, 0, 1000))); });
        prop<P>(
            cls, "Style", "TPenStyle", [](P &p, TValue &v) { v.i = p.style; },
            [](P &p, TValue &v) {
                // Indexed by the TPenStyle ordinal clamped to 0 through 6; psInsideFrame (6)
                // paints as a solid line.
                static const Qt::PenStyle styles[] = {
                    Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                    Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
                p.style = std::clamp<int64_t>(v.i, 0, 6);
                p.pen.setStyle(styles[p.style]);
            });
    }

    void declareBrush(TClassInfo *base)
    {
        TClassInfo *cls = objectClass<TBrushObject>("TBrush", base, true);
        if (!cls)
            return;
        using R = TBrushObject;
        prop<R>(
            cls, "Color", "TColor", [](R &b, TValue &v) { v.i = b.color; },
            [](R &b, TValue &v) { b.color = v.i; });
        prop<R>(
            cls, "Style", "TBrushStyle", [](R &b, TValue &v) { v.i = b.style; },
            [](R &b, TValue &v) { b.style = std::clamp<int64_t>(v.i, 0, 7); });
    }

    void declareCanvas(TClassInfo *base)
    {
        TClassInfo *cls = objectClass<TCanvasObject>("TCanvas", base, false);
        if (!cls)
            return;
        using C = TCanvasObject;
        // Read-only: scripts change the canvas's font, pen and brush through those objects' own
        // properties.
        prop<C>(
            cls, "Font", "TFont", [](C &c, TValue &v) { v = c.font; }, nullptr);
        prop<C>(
            cls, "Pen", "TPen", [](C &c, TValue &v) { v = c.pen; }, nullptr);
        prop<C>(
            cls, "Brush", "TBrush", [](C &c, TValue &v) { v = c.brush; }, nullptr);
        // Shared setup for drawing methods: fails when the bitmap is gone or has no picture yet,
        // then paints with the canvas's current pen, brush and font; the painter ends when paint
        // returns.
        auto paint = [](TCtx &c, TValue *s, const TPos &pos, auto draw) {
            C &cv = objectOf<C>(c, s[1], pos);
            const std::shared_ptr<QImage> image = cv.image.lock();
            if (!image || image->isNull())
                ThrowRunError(c, QStringLiteral("Canvas does not allow drawing"), pos);
            QPainter p(image.get());
            p.setPen(objectOf<TPenObject>(c, cv.pen, pos).pen);
            p.setBrush(objectOf<TBrushObject>(c, cv.brush, pos).Brush());
            TFontObject &f = objectOf<TFontObject>(c, cv.font, pos);
            p.setFont(f.font);
            draw(p, cv, s, f);
        };
        const auto method = [&](const char *heading, TNativeFn fn) {
            // Each failed declaration clears ok without stopping the ones after it.
            ok = m_cc.DeclareMethod(cls, QLatin1String(heading), std::move(fn)) && ok;
        };
        method("procedure MoveTo(Self: TCanvas; X, Y: Integer);",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   // Only moves the pen position, so it needs no picture.
                   objectOf<C>(c, s[1], pos).penPos = QPoint(int(s[2].i), int(s[3].i));
               });
        method("procedure LineTo(Self: TCanvas; X, Y: Integer);",
               [paint](TCtx &c, TValue *s, const TPos &pos) {
                   paint(c, s, pos, [](QPainter &p, C &cv, TValue *a, TFontObject &) {
                       const QPoint to(int(a[2].i), int(a[3].i));
                       p.drawLine(cv.penPos, to);
                       // The end point becomes the start of the next LineTo.
                       cv.penPos = to;
                   });
               });
        method("procedure Rectangle(Self: TCanvas; X1, Y1, X2, Y2: Integer);",
               [paint](TCtx &c, TValue *s, const TPos &pos) {
                   paint(c, s, pos, [](QPainter &p, C &, TValue *a, TFontObject &) {
                       // QRect from two corners includes both, so X2 and Y2 are exclusive: (0, 0,
                       // 10, 10) covers 10 by 10 pixels.
                       p.drawRect(QRect(QPoint(int(a[2].i), int(a[3].i)),
                                        QPoint(int(a[4].i) - 1, int(a[5].i) - 1)));
                   });
               });
        method("procedure Ellipse(Self: TCanvas; X1, Y1, X2, Y2: Integer);",
               [paint](TCtx &c, TValue *s, const TPos &pos) {
                   paint(c, s, pos, [](QPainter &p, C &, TValue *a, TFontObject &) {
                       p.drawEllipse(QRect(QPoint(int(a[2].i), int(a[3].i)),
                                           QPoint(int(a[4].i) - 1, int(a[5].i) - 1)));
                   });
               });
        method("procedure TextOut(Self: TCanvas; X, Y: Integer; const Text: string);",
               [paint](TCtx &c, TValue *s, const TPos &pos) {
                   paint(c, s, pos, [](QPainter &p, C &, TValue *a, TFontObject &f) {
                       // Text uses the font colour, not the pen; Y is the top of the text, so the
                       // ascent is added to reach the baseline drawText expects.
                       p.setPen(toQColor(f.color));
                       const QFontMetrics m(f.font);
                       p.drawText(QPoint(int(a[2].i), int(a[3].i) + m.ascent()), a[4].s);
                   });
               });
        method("function TextWidth(Self: TCanvas; const Text: string): Integer;",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   C &cv = objectOf<C>(c, s[1], pos);
                   // Measures with the canvas font alone, so no picture is needed.
                   s[0].i = QFontMetrics(objectOf<TFontObject>(c, cv.font, pos).font)
                                .horizontalAdvance(s[2].s);
               });
        method("function TextHeight(Self: TCanvas; const Text: string): Integer;",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   C &cv = objectOf<C>(c, s[1], pos);
                   s[0].i = QFontMetrics(objectOf<TFontObject>(c, cv.font, pos).font).height();
               });
        method("function GetPixel(Self: TCanvas; X, Y: Integer): TColor;",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   const std::shared_ptr<QImage> image = objectOf<C>(c, s[1], pos).image.lock();
                   // An out-of-range point and a missing picture raise the same error.
                   if (!image || !image->valid(int(s[2].i), int(s[3].i)))
                       ThrowRunError(c, QStringLiteral("Index out of range"), pos);
                   const QRgb rgb = image->pixel(int(s[2].i), int(s[3].i));
                   // Packs back to $00BBGGRR: pure red (255, 0, 0) gives $0000FF.
                   s[0].i = qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
               });
    }

    void declareBitmap(TClassInfo *base)
    {
        // TGraphic carries the bitmap data and cannot be created; TBitmap derives from it, adding
        // Create and Canvas.
        TClassInfo *graphic = objectClass<TBitmapObject>("TGraphic", base, false);
        TClassInfo *cls = graphic ? m_cc.NewClass(QStringLiteral("TBitmap"), graphic) : nullptr;
        if (!cls) {
            ok = false;
            return;
        }
        ok = m_cc.DeclareMethod(cls, QStringLiteral("function Create: TBitmap;"),
                                [](TCtx &, TValue *s, const TPos &) {
                                    auto bmp = std::make_unique<TBitmapObject>();
                                    // The canvas gets the same shared image, so the resizes and
                                    // loads below reach it.
                                    bmp->canvas = newCanvas(bmp->image);
                                    s[0] = newObject(std::move(bmp));
                                }) &&
             ok;
        using M = TBitmapObject;
        // Makes a white picture of the new size, copies the old content to its top-left corner,
        // and assigns into the existing shared QImage so that the canvas still sees it. With Width
        // 100 and Height 0 the image stays null.
        auto resize = [](M &b, int w, int h) {
            b.width = std::clamp(w, 0, 16384);
            b.height = std::clamp(h, 0, 16384);
            QImage fresh(b.width, b.height, QImage::Format_RGB32);
            fresh.fill(Qt::white);
            if (!b.image->isNull()) {
                QPainter p(&fresh);
                p.drawImage(0, 0, *b.image);
            }
            *b.image = fresh;
        };
        prop<M>(
            graphic, "Width", "Integer", [](M &b, TValue &v) { v.i = b.width; },
            [resize](M &b, TValue &v) {
                resize(b, int(std::clamp<int64_t>(v.i, 0, 16384)), b.height);
            });
        prop<M>(
            graphic, "Height", "Integer", [](M &b, TValue &v) { v.i = b.height; },
            [resize](M &b, TValue &v) {
                resize(b, b.width, int(std::clamp<int64_t>(v.i, 0, 16384)));
            });
        prop<M>(
            graphic, "Empty", "Boolean", [](M &b, TValue &v) { v.i = b.image->isNull(); }, nullptr);
        prop<M>(
            cls, "Canvas", "TCanvas", [](M &b, TValue &v) { v = b.canvas; }, nullptr);
        const auto method = [&](const char *heading, TNativeFn fn) {
            ok = m_cc.DeclareMethod(graphic, QLatin1String(heading), std::move(fn)) && ok;
        };
        method("procedure LoadFromFile(Self: TGraphic; const FileName: string);",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   QImage image;
                   // A failed load raises before the bitmap is touched.
                   if (!image.load(s[2].s))
                       ThrowRunError(c, QStringLiteral("Cannot open file '%1'").arg(s[2].s), pos);
                   M &b = objectOf<M>(c, s[1], pos);
                   *b.image = image.convertToFormat(QImage::Format_RGB32);
                   b.width = image.width();
                   b.height = image.height();
               });
        method("procedure SaveToFile(Self: TGraphic; const FileName: string);",
               [](TCtx &c, TValue *s, const TPos &pos) {
                   // QImage::save picks the format from the file name's suffix.
                   if (!objectOf<M>(c, s[1], pos).image->save(s[2].s))
                       ThrowRunError(c, QStringLiteral("Cannot create file '%1'").arg(s[2].s), pos);
               });
    }

    TCompiler &m_cc;

public:
    // Left false after any failed declaration; Run returns it.
    bool ok = true;
};

} // namespace

bool DeclareStandardGraphics(TCompiler &compiler)
{
    // Declarations made before a failure stay in the compiler.
    return TGraphicsDeclarer(compiler).Run();
}

} // namespace kscript

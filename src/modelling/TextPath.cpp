#include "modelling/TextPath.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "document/AnsiText.h"

namespace orvena::modelling {
namespace {

// The figures of one glyph in device pixels while FreeType walks its
// outline: font units are scaled, moved to the pen and turned y-down.
struct OutlineWalk {
    double scale = 1.0;   // pixels per font unit
    double penX = 0.0;
    double baseline = 0.0;   // y of the baseline, pixels from the cell top
    double lastX = 0.0, lastY = 0.0;
    std::vector<TextPathPoint>* figure = nullptr;

    double X(const FT_Vector* v) const { return penX + static_cast<double>(v->x) * scale; }
    double Y(const FT_Vector* v) const { return baseline - static_cast<double>(v->y) * scale; }

    void Add(double x, double y, uint8_t type)
    {
        // A zero-length segment (coinciding control points) adds nothing.
        if (type != PathMoveTo && !figure->empty() && x == lastX && y == lastY)
            return;
        figure->push_back({x, y, type});
        lastX = x;
        lastY = y;
    }
};

OutlineWalk& Walk(void* user) { return *static_cast<OutlineWalk*>(user); }

int MoveTo(const FT_Vector* to, void* user)
{
    OutlineWalk& w = Walk(user);
    w.Add(w.X(to), w.Y(to), PathMoveTo);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    OutlineWalk& w = Walk(user);
    w.Add(w.X(to), w.Y(to), PathLineTo);
    return 0;
}

// Uniform subdivision of a Bézier curve: with second derivatives bounded by
// D, chords of parameter step 1/n stay within D / (8 n²) of the curve.
int Segments(double secondDerivative)
{
    const double n = std::ceil(std::sqrt(secondDerivative / (8.0 * TextPathFlatness)));
    return std::clamp(static_cast<int>(n), 1, 256);
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    OutlineWalk& w = Walk(user);
    const double x0 = w.lastX, y0 = w.lastY;
    const double x1 = w.X(control), y1 = w.Y(control), x2 = w.X(to), y2 = w.Y(to);
    const int n = Segments(2.0 * std::hypot(x0 - 2.0 * x1 + x2, y0 - 2.0 * y1 + y2));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        if (i == n)
            w.Add(x2, y2, PathLineTo);
        else
            w.Add(s * s * x0 + 2.0 * s * t * x1 + t * t * x2, s * s * y0 + 2.0 * s * t * y1 + t * t * y2, PathLineTo);
    }
    return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    OutlineWalk& w = Walk(user);
    const double x0 = w.lastX, y0 = w.lastY;
    const double x1 = w.X(control1), y1 = w.Y(control1), x2 = w.X(control2), y2 = w.Y(control2);
    const double x3 = w.X(to), y3 = w.Y(to);
    const double d = 6.0 * std::max(std::hypot(x0 - 2.0 * x1 + x2, y0 - 2.0 * y1 + y2),
                                    std::hypot(x1 - 2.0 * x2 + x3, y1 - 2.0 * y2 + y3));
    const int n = Segments(d);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        if (i == n) {
            w.Add(x3, y3, PathLineTo);
            continue;
        }
        const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, e = t * t * t;
        w.Add(a * x0 + b * x1 + c * x2 + e * x3, a * y0 + b * y1 + c * y2 + e * y3, PathLineTo);
    }
    return 0;
}

// Appends the figures of `points` (several figures, each from its move-to
// point) to path, each reversed when `reverse` is set: a reversed figure
// keeps its move-to point first and its closing point last.
void AppendFigures(const std::vector<TextPathPoint>& points, bool reverse, std::vector<TextPathPoint>& path)
{
    size_t start = 0;
    while (start < points.size()) {
        size_t end = start + 1;
        while (end < points.size() && points[end].type != PathMoveTo)
            ++end;
        if (!reverse) {
            path.insert(path.end(), points.begin() + static_cast<std::ptrdiff_t>(start),
                        points.begin() + static_cast<std::ptrdiff_t>(end));
        } else {
            for (size_t i = end; i-- > start;)
                path.push_back({points[i].x, points[i].y, i == end - 1 ? PathMoveTo : PathLineTo});
        }
        start = end;
    }
}

struct FontFile {
    std::string path;
    int index = 0;
};

std::mutex g_fontMutex;
std::map<std::string, FontFile> g_fontFiles;   // family -> file, under g_fontMutex

std::string FindFontFileLocked(const std::string& family, int* faceIndex);

// The file of a family, looked up once per run.
FontFile ResolveFont(const std::string& family)
{
    std::lock_guard lock(g_fontMutex);
    const auto known = g_fontFiles.find(family);
    if (known != g_fontFiles.end())
        return known->second;
    FontFile file;
    file.path = FindFontFileLocked(family, &file.index);
    if (!file.path.empty())
        g_fontFiles.emplace(family, file);
    return file;
}

}   // namespace

std::string FindFontFile(const std::string& family, int* faceIndex)
{
    // Font configuration calls are serialised: older fontconfig builds are
    // not safe for concurrent use of the default configuration.
    std::lock_guard lock(g_fontMutex);
    return FindFontFileLocked(family, faceIndex);
}

namespace {

std::string FindFontFileLocked(const std::string& family, int* faceIndex)
{
    if (!FcInit())
        return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern)
        return {};
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match) {
        FcChar8* name = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
            file = reinterpret_cast<const char*>(name);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                index = 0;
            if (faceIndex)
                *faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    return file;
}

}   // namespace

int BuildTextPath(const std::string& text, const std::string& family, int cellHeight, std::vector<TextPathPoint>& path)
{
    const FontFile resolved = ResolveFont(family);
    if (resolved.path.empty())
        return -1;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    FT_Face face = nullptr;
    if (FT_New_Face(library, resolved.path.c_str(), resolved.index, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return -1;
    }

    // The cell of a drawing context's font of positive height: the
    // Windows ascent plus descent of the OS/2 table, else the horizontal
    // header's.
    double ascent = face->ascender, descent = -static_cast<double>(face->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (!(ascent + descent > 0.0))
        ascent = face->units_per_EM, descent = 0.0;

    OutlineWalk walk;
    walk.scale = cellHeight / (ascent + descent);
    walk.baseline = ascent * walk.scale;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &MoveTo;
    funcs.line_to = &LineTo;
    funcs.conic_to = &ConicTo;
    funcs.cubic_to = &CubicTo;

    std::vector<TextPathPoint> out, figure;
    int glyphIndex = -1;
    for (const char ch : text) {
        ++glyphIndex;
        const FT_ULong code = orvena::document::AnsiCharToCodePoint(static_cast<unsigned char>(ch));
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
            figure.clear();
            walk.figure = &figure;
            FT_Outline_Decompose(&slot->outline, &funcs, &walk);
            const size_t first = out.size();
            AppendFigures(figure, (slot->outline.flags & FT_OUTLINE_REVERSE_FILL) != 0, out);
            for (size_t i = first; i < out.size(); ++i)
                out[i].glyph = glyphIndex;
        }
        walk.penX += std::round(static_cast<double>(slot->advance.x) * walk.scale);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    path.insert(path.end(), out.begin(), out.end());
    return 0;
}

}   // namespace orvena::modelling

#include "app/GLFontTextDraw.h"

#include <GL/gl.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

constexpr int kGlyphs = 255;

QFont FontFor(int font)
{
    QFont f(font == 0 ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(font == 0 ? 13 : font == 1 ? 24 : 18);
    f.setBold(font != 0);
    // One bit per pixel, as bitmap fonts are.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// One glyph as a glBitmap list: rows from the bottom up, most significant bit first.
void CompileGlyph(const QFont& font, const QFontMetrics& metrics, int code, GLuint list)
{
    const QString s(QChar(static_cast<char16_t>(code)));
    const int advance = std::max(0, metrics.horizontalAdvance(s));
    const int width = std::max(1, advance);
    const int height = std::max(1, metrics.height());
    std::vector<GLubyte> bits;
    const int rowBytes = (width + 7) / 8;
    bits.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    if (code >= 32 && code != 127) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(0, metrics.ascent(), s);
        }
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(height - 1 - y));
            for (int x = 0; x < width; ++x)
                if (qAlpha(line[x]) > 127)
                    bits[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
        }
    }
    glNewList(list, GL_COMPILE);
    glBitmap(width, height, 0.0f, static_cast<GLfloat>(metrics.descent()), static_cast<GLfloat>(advance), 0.0f,
             bits.data());
    glEndList();
}

}   // namespace

bool GLFontTextDraw::FontsExist()
{
    return QOpenGLContext::currentContext() && glIsList(ListBase(0) + 'A') && glIsList(ListBase(1) + 'A') &&
           glIsList(ListBase(2) + 'A');
}

bool GLFontTextDraw::CreateFonts()
{
    if (!QOpenGLContext::currentContext())
        return false;
    // The views share their contexts: the lists of the first view serve all.
    if (FontsExist())
        return true;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int font = 0; font < 3; ++font) {
        const QFont f = FontFor(font);
        const QFontMetrics metrics(f);
        for (int code = 0; code < kGlyphs; ++code)
            CompileGlyph(f, metrics, code, ListBase(font) + static_cast<GLuint>(code));
        // Character 255 has no glyph. Its list number is kept by an empty
        // list: Mesa hands out new list numbers above the highest one in
        // use, and a mesh's list there would be drawn for that character.
        glNewList(ListBase(font) + 255u, GL_COMPILE);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return true;
}

void GLFontTextDraw::DrawString(const std::string& text, int font)
{
    if (text.empty() || !QOpenGLContext::currentContext())
        return;
    if (font >= 0 && font <= 2)
        glListBase(ListBase(font));
    // The bitmaps were copied into the lists when they were compiled, so the
    // unpack state of now does not matter.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
}

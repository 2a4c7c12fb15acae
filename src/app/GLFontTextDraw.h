#pragma once
// The views' bitmap fonts: glyphs 0 to 254 of three fonts rasterised by Qt
// into one-bit bitmaps and compiled into display lists at the list bases of
// COpenGLTextDraw (1000, 1256, 1512), once per group of shared contexts.
// Characters are the bytes of the text in Latin-1; character 255 draws nothing.
//
// Font 0 stands for the system's fixed-pitch font (DejaVu Sans Mono, 13
// pixels), fonts 1 and 2 for a bold fixed-pitch font of 24 and 18 pixels
// (Liberation Mono).
//
// User-interface thread only, with a GL context current.

#include "objects/document/COpenGLFunc.h"

class GLFontTextDraw final : public COpenGLTextDraw {
public:
    // Builds the fonts unless the current context group has them already.
    bool CreateFonts() override;
    void DrawString(const std::string& text, int font) override;
    // Whether the lists of the three fonts exist in the current context.
    static bool FontsExist();
};

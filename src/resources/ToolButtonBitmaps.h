#pragma once
// The pictures of the tools' bitmap buttons, drawn rather than loaded, by
// resource name: the caption of the button followed by "U" (up), "D"
// (down), "F" (focused) or "X" (disabled). The intraoral merge tool's
// "ADDIOSCAN", "DELETE", "TRAFO", "PTSREG", "BFREG", "MERGE" and "EXIT".
// Needs a QGuiApplication.

#include <QPixmap>

#include <string>

namespace orvena::resources {

// Side of the square pictures, in pixels.
constexpr int ToolButtonBitmapSize = 32;

// The picture of the resource name; a null pixmap for a name without one.
QPixmap ToolButtonBitmap(const std::string& name);

}   // namespace orvena::resources

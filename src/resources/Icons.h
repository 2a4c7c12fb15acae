#pragma once
// The program's pictures, drawn rather than loaded: the tool-bar and menu
// icons of the commands (tool bars 448, 32 pixels, and 129, 16 pixels), the
// splash picture (bitmap 642) and the About picture (bitmap 693).
// Needs a QGuiApplication.

#include <QIcon>
#include <QPixmap>

namespace orvena::resources {

// The icon of a command, drawn at 16 pixels for the menus and at 32 for the
// tool bar; a null icon for a command without picture.
QIcon CommandIcon(int commandId);
QPixmap CommandPixmap(int commandId, int size);
bool HasCommandIcon(int commandId);

QPixmap SplashPicture();
QPixmap AboutPicture();
// The application's window icon.
QIcon AppIcon();

}   // namespace orvena::resources

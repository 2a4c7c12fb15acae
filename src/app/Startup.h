#pragma once
// What has to happen before the QApplication exists: the choice of the
// window-system platform, the check that a display can be reached, and the
// OpenGL format of the views; and after it, ending the event loop cleanly on
// SIGTERM, SIGINT and SIGHUP so that the shutdown still writes the settings.

#include <cstdio>
#include <string>

namespace orvena::app {

// The views need X11 windows (tool windows are placed in screen coordinates
// and OpenGL widgets need a real surface): QT_QPA_PLATFORM becomes "xcb" when
// it is unset or names Wayland. Returns false, with a message for the user in
// `problem`, when no X display can be reached or another platform was
// forced; the program then ends without starting Qt.
bool PrepareDisplay(std::string& problem);

// The views' OpenGL format: compatibility profile (fixed-function drawing),
// 24 depth bits, no multisampling, one context group shared by all views.
// Before the QApplication is constructed.
void ConfigureOpenGL();

// Quits the event loop on SIGTERM, SIGINT and SIGHUP. After the QApplication
// is constructed. A signal that comes while the program still starts ends the
// start-up's dialogs at once, and the main loop is then not entered.
void QuitOnTerminationSignals();
// The main event loop (QApplication::exec), unless a termination signal came
// first; returns its result (0 then).
int RunMainLoop();

}   // namespace orvena::app

/*
 * Picks the xcb platform and probes the X display before Qt starts, sets the default OpenGL
 * format, and turns termination signals into an orderly end of the event loop. PrepareDisplay and
 * ConfigureOpenGL come before the QApplication, QuitOnTerminationSignals after it, RunMainLoop
 * last. A signal travels from OnSignal as one byte over a socket pair to a notifier in the event
 * loop, which sets the flag that RunMainLoop checks.
 */
#include "app/Startup.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSurfaceFormat>

#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace orvena::app {
namespace {

bool IsEmpty(const char* s) { return !s || !*s; }

// Tries to open the X display with libxcb (which Qt's xcb platform loads
// anyway); when the library cannot be found the check is left to Qt.
bool CanConnectToX(const char* display)
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool ok = true;
    // A missing entry point leaves ok true, so only a connection that was tried and failed counts
    // as no display.
    if (connect && hasError && disconnect) {
        void* connection = connect(display, nullptr);
        // xcb_connect reports failure through an error object rather than null, so the error code
        // decides, and even a failed connection has to be released.
        ok = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return ok;
}

int g_signalPipe[2] = {-1, -1};
bool g_terminationRequested = false;
bool g_mainLoopRunning = false;

// Runs in signal context, where only async-signal-safe calls such as write are allowed; the rest
// is left to the notifier.
void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

}   // namespace

bool PrepareDisplay(std::string& problem)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Matched by prefix: "wayland-egl" is replaced by "xcb" as well, while "offscreen" goes on to
    // the refusal below.
    if (IsEmpty(platform) || std::strncmp(platform, "wayland", 7) == 0) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (std::strncmp(platform, "xcb", 3) != 0) {
        problem = std::string("Orvena needs an X11 display (the Qt platform \"xcb\"); QT_QPA_PLATFORM=") + platform +
                  " cannot show its OpenGL views.";
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (IsEmpty(display)) {
        problem =
            "No display available: Orvena needs a graphical X11 display. Set DISPLAY, or start it on a "
            "machine without a screen under a virtual one, e.g. xvfb-run -a ./orvena";
        return false;
    }
    if (!CanConnectToX(display)) {
        problem = std::string("Cannot connect to the X11 display \"") + display +
                  "\": Orvena needs a graphical display. Check DISPLAY, or start it under xvfb-run -a.";
        return false;
    }
    return true;
}

void ConfigureOpenGL()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void QuitOnTerminationSignals()
{
    // A second call finds the pair already open and returns; if the pair cannot be made, the
    // signals keep their previous handling.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &c, 1);
        g_terminationRequested = true;
        if (g_mainLoopRunning) {
            QCoreApplication::quit();
        } else {
            // Still starting (a message box of the start-up may be waiting):
            // Qt ignores quit() before its main loop, so leave every loop now
            // and let main() skip the main loop.
            QCoreApplication::exit(0);
        }
        notifier->setEnabled(true);
    });
    // Installed last, so that the pair and its reader exist before OnSignal can write. SA_RESTART
    // lets interrupted system calls resume where the system supports it.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int RunMainLoop()
{
    // An exit during start-up ended only the loops running then; exec would begin a new one, so
    // the flag is checked first.
    if (g_terminationRequested)
        return 0;
    g_mainLoopRunning = true;
    const int result = QCoreApplication::exec();
    g_mainLoopRunning = false;
    return result;
}

}   // namespace orvena::app

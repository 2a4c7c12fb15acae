#pragma once
// The program's main window for the benchmarks that drive it under Xvfb
// (view_bench, first_frame_bench; they link the application): the start-up
// as the user starts the program, and paints of its main view as the program
// gets them.

#include <GL/gl.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "app/Startup.h"

namespace orvena::bench {

// Waits until the view's drawing is on the frame buffer.
inline void FinishView(CORVAViewWidget* view)
{
    view->MakeCurrent();
    glFinish();
}

// One frame as the program gets it: a paint request, then the event loop
// until the view has painted (Qt composes the window from the view's frame
// buffer and may hold a paint back until the previous frame is on screen),
// for at most `timeoutSeconds`. False where it did not paint.
inline bool PaintOnce(CORVAViewWidget* view, double timeoutSeconds = 10.0)
{
    const int paintsBefore = view->GetPaintCount();
    view->update();
    const auto start = Clock::now();
    while (view->GetPaintCount() == paintsBefore && Seconds(start) < timeoutSeconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return view->GetPaintCount() != paintsBefore;
}

// Seconds per frame of `frames` frames, each after step(i), after `warmup`
// frames that are not counted.
inline double PaintSeconds(CORVAViewWidget* view, int frames, int warmup, const std::function<void(int)>& step)
{
    for (int i = 0; i < warmup; ++i) {
        step(i);
        PaintOnce(view);
    }
    FinishView(view);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        step(i);
        PaintOnce(view);
    }
    FinishView(view);
    return Seconds(start) / frames;
}

// The program in its main window (1024 x 800, shown and exposed, the view
// painted once with an OpenGL context), its settings and files in a home
// of their own, in English, without the splash screen. Start prints why
// and returns false where the program did not start or the view has no
// context; the members hold the running program until the session ends.
class MainWindowSession {
public:
    bool Start(int& argc, char** argv)
    {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            ::setenv(v, (m_home.path().toStdString() + "/" + v).c_str(), 1);
        orvena::app::ConfigureOpenGL();
        m_qt = std::make_unique<QApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");

        // English, so that no message about the German catalogue waits for an answer.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norwick", "Lumidra base")
            .setValue("Settings/Language", 0);
        m_app = std::make_unique<CORVAQtApp>();
        m_app->SetShowSplash(false);
        if (!m_app->InitInstance({})) {
            std::printf("the program did not start (no display?); nothing measured\n");
            return false;
        }
        m_frame = m_app->GetMainFrame();
        m_frame->showNormal();
        m_frame->resize(1024, 800);
        // Paints reach the screen only once the window is exposed.
        for (int i = 0; i < 300 && !(m_frame->windowHandle() && m_frame->windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        m_view = m_frame->GetMainView();
        PaintOnce(m_view);
        if (!m_view->HasValidContext()) {
            std::printf("no OpenGL context for the view; nothing measured\n");
            return false;
        }
        m_view->MakeCurrent();
        return true;
    }

    // The folder of the session's settings, for files the benchmark writes.
    std::string Home() const { return m_home.path().toStdString(); }
    CORVAQtApp& App() { return *m_app; }
    CMainFrame* Frame() { return m_frame; }
    CORVAViewWidget* View() { return m_view; }

private:
    // Declared first: the program ends before its home is removed.
    QTemporaryDir m_home;
    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<CORVAQtApp> m_app;
    CMainFrame* m_frame = nullptr;
    CORVAViewWidget* m_view = nullptr;
};

}   // namespace orvena::bench

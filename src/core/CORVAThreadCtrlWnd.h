#pragma once
// A job that runs in steps on a 30 ms timer of the user-interface thread and
// can be aborted with Escape. Create it with new: it deletes itself when its
// window is destroyed. While it runs the document is marked busy, which keeps
// the document's commands disabled.

#include <cstdint>

#include "core/CORVABase.h"

class CORVAThreadCtrlWnd : public CORVABase {
public:
    // The message that ends the job (WM_USER + 0x101).
    static constexpr unsigned EndJobMessage = 0x0400 + 0x101;
    static constexpr int TimerMilliseconds = 30;
    static constexpr int EscapeKey = 27;

    CORVAThreadCtrlWnd();
    ~CORVAThreadCtrlWnd() override;

    // Starts the timer: 0, or -1 when no timer could be set.
    int Start();
    // Stops the timer and clears the busy flag.
    void Stop();

    // One timer tick: Escape held aborts the job, else one step runs.
    void OnTimer();
    // Ends the job: stops it, resets the status bar, calls Finish with the two
    // message parameters, destroys the window (and so this object) and
    // returns Finish's result.
    intptr_t OnEndJob(uintptr_t wParam, intptr_t lParam);
    // Destroys the window; the object deletes itself.
    void DestroyWindow();

    bool IsRunning() const { return m_nTimerId != 0; }

protected:
    virtual intptr_t Finish(uintptr_t wParam, intptr_t lParam);
    virtual int Abort();
    virtual int Step();

    int m_nTimerId = 0;

private:
    void KillTimer();
};

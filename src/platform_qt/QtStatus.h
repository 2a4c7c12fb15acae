#pragma once
// The status bar of the main window: pane 0 a stretching text, pane 1 a text
// of 600 pixels (wider for a longer text, while the window has room), pane 2 a progress bar of 200 pixels (0..1000 per mille) whose
// text is shown over the bar. Texts are painted at once, because the
// user-interface thread is busy while they are set. SetProgress is the Escape
// pump (EscapePump.h). The wait cursor uses Qt's override-cursor stack.
//
// A window with OpenGL views is composed on the processor at every paint
// that reaches the screen, views included, which costs tens of milliseconds
// there. Paints from texts and progress are therefore spaced: the next one
// comes no sooner than 50 ms, and no sooner than nine times the last one
// took, after it, so that they hold a long operation up by a tenth at most.
// A text or value set in between is painted by the next pump, or when the
// event loop runs again; Escape stays queued until the next pump sees it.

#include <QPointer>

#include <array>
#include <functional>
#include <string>

#include "platform/Services.h"

class QLabel;
class QProgressBar;
class QStatusBar;

namespace orvena::platform {

class QtStatus final : public IStatus {
public:
    // Adds the three panes to the bar; without a bar only the texts are kept.
    explicit QtStatus(QStatusBar* bar);
    ~QtStatus() override;

    void SetText(int pane, const std::string& text) override;
    std::string GetText(int pane) const override;
    bool SetProgress(int permille) override;
    void BeginOperation() override;
    void PushWaitCursor() override;
    void PopWaitCursor() override;
    PaneLayout GetProgressPaneLayout() const override;
    void SetProgressPaneLayout(const PaneLayout& layout) override;
    // The Escape pump's pass with one exception: a left press on the widget
    // marked for the watch id (WatchClicksDuringPumps) counts.
    PumpResult PumpEventsWatchingClick(int watchId) override;

    // The geometry code sets its texts in English; the bar shows them
    // through this (the program's language), while GetText keeps what was set.
    void SetDisplayTranslator(std::function<std::string(const std::string&)> translate)
    {
        m_translate = std::move(translate);
    }

    // The clock of the paint spacing, in seconds, and the spacing itself
    // (tests; 0 and 0 let every call pump).
    void SetClockForTesting(std::function<double()> now) { m_now = std::move(now); }
    void SetPaintSpacingForTesting(double minimumSeconds, double costFactor)
    {
        m_minSpacing = minimumSeconds;
        m_costFactor = costFactor;
    }
    // Pumps that ran, since construction.
    int PumpCount() const { return m_nPumps; }

    QLabel* TextPane(int pane) const;
    QProgressBar* ProgressPane() const;
    int WaitCursorDepth() const { return m_waitDepth; }

private:
    QPointer<QStatusBar> m_bar;
    QPointer<QLabel> m_main;
    QPointer<QLabel> m_second;
    QPointer<QProgressBar> m_progress;
    std::array<std::string, 3> m_texts;
    std::function<std::string(const std::string&)> m_translate;
    int m_waitDepth = 0;
    PaneLayout m_layout;

    double Now() const;
    bool PaintDue() const;
    void PaintDone(double started);
    std::function<double()> m_now;
    double m_nextPaintAt = 0.0;
    bool m_bOperationPumpOwed = false;
    double m_minSpacing;
    double m_costFactor;
    int m_nPumps = 0;
};

}   // namespace orvena::platform

#pragma once
// The status bar of the main window: pane 0 a stretching text, pane 1 a text
// of 600 pixels, pane 2 a progress bar of 200 pixels (0..1000 per mille) whose
// text is shown over the bar. Texts are painted at once, because the
// user-interface thread is busy while they are set. SetProgress is the Escape
// pump (EscapePump.h). The wait cursor uses Qt's override-cursor stack.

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
    void PushWaitCursor() override;
    void PopWaitCursor() override;

    // The geometry code sets its texts in English; the bar shows them
    // through this (the program's language), while GetText keeps what was set.
    void SetDisplayTranslator(std::function<std::string(const std::string&)> translate)
    {
        m_translate = std::move(translate);
    }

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
};

}   // namespace orvena::platform

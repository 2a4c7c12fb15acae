#pragma once
// The small progress window (template 140, no caption of its own) that the
// edge-analysis kernel steps while it computes curvatures, and polls for
// Escape: a bar, a percentage label (1032) and the label "ESC" (1033). The
// bar shows on the platform's progress display, whose Escape check answers
// the poll.
//
//   auto* bar = new CESCProgressBarDlg;
//   bar->SetTitle("Calculating curvature...");
//   bar->Create();                   // caption "Orvena: Calculating curvature..."
//   ... bar->StepAndCheckEscape() once per step; 1 means Escape ...
//   bar->DestroyWindow();            // the object deletes itself
//
// 1000 steps fill the bar; every tenth step moves it by one per cent.
// User-interface thread only.

#include <string>

#include "core/CEscapeProgress.h"

class CESCProgressBarDlg final : public CEscapeProgress {
public:
    static constexpr int IDD = 140;
    static constexpr int IDC_PROGRESS = 1001;
    static constexpr int IDC_PERCENT = 1032;
    static constexpr int IDC_ESC = 1033;
    static constexpr int StepsPerPercent = 10;

    CESCProgressBarDlg();
    CESCProgressBarDlg(const CESCProgressBarDlg&) = delete;
    CESCProgressBarDlg& operator=(const CESCProgressBarDlg&) = delete;

    void SetTitle(const std::string& title) { m_strTitle = title; }
    // Shows the window: counter 0, "0 %", the bar at 0, caption "Orvena: "
    // and the title.
    void Create();
    // Counts one step (every tenth moves the bar and shows "%d %%" with
    // steps / 10, and "ESC"), then asks the platform whether the user
    // pressed Escape: 1 when so, else 0.
    int StepAndCheckEscape() override;
    // Takes the bar back to 0 and deletes the object.
    void DestroyWindow();

    const std::string& GetCaption() const { return m_strCaption; }
    const std::string& GetPercentText() const { return m_strPercent; }
    const std::string& GetEscText() const { return m_strEsc; }
    int GetBarPosition() const { return m_nBar; }
    int GetStepCount() const { return m_nCounter; }

private:
    ~CESCProgressBarDlg() = default;

    std::string m_strTitle;
    std::string m_strCaption;
    std::string m_strPercent = "100 %";
    std::string m_strEsc = "ESC";
    int m_nCounter = 0;
    int m_nBar = 0;
};

#pragma once
// What a long computation needs of a progress window: one step, and whether
// the user pressed Escape since the last one. CESCProgressBarDlg implements
// it; tests hand in a scripted stand-in.

class CEscapeProgress {
public:
    // Counts one step; 1 when Escape was pressed, else 0.
    virtual int StepAndCheckEscape() = 0;

protected:
    ~CEscapeProgress() = default;
};

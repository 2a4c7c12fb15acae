#pragma once
// The picking test panel "Open GL Picking" (template 440): shows in status
// pane 0 what lies under the cursor, found by the combined selection-buffer
// and ray pick, while the mouse moves, stops or double-clicks, and
// highlights it in the views. Four radio buttons choose the mode.
//
// Opened by the dispatcher on command 33453 with the selection as its object
// list; ends with Cancel or Escape.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class COGLPickDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 440;
    // Modes 1 to 4.
    static constexpr int IDC_OBJECTS_BY_MOVE = 1582;
    static constexpr int IDC_ELEMENTS_BY_DBLCLK = 1583;
    static constexpr int IDC_ELEMENTS_BY_STOP = 1584;
    static constexpr int IDC_ELEMENTS_BY_MOVE = 1585;
    // Period of the mouse-stop timer (ms) and the movement that still counts
    // as a stop (pixels).
    static constexpr int StopTimerPeriod = 500;
    static constexpr int StopTolerance = 2;

    COGLPickDlg();
    ~COGLPickDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnCancel() override;
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // One tick of the mouse-stop timer (mode 3).
    void OnTimer();

    // Helpers nothing calls: the mode-3 timer with another period, stopping
    // it, and forgetting the hover with a given objects-only flag.
    void StartStopTimer(int period);
    void StopStopTimer();
    void ResetHover(bool objectsOnlyFlag);

    // 1 objects by mouse moving, 2 objects and elements by double click, 3 by
    // mouse stop, 4 by mouse moving.
    int mode = 4;
    int timerId = 0;
    int moveX = 0, moveY = 0;
    int lastX = 0, lastY = 0;
    // The point or triangle under the cursor (-1 none) and its object.
    int hoverIndex = -1;
    CORVAObject* hoverObject = nullptr;
    bool moved = false;
    bool objectsOnly = false;

private:
    void HoverPick(int x, int y);
    void SelectRadio(int id);
};

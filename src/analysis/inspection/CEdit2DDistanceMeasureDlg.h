#pragma once
// Point Distance 2D (command 33500, empty template 357, no panel): the tool
// owns the mouse (the view does not navigate); a left press starts a
// measurement in the screen plane and moving the mouse shows the distance
// from the press, with its horizontal and vertical parts, in millimetres at
// the view's scale when the tool started. The view shows its frozen picture
// with the line over it. A double click or Escape ends the tool.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CEdit2DDistanceMeasureDlg : public CInteractionDlg {
public:
    static constexpr const char* HintText = "LMB to pick, DoubleClick LMB to end";

    CEdit2DDistanceMeasureDlg();

    bool OnInitDialog() override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void Draw() override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;

    bool active = false;
    bool measuring = false;
    float startPoint[3] = {0.0f, 0.0f, 0.0f};
    float endPoint[3] = {0.0f, 0.0f, 0.0f};
    int startX = 0, startY = 0;
    // Millimetres per pixel along the screen's horizontal and vertical.
    float scaleX = 0.0f, scaleY = 0.0f;
    std::string readout;
};

#pragma once
// Rectangular Zoom (command 32910, empty template 357, no panel): the user
// drags a rectangle with the left button in the main view, which does not
// navigate meanwhile (interaction mode 3); on release the view zooms onto it
// and the tool ends. The right button or Escape end it without zooming.
// While it runs the view shows its cached frame with the dashed rectangle and
// the banner over it.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CRectZoomDlg : public CInteractionDlg {
public:
    // String 141, the key hint (status pane 1).
    static constexpr int HintString = 141;
    static constexpr const char* HintText = "LMB to drag rectangle, RMB to cancel";

    CRectZoomDlg();

    bool OnInitDialog() override;
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    // The union of the visible document objects' boxes; -50 to 50 on every
    // axis when none is visible. Always true.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;

    // The view zooms onto the rectangle start-end: the centre where the
    // line of sight through the rectangle's middle meets the scene box (or
    // comes closest to the box centre), the size the rectangle's longer edge
    // plus 5 %.
    void ZoomToRectangle();

    std::string bannerText;
    bool active = false;
    bool dragging = false;
    int startX = 0, startY = 0;
    // Corners unprojected at window depth 0.1: the press, (x, startY),
    // (x, y) and (startX, y).
    float start[3] = {0.0f, 0.0f, 0.0f};
    float cornerA[3] = {0.0f, 0.0f, 0.0f};
    float end[3] = {0.0f, 0.0f, 0.0f};
    float cornerB[3] = {0.0f, 0.0f, 0.0f};
};

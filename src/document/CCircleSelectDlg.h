#pragma once
// "Cylinder Cut" (command 33338, hidden on the empty template 357): a circle
// brush in the view. The first left press places the circle (centre under
// the mouse at window depth 0.1, normal toward the eye, radius a tenth of the
// smaller client side); pressing and dragging with the left button move the
// centre, the wheel changes the radius within [0, half the larger client
// side], the right button confirms: the tool's objects are cut along the
// cylinder the circle sweeps in the view direction (CORVAEditFunc::
// CutObjectsByCircle), then the tool closes. Before the first press the wheel
// and the right button do nothing. Escape ends it without a cut.

#include "objects/document/CInteractionDlg.h"

class CCircleSelectDlg : public CInteractionDlg {
public:
    // String 131, the key hint (status pane 1).
    static constexpr int HintString = 131;
    static constexpr const char* HintText = "LMB to pick/drag, mouse wheel for radius, RMB to confirm, ESC to cancel";
    static constexpr double Depth = 0.1;

    CCircleSelectDlg();

    bool OnInitDialog() override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void OnRButtonDown(int x, int y, int flags) override;
    // The view leaves its interaction mode: cut with a positive radius, close.
    void OnEnd(bool redraw) override;
    void Draw() override;

    bool HasCircle() const { return radius >= 0.0f; }

    // World coordinates; the normal points toward the eye of the first press.
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // -1: no circle yet.
    float radius = -1.0f;
    bool leftHeld = false;

private:
    void MoveCentre(int x, int y);
    // World distance between the unprojections of (0, 0) and (pixels, 0).
    float WorldLength(int pixels) const;

    bool m_bEnded = false;
};

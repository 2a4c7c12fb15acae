#pragma once
// Fence cut (command 32822 "Cut", empty template 357, no panel): presses in
// the view add fence points, the mouse drags a rubber band from the last one,
// and a double click (or the view ending its interaction mode) closes the
// fence and cuts the tool's objects with it (CORVAEditFunc::CutObjectsByFence,
// which asks how to cut). Escape closes the tool without cutting.
//
// Fence points are the press positions unprojected at window depth 0.1. The
// view owns the mouse while the tool runs (interaction mode 1: no navigation).
// The fence is the tool's own and never enters the document.

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CCutFenceDlg : public CInteractionDlg {
public:
    // String 134, the key hint in status pane 1.
    static constexpr int HintString = 134;
    static constexpr const char* HintText = "LMB to pick, DoubleClick LMB to end";
    // Window depth of the fence points.
    static constexpr double PointDepth = 0.1;
    // Fence points reserved at construction (there is no limit).
    static constexpr int ReservedPoints = 100;

    CCutFenceDlg();

    bool OnInitDialog() override;
    // Adds a fence point at the press; the first one freezes the view's picture.
    void OnLButtonDown(int x, int y, int flags) override;
    // Moves the rubber band's free end (nothing before the first press).
    void OnMouseMove(int x, int y, int flags) override;
    // Closes the fence and cuts (OnEnd).
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    // Frees the frozen picture, appends the current mouse position, cuts
    // when the fence then has more than two points (closed by a copy of its
    // first point) and destroys the window. Once only.
    void OnEnd(bool redraw) override;
    // The closed rubber-band polygon in cyan and the points in red.
    void Draw() override;

    // The fence so far and the rubber band's free end (world coordinates).
    const CObjPtCloud& GetFence() const { return m_Fence; }
    const float* GetMousePosition() const { return m_fMouse; }

private:
    CObjPtCloud m_Fence;
    float m_fMouse[3] = {0.0f, 0.0f, 0.0f};
    bool m_bEnded = false;
};

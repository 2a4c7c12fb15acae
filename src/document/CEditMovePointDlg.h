#pragma once
// "Move Points" (command 32908): the user grabs the visible document point
// nearest to the mouse with the left button and drags it parallel to the
// screen. Points of indexed clouds (kind 17) and triangle clouds (kind 15)
// move in place, without an undo step; for other kinds only the marker moves.
// When the button is let go the moved object's bounding box is recomputed and
// its search grids are dropped, so that later nearest-point queries see the
// point where it now is.
//
// A tool without controls on the empty template 357; it puts the main view
// into interaction mode 3 itself and ends with Escape, OK or Cancel.

#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CEditMovePointDlg : public CInteractionDlg {
public:
    // Status pane 0 while the tool waits for a press.
    static constexpr const char* HintText = "Use LMB to drag points, ESC to finish";
    // Window depth of the pick line's point.
    static constexpr double PickDepth = 0.1;
    static constexpr float MarkerSize = 5.0f;
    static constexpr int MarkerPalette = 0;

    CEditMovePointDlg();

    bool OnInitDialog() override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void PostNcDestroy() override;

    // The grabbed point: its object (null when none), its index there and
    // its world position at the press.
    CORVAObject* grabbedObject = nullptr;
    int grabbedIndex = -1;
    float pressPosition[3] = {0.0f, 0.0f, 0.0f};
    // The grabbed point was moved since the press.
    bool moved = false;

private:
    void ShowCoordinates(const float p[3]);
    void MarkPoint(const float p[3]);
};

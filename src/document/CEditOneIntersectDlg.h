#pragma once
// The single section tool: the user draws a line across the view with two
// left presses; the plane through that line along the view direction is then
// used by the mode the dispatcher set:
//   0 "Cross Section" (32898): the selected objects are cut by the plane
//     (CORVAEditFunc::OnCrossSection) and the application keeps it as its
//     last section plane;
//   1 a construction plane (no command sets it);
//   2 "Greyvalue profile" (33232): the grey values of the first object (a CT
//     image stack) along the drawn line;
//   3 "Slice Objects" (33099): the plane is kept, and once the window is gone
//     the slice analysis of the objects opens at it.
// A right press, Escape or the end of the view's interaction mode close the
// tool without a result in every mode. Two presses at one place give no
// plane (the normal is zero): the tool then closes without a section, a
// construction or a slice analysis.
//
// The construction plane, the grey-value profile and the slice analysis
// belong to higher libraries; they reach the tool through the slots below
// (see core/Hooks.h). A slot left empty logs that it is missing.
//
// A tool without controls on the empty template 357, pick mode 0 (the view
// does not navigate while it runs).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjPlane;
class CObjPtCloud;

class CEditOneIntersectDlg : public CInteractionDlg {
public:
    enum Mode : int { ModeCrossSection = 0, ModeConstructPlane = 1, ModeGreyValueProfile = 2, ModeSliceAnalysis = 3 };

    // String 136, status pane 1 while the tool runs.
    static constexpr int HintString = 136;
    static constexpr const char* HintText = "LMB to pick, RMB or ESC to cancel";
    // Window depths of the picked points: the line lies at 0.1, the second
    // press adds its point nearer the eye at 0.01.
    static constexpr double LineDepth = 0.1;
    static constexpr double NearDepth = 0.01;

    CEditOneIntersectDlg();
    ~CEditOneIntersectDlg() override;

    bool OnInitDialog() override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnEnd(bool redraw) override;
    void Draw() override;
    void PostNcDestroy() override;

    // ---- the slots of the higher libraries ----
    // Mode 1: a plane object from a point and a normal.
    using PlaneConstructor = std::function<void(const float point[3], const float normal[3])>;
    // Mode 2: the grey values of an image stack between two points, with the
    // unit direction of the second press's view ray.
    using GreyValueProfile =
        std::function<void(CORVAObject& stack, const float first[3], const float second[3], const float direction[3])>;
    // Each returns the slot it replaces.
    static PlaneConstructor SetPlaneConstructor(PlaneConstructor constructor);
    static GreyValueProfile SetGreyValueProfile(GreyValueProfile profile);

    // ---- state ----
    int mode = ModeCrossSection;
    // P0 (first press, depth 0.1), then P1 (second press, depth 0.01) and P2
    // (second press, depth 0.1).
    std::unique_ptr<CObjPtCloud> picked;
    // The rubber band's end (world, depth 0.1).
    float mousePosition[3] = {0.0f, 0.0f, 0.0f};
    // Mode 3: the picked plane, and whether one was picked.
    std::unique_ptr<CObjPlane> plane;
    bool planePicked = false;
    std::string text;

private:
    void Finish();
};

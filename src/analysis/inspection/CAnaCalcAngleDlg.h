#pragma once
// The angle at the middle one of three picked points (empty template 357,
// no panel; nothing opens it in this program): the first two clicks on the
// listed objects show the object's name and the point in the view's banner,
// the third the angle P1-P2-P3 at P2 in degrees; a fourth click starts a new
// triple. When P2 coincides with P1 or P3 the angle is undefined and the
// banner says so. The points and a dashed line through them are drawn over
// the scene. Escape ends the tool.

#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CAnaCalcAngleDlg : public CInteractionDlg {
public:
    static constexpr const char* CoincidentText = "Angle between lines: undefined, the points coincide";

    CAnaCalcAngleDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // Three floats per picked point, at most three points.
    std::vector<float> points;
    std::string readout;
};

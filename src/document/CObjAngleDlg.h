#pragma once
// Angle between the axes of two picked primitives (empty template 357, no
// panel): cylinders and cones by their axis, planes by their normal, lines by
// their direction. Picks go in pairs: every second pick measures against
// the object picked just before it; the result stands in the view's banner
// and in the log. No command of the program opens it.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CObjAngleDlg : public CInteractionDlg {
public:
    CObjAngleDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void PostNcDestroy() override;

    // The angle between the two objects' directions in degrees; -1 when an
    // object has no direction (neither cylinder, plane, line nor cone).
    float MeasureAngle(CORVAObject& first, CORVAObject& second);

    CORVAObject* firstObject = nullptr;
    CORVAObject* secondObject = nullptr;
    int pickCount = 0;
    std::string bannerText;
};

#pragma once
// Point Distance 3D (command 32926, empty template 357, no panel): two clicks
// on the listed clouds and meshes measure the distance between the picked
// points, with its X, Y and Z parts in millimetres, shown in the view's
// banner and logged; a third click starts a new measurement. The two points
// and a dashed line between them are drawn over the scene. A double click or
// Escape ends the tool.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CEditDistanceMeasureDlg : public CInteractionDlg {
public:
    CEditDistanceMeasureDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;

    // 0 before the first pick, then 1, 2, 1, 2, ...
    int pickCount = 0;
    float previousPoint[3] = {0.0f, 0.0f, 0.0f};
    float currentPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string readout;
};

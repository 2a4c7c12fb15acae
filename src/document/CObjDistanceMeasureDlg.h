#pragma once
// Distance between two picked primitives (empty template 357, no panel): two
// spheres by their centres, a sphere and a cylinder's axis or a line segment
// by the centre's distance to the segment. Picks go in pairs as in the angle
// tool; the measured distance is drawn as a dashed line between the two
// closest points, shown in the banner and logged. Pairs of cylinders and
// lines are not measured (-1), other pairs neither (-2). No command of the
// program opens it.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CObjDistanceMeasureDlg : public CInteractionDlg {
public:
    CObjDistanceMeasureDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void PostNcDestroy() override;

    // The distance, with the closest points set; -1 or -2 when not measured.
    float MeasureDistance(CORVAObject& first, CORVAObject& second);

    CORVAObject* firstObject = nullptr;
    CORVAObject* secondObject = nullptr;
    int pickCount = 0;
    std::string bannerText;
    float closestPoint1[3] = {0.0f, 0.0f, 0.0f};
    float closestPoint2[3] = {0.0f, 0.0f, 0.0f};

private:
    float m_fDistance = -2.0f;
};

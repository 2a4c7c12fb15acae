#pragma once
// Triangle information (command 32930, empty template 357, no panel): a click
// on a mesh shows the triangle's index and vertices in the view's banner and
// logs its area, heights, angles and tag; on a triangle cloud it shows the
// cloud's name and the triangle index. The picked triangle is drawn red with
// a white outline and the hit point green. Ends with Escape.

#include <string>

#include "objects/document/CInteractionDlg.h"

class CEditTriInfoDlg : public CInteractionDlg {
public:
    CEditTriInfoDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    std::string bannerText;
    // -1 until a pick.
    int triangleIndex = -1;
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    float corners[3][3] = {};
};

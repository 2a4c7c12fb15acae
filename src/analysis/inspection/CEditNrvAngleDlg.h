#pragma once
// The angle between two triangles (empty template 357, no panel, no command):
// a click on a triangle of one of the listed meshes shows its index and unit
// normal in the view's banner and logs them; a second click shows the angle
// between the two normals in degrees; a third starts again. Picks on objects
// other than meshes, and on degenerate triangles, are passed over. Each pick
// is drawn as a green point with its normal as a cyan line of 2 mm. Escape
// ends the tool; a double click does nothing.

#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CEditNrvAngleDlg : public CInteractionDlg {
public:
    CEditNrvAngleDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // At most two picks: triangle indices, then three floats per pick.
    std::vector<int> triangles;
    std::vector<float> positions;
    std::vector<float> normals;
    std::string readout;
};

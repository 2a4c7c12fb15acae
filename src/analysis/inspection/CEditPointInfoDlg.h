#pragma once
// Point Info (command 32928) and Voxel Info (33231), empty template 357, no
// panel: a click on one of the listed objects shows the picked point's
// cloud name, index and coordinates in the view's banner and logs them; a
// cloud point (kind 1) with a tag of 0 or more logs its tag's low 16 bits as
// CX and its high 16 bits as CY too. On a CT image stack (kind 14) the banner
// shows the column, the row, the grey value and the absolute value, read
// through the stack read-out slot, and nothing is logged; without that slot
// such a pick shows nothing. The picked point is drawn in red. Escape ends
// the tool; a double click does nothing.

#include <functional>
#include <string>

#include "objects/document/CInteractionDlg.h"

class CEditPointInfoDlg : public CInteractionDlg {
public:
    // The grey value (0 black .. 1 white) and the absolute value of a stack's
    // pixel at (column, row) of its current image; false when the stack has
    // no such pixel. The image-stack library installs it.
    using StackReadout =
        std::function<bool(const CORVAObject& stack, int column, int row, float& greyValue, int& absoluteValue)>;
    // Returns the read-out it replaces.
    static StackReadout SetStackReadout(StackReadout readout);

    CEditPointInfoDlg();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // -1 before the first pick.
    int pickedIndex = -1;
    float pickedPosition[3] = {0.0f, 0.0f, 0.0f};
    std::string readout;

private:
    // The position of point `index` of a cloud, mesh or triangle cloud, and
    // the tag of a kind-1 cloud's point (else -1); false for other kinds and
    // an index outside the object's points.
    static bool PointOf(const CORVAObject& object, int index, float position[3], int& tag);
    void ShowStackPixel(const CORVAObject& stack, int column, int row, const float hitPoint[3]);
};

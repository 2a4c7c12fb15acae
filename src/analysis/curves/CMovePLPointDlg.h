#pragma once
// The prep-line point tool that "Mesh Slices" opens on the stump it has just
// meshed from circular slices (through the "Prep-line point tool" hook): it
// shows every slice point and, larger, the chosen prep-line point of each
// slice over the view. Picking a chosen point and dragging it moves it within
// its slice; the chosen points of the three slices on each side follow onto
// the straight lines towards the chosen points four slices away (slice
// indices wrap around), and the strips beside every changed slice are meshed
// again. Enter or Escape end the tool: the points of "Meshed" that no
// triangle uses are removed, the view gets its markers and mode back and the
// sliced object, when the command kept it hidden, is shown again.
//
// Mouse, in view interaction mode 4: a left press picks the slice whose
// chosen point lies nearest to the view line under the pointer, a drag with
// the left button held moves that slice's point.
//
// The tool owns the triangulator and the marker cloud; "Meshed" belongs to
// the document, and the tool leaves it alone once it is no longer there.
// Window: the empty template 357. User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjPointCloud;
class CObjTriangCloud;
class CStructuredTriangulation;

class CMovePLPointDlg : public CInteractionDlg {
public:
    static constexpr int ViewMode = 4;
    // Marker sizes and palette colours.
    static constexpr float SlicePointSize = 1.0f;
    static constexpr int SlicePointColour = 15;
    static constexpr int ChosenPointSize = 4;
    static constexpr uint32_t ChosenPointColour = 255;
    // The slices on each side that follow a moved point, and how far away the
    // points they are straightened towards lie.
    static constexpr int FollowingSlices = 3;
    static constexpr int AnchorDistance = 4;
    static constexpr int VirtualKeyReturn = 13;

    CMovePLPointDlg();
    ~CMovePLPointDlg() override;

    // What the opening command hands over; the tool reads the triangulator's
    // slices and prep-line entries.
    void SetTriangulation(std::unique_ptr<CStructuredTriangulation> triangulator, CObjTriangCloud* meshed,
                          CORVAObject* source);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnLButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // The slice whose chosen point lies nearest to the view line through the
    // client point becomes the selected slice, its point nearest to that line
    // the current point; the last move is forgotten.
    void PickSlicePoint(int x, int y);
    // Moves the selected slice's chosen point to its point nearest to the
    // view line, straightens the neighbours and meshes the changed strips.
    void MoveSlicePoint(int x, int y);
    // The point of the slice nearest to the line through `point` along
    // `direction` (squared distance; the first point wins ties); -1 for an
    // empty slice or a zero direction.
    int NearestPointToLine(int slice, const float point[3], const float direction[3]) const;

    int GetNumSlices() const;
    const CObjPointCloud* GetMarkerCloud() const { return markerCloud.get(); }

    std::unique_ptr<CStructuredTriangulation> triangulation;
    // Per slice, the index of its prep-line point (the triangulator's entries).
    std::vector<int32_t>* chosenPoints = nullptr;
    std::vector<CObjPointCloud*>* slices = nullptr;
    CObjTriangCloud* meshedCloud = nullptr;
    std::unique_ptr<CObjPointCloud> markerCloud;
    CORVAObject* sourceObject = nullptr;
    int32_t selectedSlice = -1;
    int32_t currentPoint = -1;
    int32_t lastSlice = -1;
    int32_t lastPoint = -1;
    // Times the strips were meshed again.
    int remeshCount = 0;

private:
    // The view line through a client point: its point at depth 0.1 and the
    // direction towards the eye. False without a view.
    bool ViewLine(int x, int y, float point[3], float direction[3]) const;
    // Chosen point of slice s becomes k; its marker follows.
    void Choose(int slice, int index);
    void ShowMarkerCloud();
    // "Meshed" while it is still in the document, else null.
    CObjTriangCloud* MeshedInDocument() const;
    bool m_bDragging = false;
};

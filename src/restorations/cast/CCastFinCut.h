#pragma once
// The finishing cut and the partial reduction of the cast construction along
// a closed line drawn on it with the curve tool.
//
// - CutAlongLine ("Insert Cut", curve type 12): a hole through the metal
//   along the line: the surface inside the line is clipped away on the drawn
//   side and on the opposite side, and a wall joins the two hole borders.
// - PartialReduction ("Partial Reduction", curve type 14): the surface inside
//   the line is lowered by a depth asked with the "Reduction" dialog.
//
// Both replace the construction by the result inside one undo step (the
// construction as source, not kept); a failure shows its message and leaves
// the document and the undo list as they were. The curve tool reaches both
// through its cast-cut hook, which RegisterCastCutHook installs.
//
// Lengths in millimetres. User-interface thread only.

#include "core/CORVABase.h"
#include "platform/DialogModel.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

// "Reduction" (template 603): the depth of the partial reduction. OK with a
// depth of 0 or below is refused by the dialog (a reduction by nothing or an
// inverted slab is no answer).
class CCastPartRedDlg {
public:
    static constexpr int IDD = 603;
    static constexpr int IDC_DEPTH = 1487;
    static constexpr const char* Title = "Reduction";
    // The smallest depth the field takes.
    static constexpr double MinDepth = 0.001;
    static constexpr double MaxDepth = 100.0;

    CCastPartRedDlg() = default;
    virtual ~CCastPartRedDlg() = default;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the member then holds the answer); Cancel leaves it.
    bool DoModal();

    float m_fDepth = 0.0f;
};

class CCastFinCut : public CORVABase {
public:
    static constexpr float ResampleSpacing = 0.1f;
    static constexpr float ClipRadiusEdges = 5.0f;
    static constexpr float ShortEdgeEdges = 0.5f;
    static constexpr float SurfaceSearchRadius = 0.5f;
    static constexpr float RayStartInside = 0.05f;
    static constexpr float SmoothRadius = 0.25f;
    static constexpr float DefaultDepth = 0.2f;
    static constexpr float FallbackCell = 0.1797f;
    static constexpr float ReducedTolerance = 0.02f;
    static constexpr int BooleanTries = 10;

    CCastFinCut() = default;
    ~CCastFinCut() override = default;

    // The curve tool's hook: type 12 cuts, type 14 reduces; others are ignored.
    static void RegisterCastCutHook();

    // The depth the last reduction was given in this run (0 at start, never
    // saved). The dialog starts from it when "StoreDimensions" is on.
    static float& RememberedDepth();
    // The depth the dialog opens with.
    float StartDepth() const;

    void CutAlongLine(CORVAObject* construction, CObjPtCloud& line);
    // The cut into the empty mesh result: 0 or -1.
    int CutThrough(CObjTriMesh& construction, CObjPtCloud& line, CObjTriMesh& result);
    void PartialReduction(CORVAObject* construction, CObjPtCloud& line);
    // The reduction by depth into the empty mesh result: 0 or -1.
    int ReduceArea(CObjTriMesh& construction, CObjPtCloud& line, float depth, CObjTriMesh& result);

    // The mesh clipped along the curve, the larger part kept (the outer one
    // on equal areas) with its short edges collapsed: 0 or -1.
    int CutAlongCurve(CObjTriMesh& mesh, CObjPtCloud& curve, CObjTriMesh& result);
    // The line on the opposite side of the metal into the empty cloud
    // opposite: rays along the inward normals from just inside. Always 0.
    int ProjectCurveThrough(CObjTriMesh& construction, CObjPtCloud& line, CObjPtCloud& opposite);
    // The two largest border loops: front along the line, back the other;
    // point tags are vertex indices of mesh. -1 with fewer than two loops.
    int SortCutBorders(CObjTriMesh& mesh, CObjPtCloud& line, CObjPtCloud& front, CObjPtCloud& back);
    // A wall meshed between the borders and added to mesh: 0 or -1.
    int BridgeCutBorders(CObjTriMesh& mesh, CObjPtCloud& front, CObjPtCloud& back);
    // Three umbrella passes on the vertices within 0.25 of the front border.
    int SmoothCutEdge(CObjTriMesh& mesh, CObjPtCloud& front);

private:
    // Adds result in place of construction in the undo step labelled
    // labelId; the display copy, redraw, changed flag and commit hook.
    void ReplaceConstruction(CORVAObject* construction, CObjTriMesh* result, int labelId, const char* label);
    void ShowError(int stringId, const char* fallback);
    // "Processing..." and the view's busy cursor state, or "Ready" and the
    // cursor back.
    void SetWorking(bool on);
};

#pragma once
// What the 2D and the 3D modelling core share: the working mesh that stands
// in the document for the input mesh while a tool runs, the boundary meshes
// the moved surface must not cross, the area found by the flood fill with its
// displaced positions, the per-vertex limits, the ten-step history and the
// OK and Cancel paths.
//
// Life of a core (inside its tool dialog):
//   CObjTriMesh* working = core.PrepareData(input, boundaries, maxMaterial);
//   ... area selections, ComputeBoundaries, displacements ...
//   core.CommitStep();          // before each new pick or history move
//   core.StepBack(); core.StepForward();
//   core.FinishModelling();     // OK: one undo step "2D/3D Modelling"
//   core.CancelModelling();     // or Cancel: the input mesh back
// From PrepareData until one of the two ends, the input mesh is out of the
// document, held by the core, and the working mesh (owned by the document)
// is in it under the input's name and colour with the status "Modeled".
//
// Tags on the working mesh while a core runs: vertex tag 1 = outside the
// area, 0 = inside; triangle tag 1 = not visited by the current flood fill,
// 0 = visited.
//
// Lengths in millimetres; transition in percent (0..100). No virtual
// operation besides the destructor. User-interface thread only; the boundary
// ray casts of ComputeBoundaries run on several threads with the same result
// as on one.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CORVAMeshGrid;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVAModellingCore : public CORVABase {
public:
    // The modelling history depth: steps that can be undone inside a tool.
    static constexpr int HistoryDepth = 10;
    static constexpr int HistorySlots = HistoryDepth + 1;
    // Moved vertices stop this far before a boundary mesh.
    static constexpr float BoundaryGap = 0.005f;
    // Colour of every written displaced position (0x00RRGGBB).
    static constexpr uint32_t DisplacedColour = 0x00D0D0C0u;
    static constexpr int ShadedMode = 6;
    static constexpr const char* ModeledStatus = "Modeled";

    // Deletes the history snapshots and a merged boundary mesh; neither the
    // working mesh nor the input mesh (an input mesh still held because
    // neither FinishModelling nor CancelModelling ran is deleted).
    ~CORVAModellingCore() override;
    CORVAModellingCore(const CORVAModellingCore&) = delete;
    CORVAModellingCore& operator=(const CORVAModellingCore&) = delete;

    // ---- preparing --------------------------------------------------------------

    // Makes the working mesh (a copy of the input with its edge adjacency,
    // display mode 6), takes the input out of the document, sets up the
    // boundary mesh (the one given, or a merged copy of several, with its
    // triangle grid of one average edge length) and adds the working mesh
    // to the document. Every vertex and triangle tag of the working mesh
    // becomes 1. Returns the working mesh; null, with nothing changed, for a
    // null input, without a document or when the core is already prepared.
    CObjTriMesh* PrepareData(CObjTriMesh* input, const std::vector<CObjTriMesh*>& boundaries, float maxMaterial);

    // ---- steps -------------------------------------------------------------------

    // PushHistory, ApplyDisplacement, pending flag cleared (nothing while no
    // step is pending).
    void CommitStep();
    // Restore a history entry; 1 while a further step in that direction is
    // possible, else 0. StepForward at the newest state changes nothing.
    int StepBack();
    int StepForward();
    // OK: a pending step is written, the input's display mode comes back and
    // the undo step "2D Modelling" / "3D Modelling" holds the input mesh as
    // removed and the working mesh as created.
    void FinishModelling();
    // Cancel: the working mesh is deleted from the document, the input mesh
    // is appended again (with a new id) and the document's undo step is
    // cleared.
    void CancelModelling();

    // History operations that CommitStep and the arrows use.
    // A snapshot of the working mesh's vertices (only while pending).
    void PushHistory();
    // A snapshot replaces the slot at the position; the position stays.
    void StoreCurrentState();
    // The area vertices take their displaced positions (only while pending);
    // bounding box and normals updated.
    void ApplyDisplacement();

    // The base colour: red, green, blue of the input mesh's colour / 255,
    // alpha 1.
    void GetBaseColor(float* rgba) const;
    // The weight colour of an area vertex of transition weight w over the
    // base colour.
    void WeightColor(float w, float* rgba) const;

    // Distance from point along the unit direction to the boundary mesh
    // (first hit through its grid); -1 when the ray hits nothing or there is
    // no boundary mesh.
    float CastBoundaryRay(const float* point, const float* direction) const;

    // ---- data -------------------------------------------------------------------------

    bool m_bPending = false;
    // One per area vertex, in area order: how far it may move along the
    // direction of movement (and, 3D only, against it).
    std::vector<float> m_vLimits;
    std::vector<float> m_vLimitsMinus;
    CObjTriMesh* m_pInputMesh = nullptr;
    std::array<CObjPtCloud*, HistorySlots> m_History{};
    int m_nHistoryPosition = 0;
    int m_nHistoryNewest = 0;
    int m_nBoundaryCount = 0;
    CObjTriMesh* m_pBoundaryMesh = nullptr;
    float m_fMaxMaterial = 0.0f;
    std::vector<CORVAPt*> m_vAreaVertices;
    // 2D: depth weight in the area; 3D: distance from the sphere centre.
    std::vector<float> m_vVertexValues;
    std::vector<CORVAMeshTri*> m_vAreaTriangles;
    std::vector<CORVAPt> m_vDisplaced;
    CObjTriMesh* m_pWorkingMesh = nullptr;
    int m_nInputDisplayMode = 0;
    float m_fBaseColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // undoLabel: "2D Modelling" or "3D Modelling".
    explicit CORVAModellingCore(std::string undoLabel);

    // Resets the tags of the last area and empties its lists and limits.
    void ClearArea();
    // A displaced position: the point moved by length along the unit u,
    // normal 0, DisplacedColour, tag 0.
    static CORVAPt DisplacedPoint(const CORVAPt& point, const float* u, float length);
    // Vertex number of an area vertex.
    int VertexIndex(const CORVAPt* vertex) const;
    // The area of a pick: after ClearArea, the flood over edge neighbours of
    // the working mesh from triangle `start` (nothing for an index outside
    // the mesh) through every triangle with a corner inside. A corner is
    // inside unless `valueOf` gives it a value below 0; its value goes to
    // m_vVertexValues and its displaced position is its own.
    void FloodArea(int start, const std::function<float(const CORVAPt&)>& valueOf);
    // Limits along (and, with minus, also against) the unit direction, with
    // the status text and progress of "Calculation of 3D Boundaries".
    void ComputeLimits(const float* direction, bool withMinus);

private:
    CObjPtCloud* MakeSnapshot() const;
    void RestoreSnapshot(const CObjPtCloud& snapshot);
    void UpdateWorkingMesh();
    void FillLimits(const float* direction, std::vector<float>& limits, int progressBase, int progressSpan);

    std::string m_strUndoLabel;
    CORVAMeshGrid* m_pBoundaryGrid = nullptr;
    bool m_bOwnsBoundary = false;
    bool m_bFinished = false;
};

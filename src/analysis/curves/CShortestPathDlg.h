#pragma once
// The shortest-path tool: the user picks points on a mesh (the first object
// of the tool's list), and every second pick shows the path between the last
// two, found by one of three methods chosen with the modifier keys of that
// pick: Ctrl the Dijkstra search (CORVACalcDijkstra, running from the second
// pick back to the first), Shift the A* over edge nodes (CORVACalcAStarEC,
// three nodes per edge), otherwise the A* over vertices with curvature costs
// (CORVACalcAStar); the A* paths run from the first pick to the second. A
// third pick clears the path and starts a new pair. The tool draws its
// result itself and adds nothing to the document.
//
// No command opens it; it is made like the other picking tools:
//   auto* tool = new CShortestPathDlg;
//   tool->SetObjectList({mesh});
//   tool->Create(CInteractionDlg::EmptyTemplate);
// Escape, the right button or the document's Close end it.
//
// Picks on any other object than the first of the list are ignored (the
// path finders know only that mesh). User-interface thread only.

#include <cstdint>
#include <string>

#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CORVACalcAStarEC.h"
#include "analysis/curves/CORVACalcDijkstra.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CShortestPathDlg : public CInteractionDlg {
public:
    enum : int32_t { StateNone = 0, StateOnePick = 1, StatePair = 2 };
    static constexpr int HintString = 129;
    static constexpr const char* HintText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
    static constexpr int EdgeNodesPerEdge = 3;

    CShortestPathDlg();

    // Initialises both A* path finders on the mesh, prepares the Dijkstra
    // search for it and shows the key hint
    // in status pane 1.
    bool OnInitDialog() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // The mesh the tool works on: the first object of its list when that is
    // a mesh, else null.
    CObjTriMesh* Mesh() const;

    float m_fPreviousPick[3] = {0.0f, 0.0f, 0.0f};
    float m_fCurrentPick[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nPreviousTriangle = -1;
    int32_t m_nCurrentTriangle = -1;
    int32_t m_nPickState = StateNone;
    std::string m_strStatus;
    CObjPtCloud m_ResultCurve;
    CORVACalcAStar m_AStar;
    CORVACalcAStarEC m_AStarEC;
    // Prepared for the mesh with the A* finders.
    CORVACalcDijkstra m_Dijkstra;

private:
    void FindPathOfPair(CObjTriMesh& mesh, int flags);
    // True once OnInitDialog prepared both finders for the mesh.
    bool m_bPrepared = false;
};

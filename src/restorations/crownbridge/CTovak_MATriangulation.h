#pragma once
// Minimum-area closing of the border loops of a triangle mesh. Every loop is
// filled with a patch on its own points only: a dynamic programme over the
// loop as a polygon (the classic O(n³) optimal polygon triangulation) picks
// the triangulation whose largest dihedral angle, in degrees, to its
// neighbours is smallest, and among those the least total area. Patches
// are merged into the target as triangles on the target's own vertices.
//
// Border loops come from CORVAMeshFunc::GetMeshBoundaries: point i is a copy
// of a target vertex whose tag is 3·t + c, t the target triangle holding the
// border edge from point i to i + 1 and c the vertex's corner in t. The list
// is sorted by estimated enclosed area (smallest first); loop i carries the
// status "Boundary %d" and object tag (raster word) i. A patch's object tag
// is its loop index, or -2 for the last (largest) loop; merged triangles
// carry it as their tag.
//
// A stack object of one operation on the user-interface thread.
// TriangulateBorders computes its patches on OpenMP threads, one table set
// per thread, and merges them in list order, so the result does not depend
// on the thread count.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CTovak_MATriangulation : public CORVABase {
public:
    // Loops of this many points or more are left open: the tables grow with
    // n² and the search with n³.
    static constexpr int MaxBorderPoints = 300;
    // Object tag of the patch of the last (largest) loop of the list.
    static constexpr int32_t LastLoopTag = -2;

    // One loop of the sorted list. Area -1 until estimated.
    struct BorderElement {
        float area = -1.0f;
        std::unique_ptr<CObjPtCloud> border;
        std::unique_ptr<CObjTriMesh> patch;
    };

    // The three n × n tables of one loop, at index i·n + k for the
    // sub-polygon i..k: W the largest dihedral angle in degrees, A the total
    // area, S the apex j of triangle (i, j, k) (-1 unset). Emptied after each
    // loop, capacity kept. Each thread holds its own set.
    struct Tables {
        std::vector<float> angle;
        std::vector<float> area;
        std::vector<int32_t> split;
        std::vector<float> apexNormal;   // 3 per entry: the normal of triangle (k, S, i)
    };

    CTovak_MATriangulation();
    ~CTovak_MATriangulation() override;
    CTovak_MATriangulation(const CTovak_MATriangulation&) = delete;
    CTovak_MATriangulation& operator=(const CTovak_MATriangulation&) = delete;

    // target = source with its loops closed, smallest first: a loop is
    // considered when maxPoints < 0 or it has fewer than maxPoints points,
    // and, with skipLargest 1, when it is not the last of the list; loops of
    // MaxBorderPoints points or more stay open. Logging is on afterwards.
    // Always 0. source may be target.
    int TriangulateBorders(CObjTriMesh& source, CObjTriMesh& target, int maxPoints, int skipLargest);
    // The mesh becomes the target; fills the sorted border list. The number
    // of loops.
    int CollectBorders(CObjTriMesh& mesh);
    // The patch of loop index (limit > 0: only below limit points); with
    // merge 1 merged at once, the loop's cloud emptied, the patch kept in
    // the list. 0; -1 for an index outside the list, no target, a loop at or
    // over the limit or one of fewer than 3 points.
    int TriangulateBorder(int index, int limit, int merge);
    // Fills the current patch from the current loop. Always 0.
    int BestWeightTriangulation();
    // Weight of the current loop's triangle (i, j, k), i < j < k: its area
    // and its largest dihedral angle (degrees) to the neighbours that the
    // tables give it; 0 and 0 outside the loop.
    void TriangleWeight(int i, int j, int k, float& angle, float& area);
    // Appends the best triangulation of i..k to the current patch.
    void EmitTriangles(int i, int k);
    // Appends the patch to the target: loop points map onto their target
    // vertices, others are appended once; triangles take the patch's tag.
    void MergePatch(CObjTriMesh& patch);
    void ClearBorders();

    // Command "Min Area Triangulation" on the selected meshes.
    void MinAreaTriangulation(const std::vector<CORVAObject*>& selection);

    // Null outside the list (and for a patch not computed).
    CObjPtCloud* GetBorderCloud(int index) const;
    CObjTriMesh* GetBorderPatch(int index) const;
    int GetNumBorders() const { return static_cast<int>(m_vBorders.size()); }
    // BestWeightTriangulation on the current loop and patch, then the
    // patch's box, edge tables and normals. 0; -1 without a current loop
    // and patch.
    int TriangulateCurrentBorder();
    // Appends 1 / |p - q| (0 for coincident points) per listed q; sum
    // receives their total.
    void InverseDistanceWeights(const CORVAPt& point, const std::vector<CORVAPt*>& points, std::vector<float>& weights,
                                float& sum) const;

private:
    // The dynamic programme of one loop into patch with the given tables,
    // and the best weight (angle, area); touches no member and writes no
    // log, so loops may run side by side.
    void FillPatch(const CObjPtCloud& loop, CObjTriMesh& patch, Tables& tables, float& angle, float& area) const;
    // The patch's box, edge tables, normals, display mode and object tag for
    // list entry index.
    void FinishPatch(CObjTriMesh& patch, int index) const;

    std::vector<BorderElement> m_vBorders;
    CObjTriMesh* m_pTarget = nullptr;
    CObjPtCloud* m_pCurrentBorder = nullptr;
    CObjTriMesh* m_pCurrentPatch = nullptr;
    Tables m_Tables;
    CORVAMeshFunc m_MeshFunc;
    CORVAPtCloudFunc m_CloudFunc;
};

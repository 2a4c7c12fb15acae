#pragma once
// Triangulation of closed planar outlines.
//
// CORVAMeshPolygon fills one simple closed polygon that lies roughly in a
// plane: the polygon is moved into that plane (centre at the origin, normal
// along z), made counter-clockwise by a mirror, and its ears are clipped,
// the best-shaped ear first with a one-step look-ahead. Point order is never
// changed, so the triangles index the caller's points and wind as the input
// does around the normal.
//
// CORVAMeshPolygonGLU hands outer outlines and holes to the GLU polygon
// tessellator (odd winding rule) and collects its triangles; it needs no GL
// context.
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshTri;
class CORVAObject;

class CORVAMeshPolygon : public CORVABase {
public:
    CORVAMeshPolygon();
    ~CORVAMeshPolygon() override;
    CORVAMeshPolygon(const CORVAMeshPolygon&) = delete;
    CORVAMeshPolygon& operator=(const CORVAMeshPolygon&) = delete;

    // Appends the polygon's points (whole records, normals set to the plane
    // normal) and its n - 2 triangles to `mesh`, which must be empty. Without
    // a normal the least-squares plane's is used. 0, or -1 (mesh unchanged)
    // below 3 points, on a failed plane fit or a rejected self-intersection.
    int TriangulatePolygon(CObjPtCloud& polygon, CObjTriMesh& mesh, const float* normal);

    // Appends n - 2 triangles indexing the polygon's points (0 to n - 1) to
    // `triangles`, each carrying `normal` and tag 0. 0, or -1 with
    // `triangles` as it was.
    int TriangulateIn2D(CObjPtCloud& polygon, const float* normal, std::vector<CORVAMeshTri>& triangles);

    // Meshes every selected point cloud as a polygon in its fitted plane,
    // rejecting self-intersecting outlines ("Mesh Polygon").
    void OnMeshPolygons(const std::vector<CORVAObject*>& objects);

    // Steps of the ear clipping, on the planar polygon of the last call.
    //
    // Left turn a, b, c in x and y. The three vertices are first put in the
    // order of their tags and the answer is flipped after an odd number of
    // swaps, so the same three points give a consistent answer however they
    // are listed; with equal tags it is the plain test, collinear counting as
    // not convex.
    bool IsConvex(int a, int b, int c) const;
    // No reflex vertex other than a, b, c lies in the triangle.
    bool IsEar(int a, int b, int c) const;
    // Smallest interior angle of the triangle, radians.
    float EarQuality(int a, int b, int c) const;
    void InitEarLists();
    // Vertex to clip with `count` vertices left; -1 when none is left.
    int SelectEar(int count) const;
    void RemoveEar(int p, int v, int q);

    const CObjPtCloud& GetPlanarPolygon() const { return m_Planar; }
    int GetVertexType(int v) const { return m_vRing[3 * static_cast<size_t>(v) + 2]; }

    // 1: always clip the ear of smallest index, without qualities.
    uint8_t FirstEarOnly = 0;
    // 1: refuse polygons whose non-adjacent edges cross.
    uint8_t CheckSelfIntersection = 0;
    // 1: log when the planar polygon had to be mirrored.
    uint8_t LogFlip = 0;
    // 0: the caller guarantees a counter-clockwise polygon.
    uint8_t CheckOrientation = 1;
    // 0: every ear test walks all reflex vertices instead of the nearby
    // cells (same triangles, slower on large polygons).
    uint8_t UseReflexGrid = 1;

private:
    struct Peek;
    int Prev(int v) const { return m_vRing[3 * static_cast<size_t>(v)]; }
    int Next(int v) const { return m_vRing[3 * static_cast<size_t>(v) + 1]; }
    int& Type(int v) { return m_vRing[3 * static_cast<size_t>(v) + 2]; }
    int Type(int v) const { return m_vRing[3 * static_cast<size_t>(v) + 2]; }
    void SetQuality(int v, float quality);
    void EnterReflex(int v);
    void LeaveReflex(int v);
    float LookAhead(int k, Peek& peek, const int32_t* top, int found) const;
    bool HasSelfIntersection() const;
    void BuildReflexGrid();
    int CellIndex(double v, float origin, int count) const;
    bool ReflexInTriangle(int a, int b, int c, int d) const;
    bool QueryReflexGrid(int a, int b, int c, bool& blocked) const;

    CObjPtCloud m_Planar;
    // The reflex set: its members in no particular order (an ear test only
    // asks whether one lies in a triangle) and each vertex's place, -1 when
    // not a member.
    std::vector<int32_t> m_vReflex;
    std::vector<int32_t> m_vReflexPlace;
    // The ear set: the vertices of type 2, counted, and a lazy min-heap
    // whose first entry of type 2 is the smallest ear.
    int m_nEars = 0;
    mutable std::vector<int32_t> m_vEarHeap;
    std::vector<int32_t> m_vRing;   // previous, next, type per vertex (-1 once clipped)
    std::vector<float> m_vQuality;

    // Ears by quality, best first (equal qualities by ascending index), as an
    // indexed heap: the best and second best ear and the best quality left
    // after a clip are read from its top instead of walking the ring.
    struct RankEntry {
        float quality;
        int32_t vertex;
    };
    static bool Better(const RankEntry& a, const RankEntry& b);
    void RankSiftUp(size_t at);
    void RankSiftDown(size_t at);
    int TopRanked(int count, int32_t* out) const;
    std::vector<RankEntry> m_vRankHeap;
    std::vector<int32_t> m_vRankPlace;

    // The look-ahead's ear tests of the two new corners, kept for the clip
    // that follows it: RemoveEar asks the same questions of the same ring.
    struct Peek {
        int32_t k = -1, pp = -1, p = -1, q = -1, qq = -1;
        int8_t earP = -1, earQ = -1;   // -1 not asked
        float qualityP = -1.0f, qualityQ = -1.0f;
    };
    mutable Peek m_Peek[2];

    // Per vertex, the last ear test with it as the middle corner: the
    // triangle's other corners, the answer and its quality. An ear stays an
    // ear while its triangle is the same (the reflex set only shrinks); a
    // refusal holds until a reflex vertex leaves the set.
    struct EarMemo {
        int32_t a = -1, c = -1;
        uint32_t version = 0;
        int8_t ear = 0;
        float quality = -1.0f;
    };
    bool RememberedEar(int a, int b, int c, float& quality) const;
    mutable std::vector<EarMemo> m_vMemo;
    uint32_t m_nReflexVersion = 0;

    // Reflex vertices by cell of the planar bounding box, so that an ear test
    // visits only those near its triangle.
    bool m_bGrid = false;
    float m_fGridX0 = 0.0f, m_fGridY0 = 0.0f, m_fGridInv = 0.0f;
    int m_nGridX = 0, m_nGridY = 0;
    double m_dExtent = 0.0;   // largest |x| or |y| of the planar polygon
    std::vector<int32_t> m_vCellStart, m_vCellCount, m_vCellItems, m_vCellOf, m_vSlot;
};

class CORVAMeshPolygonGLU : public CORVABase {
public:
    CORVAMeshPolygonGLU();
    ~CORVAMeshPolygonGLU() override;
    CORVAMeshPolygonGLU(const CORVAMeshPolygonGLU&) = delete;
    CORVAMeshPolygonGLU& operator=(const CORVAMeshPolygonGLU&) = delete;

    // Triangles of the region inside an odd number of contours, appended to
    // the empty `mesh`: the contours' points first, in order, then the
    // points where contours cross. Normals are computed, edges built. 0, or
    // -1 when no tessellator can be created; tessellator errors are not
    // reported (the triangles it gave make up the result).
    int TessellateContours(const std::vector<const CObjPtCloud*>& contours, CObjTriMesh& mesh);
    // The outline of the union of the contours in the x-y plane: the region
    // where the contours wind a positive number of times about a point
    // (counter-clockwise seen from +z counts +1, clockwise -1), as loops in
    // `outlines` (emptied first), outer loops counter-clockwise and holes
    // clockwise, z 0. 0, or -1 when no tessellator can be created.
    int UniteContours(const std::vector<const CObjPtCloud*>& contours, std::vector<CObjPtCloud>& outlines);

    std::vector<double> m_vCoords;     // x, y, z per tessellator vertex
    std::vector<int32_t> m_vIndices;   // three per triangle
};

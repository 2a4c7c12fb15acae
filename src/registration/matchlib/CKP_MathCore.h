#pragma once
// Stateless geometry and numerics helpers of the matching library, embedded
// in every computing class of the library. No method reads or writes the
// object; no operation checks for empty input.
//
// Vectors are three floats (x, y, z), 2-D points two floats (x, y); a 2-D
// polygon of n vertices is one array of 2n floats, all x first, then all y
// (vertex k is (a[k], a[n + k])); 3 x 3 rotations are nine floats row by row.
//
// Where members live: the vector arithmetic, projections, rotations, plane
// and 2-D polygon tests and the key-and-index sort in CKP_MathCore.cpp; the
// plane and line fits and the foot points on tangent planes in
// CKP_TangentPlanes.cpp; the triangle tests in CKP_MathCore_Triangles.cpp.

class CKP_Point;
class CKP_PointCloud;
class CKP_PointNormal;
class CKP_PointNormalCloud;
class CKP_Triangle;
class CKP_TriangCloud;
class CKP_TriangCloudGrid;

class CKP_MathCore {
public:
    CKP_MathCore() = default;
    virtual ~CKP_MathCore() {}

    // --- Vectors and distances --------------------------------------------

    // c = a x b.
    void Cross(const float* a, const float* b, float* c) const;
    float Dot(const float* a, const float* b) const;
    // Divides v by its length L unless L is exactly 0; returns L.
    float Normalize(float* v) const;
    float Normalize2D(float* v) const;
    float SquaredDistance(const CKP_Point* a, const CKP_Point* b) const;
    float SquaredDistance(const CKP_Point* a, const float* b) const;
    float SquaredDistance(const float* a, const float* b) const;
    float SquaredDistance(const CKP_Point* a, float x, float y, float z) const;
    float SquaredDistance2D(const float* p, float x, float y) const;
    // Both copies normalised (each unless of length 0), then their dot product.
    float CosAngle2D(const float* u, const float* v) const;

    // --- Planes and lines ----------------------------------------------------

    // (p - q) . n.
    float SignedPlaneDistance(const float* p, const float* n, const CKP_Point* q) const;
    // r = q - n ((q - p) . n) for the unit normal n.
    void ProjectOntoPlane(const CKP_Point* q, const float* p, const float* n, float* r) const;
    // r = a + t (b - a), t = ((q - a) . (b - a)) / |b - a|^2.
    void ProjectOntoLine(const CKP_Point* q, const float* a, const float* b, float* r) const;
    // Distance of q from the line a-b; 0 when a equals b.
    float LineDistance2D(const float* a, const float* b, const float* q) const;
    // ((a.y - b.y), (b.x - a.x)) / |b - a| dotted with (q - a); 0 when a
    // equals b.
    float SignedLineDistance2D(const float* a, const float* b, const float* q) const;
    // d is normalised in place. False when |n . d| is below e (r unwritten);
    // else r = o + t d with t = (n . p - n . o) / (n . d), true.
    bool IntersectLinePlane(const float* n, const CKP_Point* p, float* d, const float* o, float* r, float e) const;
    // True when |(p - s1) . n| or |(p - s2) . n| is below e, or the two values
    // differ in sign.
    bool SegmentTouchesPlane(float e, const float* p, const float* n, const CKP_Point* s1, const CKP_Point* s2) const;
    bool SegmentTouchesPlane(float e, const float* p, const float* n, const float* s1, const float* s2) const;
    bool SegmentTouchesPlane(float e, const CKP_Point* p, const float* n, const CKP_Point* s1,
                             const CKP_Point* s2) const;
    // not (a > b).
    bool IsNotGreater(float a, float b) const;
    // Squared distance from q to the segment a-b, p being q's projection onto
    // the line a-b.
    float SquaredDistanceToSegment(const CKP_Point* q, const float* p, const float* a, const float* b) const;

    // --- Rotations -------------------------------------------------------------

    // The rotation (row by row into r) that turns d onto +z: the identity when
    // d is within 1e-4 of +z in direction. False with r unwritten when |d| is
    // below 1e-4 or d points along -z.
    bool RotationToZAxis(const float* d, float* r) const;
    // Rotates p (in place) about the axis through c along a by the angle in
    // degrees.
    void RotateAboutAxis(float* p, const float* c, const float* a, float degrees) const;

    // --- 2-D polygons ------------------------------------------------------------

    // The intersection of the lines a-b and c-d into out; false (out
    // unwritten) for nearly parallel or degenerate lines.
    bool IntersectLines2D(const float* a, const float* b, const float* c, const float* d, float* out) const;
    // Whether the segments a-b and c-d cross in their interiors; parallel or
    // degenerate segments cross when c lies within e of the line a-b.
    bool SegmentsCross2D(const float* a, const float* b, const float* c, const float* d, float e) const;
    // True when the segment from vertex i to vertex j cannot be a diagonal of
    // the polygon: it crosses an edge not at i or j, or its midpoint lies
    // outside; true for n <= 0.
    bool IsInvalidDiagonal(const float* polygon, int n, int i, int j, float e) const;
    // Ray-crossing parity from q; false for n <= 0.
    bool IsInsidePolygon2D(const float* polygon, int n, const float* q) const;
    // Whether the ray from q along +x crosses the segment a-b inside.
    bool RayCrossesSegment2D(const float* a, const float* b, const float* q) const;

    // --- Key-and-index sort ------------------------------------------------------

    // Sorts keys[first .. last] ascending and permutes values the same way.
    void QuickSort(float* keys, int* values, int first, int last) const;
    // One partition step about keys[first]; returns the pivot's final index.
    int Partition(float* keys, int* values, int first, int last) const;

    // --- Fits and foot points (CKP_TangentPlanes.cpp) -------------------------

    // r = q - n ((q - p) . n) for the tangent plane (p, n).
    void ProjectOntoTangentPlane(const CKP_PointNormal* plane, const CKP_Point* q, float* r) const;
    // Least-squares plane of the cloud: its centroid and unit normal.
    void FitPlane(CKP_PointCloud* cloud, float* centroid, float* normal) const;
    // Least-squares line of the cloud: its centroid and unit direction.
    void FitLine(CKP_PointCloud* cloud, float* centroid, float* direction) const;
    // The foot of q on the nearest tangent plane of P within r (a new point
    // object), or null; S is the scratch neighbour cloud.
    CKP_Point* FindFootPoint(CKP_PointNormalCloud* P, CKP_Point* q, CKP_PointNormalCloud* S, float r) const;
    // Appends the foot points of Q's samples on P to F, tagging each sample 3
    // (found) or 4 (none).
    void FindFootPoints(CKP_PointNormalCloud* P, CKP_PointCloud* Q, CKP_PointCloud* F, CKP_PointNormalCloud* S,
                        float r) const;
    // As FindFootPoints, and every sample that found a foot point is copied
    // into G; returns Q's point count.
    int FindFootPointPairs(CKP_PointNormalCloud* P, CKP_PointCloud* Q, CKP_PointCloud* F, CKP_PointCloud* G,
                           CKP_PointNormalCloud* S, float r) const;

    // --- Triangle tests (CKP_MathCore_Triangles.cpp) -----------------------------

    bool TriangleCrossesPlane(const CKP_Triangle* t, const float* p, const float* n) const;
    // Edge 1 to 3 of T against the neighbour N across it (null gives true):
    // false exactly when N runs the shared edge the opposite way.
    bool CheckEdgeOrientation(const CKP_Triangle* T, const CKP_Triangle* N, int edge) const;
    bool ProjectIntoTriangle(const CKP_Triangle* t, const CKP_Point* q, float e, float* r) const;
    bool IsInsideTrianglePrism(const CKP_Triangle* t, const CKP_Point* q, float e) const;
    bool IsInsideTrianglePrism(const CKP_Triangle* t, const float* q, float e) const;
    float SquaredDistanceToTriangle(const CKP_Point* q, const CKP_Triangle* t, float* nearest, float e) const;
    void FindNearestTrianglePoint(CKP_TriangCloudGrid* grid, const CKP_Point* q, float radius, float* point, int* index,
                                  CKP_TriangCloud* scratch) const;
    void FindNearestCrossingTrianglePoint(CKP_TriangCloudGrid* grid, const CKP_Point* q, float radius, float* point,
                                          int* index, CKP_TriangCloud* scratch, const float* planePoint,
                                          const float* planeNormal) const;
};

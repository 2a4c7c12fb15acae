#pragma once
// Stateless 3-vector geometry shared by every subsystem.
//
// Conventions all members share:
// - A point or vector is three consecutive floats (x, y, z) passed by address;
//   members ending in "Double" take three doubles. 2D members take (x, y).
// - 3x3 rotation matrices are nine values row by row (element (i, j) at 3i + j)
//   acting on column vectors; a rigid transform maps p to R·p + t.
// - Angles in radians, except the outputs of DirectionToAngles (degrees).
// - int status: 0 success, -1 failure; bool: true for success or hit;
//   intersections that can find several points return their count. A failing
//   member leaves its outputs unwritten unless its comment says otherwise.
// - Triangle location codes: 0 inside, 1 on AB, 2 on BC, 3 on CA,
//   4 at A, 5 at B, 6 at C.
// Safe to call from many threads at once: no member touches any state.

#include <cmath>

class CORVAMathCore {
public:
    // Triangle location codes.
    enum : int {
        LocInside = 0,
        LocEdgeAB = 1,
        LocEdgeBC = 2,
        LocEdgeCA = 3,
        LocCornerA = 4,
        LocCornerB = 5,
        LocCornerC = 6,
    };

    CORVAMathCore() {}
    virtual ~CORVAMathCore() {}

    // ---- vectors, angles, triangle measures, rotations, transforms --------
    // (CORVAMathCore.cpp)
    // BEGIN-REGION basics
    // Vectors. Normalize: a zero length sets all three to 0 and returns -1.
    int Normalize(float& x, float& y, float& z) const;
    int NormalizeDouble(double& x, double& y, double& z) const;
    // out = a x b (right-handed); out may be a or b.
    void CrossProduct(const float* a, const float* b, float* out) const;
    void CrossProductDouble(const double* a, const double* b, double* out) const;
    // Unit vector perpendicular to v; -1 (out unwritten) for a zero vector.
    int ComputePerpendicularVector(const float* v, float* out) const;

    // Angles. a and b must be unit vectors (not clamped); result in [0, pi].
    float AngleBetweenVectors(const float* a, const float* b) const;
    double AngleBetweenVectorsDouble(const double* a, const double* b) const;
    // Angle at V between V->P and V->Q.
    float AngleAtVertex(const float* P, const float* V, const float* Q) const;
    // Smallest interior angle; 0 for a degenerate triangle.
    float ComputeMinTriangleAngle(const float* A, const float* B, const float* C) const;
    float ComputeMaxTriangleAngle(const float* A, const float* B, const float* C) const;
    // -1 (outputs unwritten) when two corners coincide.
    int ComputeTriangleAngles(const float* A, const float* B, const float* C, float* angleA, float* angleB,
                              float* angleC) const;
    int ComputeTriangleAnglesDouble(const double* A, const double* B, const double* C, double* angleA, double* angleB,
                                    double* angleC) const;
    // The two angles of direction v, in degrees (first, then second); a zero
    // vector gives (0, 0).
    void DirectionToAngles(const float* v, float* firstDeg, float* secondDeg) const;
    // Turns a towards b so that out makes exactly maxAngle with b; -1 (out
    // unwritten) when the angle is already within maxAngle.
    int LimitAngleToVector(const float* a, const float* b, float maxAngle, float* out) const;

    // Triangle measures.
    // Unit normal of (B - A) x (C - A); -1 and the zero vector when degenerate.
    int ComputeTriangleNormal(const float* A, const float* B, const float* C, float* out) const;
    void ComputeTriangleNormalDouble(const double* A, const double* B, const double* C, double* out) const;
    float ComputeTriangleArea(const float* A, const float* B, const float* C) const;
    // Distance of each corner from the line of the opposite edge.
    void ComputeTriangleHeights(const float* A, const float* B, const float* C, float* hA, float* hB, float* hC) const;
    // -1 for collinear corners: the normal output then holds the zero cross
    // product, centre and radius stay unwritten.
    int ComputeCircumcircle(const float* A, const float* B, const float* C, float* centre, float* normal,
                            float* radius) const;
    int ComputeCircumcircleDouble(const double* A, const double* B, const double* C, double* centre, double* normal,
                                  double* radius) const;
    // A negative tolerance means 1e-4. On failure (-1) centre holds the
    // centroid and radius 0.
    int ComputeIncircle(const float* A, const float* B, const float* C, float* centre, float* radius,
                        float tolerance) const;
    // out = (1 - u - v)·A + u·B + v·C.
    void PointFromBarycentric(const float* A, const float* B, const float* C, float u, float v, float* out) const;

    // Rotations and rigid transforms (R row-major, p -> R·p + t).
    // Rotation turning unit a into unit b about their common normal;
    // (anti)parallel vectors turn about a unit axis perpendicular to a.
    void ComputeRotationBetweenVectors(const float* a, const float* b, float* R) const;
    // As above with a coarser parallel test (|a x b|² <= 1e-9): nearly
    // parallel vectors then turn by their angle about the fallback axis.
    void ComputeRotationBetweenVectorsLoose(const float* a, const float* b, float* R) const;
    void ComputeRotationBetweenVectorsDouble(const double* a, const double* b, double* R) const;
    // M = 2·h·hᵀ - I with h the bisector of a and b (or of a and -b).
    void ComputeHalfTurnBetweenVectors(const float* a, const float* b, float* M) const;
    // Rotation by angle about the unit axis through P.
    void ComputeRotationAboutAxis(const float* P, const float* axis, float angle, float* R, float* t) const;
    // R turns direction a into b, t moves p onto q.
    void ComputeAlignmentTransform(const float* p, const float* q, const float* a, const float* b, float* R, float* t,
                                   bool loose) const;
    void ComputeAlignmentTransformDouble(const double* p, const double* q, const double* a, const double* b, double* R,
                                         double* t) const;
    // R = d1·s1ᵀ + d2·s2ᵀ + d3·s3ᵀ, t = dstP - R·srcP.
    void ComputeTransformBetweenFrames(const float* srcP, const float* dstP, const float* s1, const float* d1,
                                       const float* s2, const float* d2, const float* s3, const float* d3, float* R,
                                       float* t) const;
    // Third axes are s1 x s2 and d1 x d2 (not normalised).
    void ComputeTransformBetweenAxisPairs(const float* srcP, const float* dstP, const float* s1, const float* d1,
                                          const float* s2, const float* d2, float* R, float* t) const;
    // Frames from the bisector and normal of each pair; -1 (outputs
    // unwritten) when a frame axis cannot be normalised.
    int ComputeTransformBetweenVectorPairs(const float* srcP, const float* dstP, const float* srcA, const float* dstA,
                                           const float* srcB, const float* dstB, float* R, float* t) const;
    // Proper rotation and translation taking the plane through P onto z = 0,
    // P to the origin and N to +z.
    void ComputePlaneAlignTransformDouble(const double* P, const double* N, double* R, double* t) const;
    // (R1, t1) <- (R2·R1, R2·t1 + t2): first (R1, t1), then (R2, t2).
    void ConcatenateTransform(float* R1, float* t1, const float* R2, const float* t2) const;
    // The same composition into separate outputs (which may be the inputs).
    void ConcatenateTransformTo(const float* R1, const float* t1, const float* R2, const float* t2, float* R,
                                float* t) const;
    // out = R·p + t; out may be p.
    void TransformPoint(const float* p, float* out, const float* R, const float* t) const;
    // out = Rᵀ·(p - t); out may be p.
    void InverseTransformPoint(const float* p, float* out, const float* R, const float* t) const;
    void TransformPointDouble(const double* p, double* out, const double* R, const double* t) const;
    void InverseTransformPointDouble(const double* p, double* out, const double* R, const double* t) const;
    // Unit axis and angle of R and the displacement of C under (R, t); no
    // rotation gives angle 0 and a zero axis.
    void ExtractRotationAxisAngle(const float* R, const float* t, const float* C, float* axis, float* angle,
                                  float* shift) const;

    // Small linear algebra.
    float Determinant3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22) const;
    // det of the rows (a, 1), (b, 1), (c, 1), (d, 1).
    float OrientationDeterminant4(const float* a, const float* b, const float* c, const float* d) const;
    // a·x + b·y = e, c·x + d·y = f by Cramer's rule; -1 when a·d - b·c == 0.
    int Solve2x2Double(double a, double b, double c, double d, double e, double f, double* x, double* y) const;
    // END-REGION basics

    // ---- projections and distances ----------------------------------------
    // (CORVAMathCore_Distances.cpp)
    // BEGIN-REGION distances
    // Planes: point Q and unit normal N. Returns the signed distance
    // (P - Q)·N and writes the foot P - d·N.
    float ProjectPointOnPlane(const float* P, const float* Q, const float* N, float* foot) const;
    float SignedDistancePointPlane(const float* P, const float* Q, const float* N) const;
    float DistancePointPlane(const float* P, const float* Q, const float* N) const;
    double DistancePointPlaneDouble(const double* P, const double* Q, const double* N) const;
    float DistancePointPlaneScalars(float px, float py, float pz, float qx, float qy, float qz, float nx, float ny,
                                    float nz) const;

    // Lines: point L0 and unit direction D. Writes t = (P - L0)·D and the foot
    // L0 + t·D; returns |P - foot|.
    float ProjectPointOnLine(const float* P, const float* L0, const float* D, float* t, float* foot) const;
    double ProjectPointOnLineDouble(const double* P, const double* L0, const double* D, double* t, double* foot) const;
    float SquaredDistancePointLine(const float* P, const float* L0, const float* D) const;
    // Line through A and B: t is 0 at A and 1 at B, not clamped; A == B gives
    // t = 0 and foot A. Returns |P - foot|.
    float ProjectPointOnLineThroughPoints(const float* P, const float* A, const float* B, float* t, float* foot) const;
    double ProjectPointOnLineThroughPointsDouble(const double* P, const double* A, const double* B, double* t,
                                                 double* foot) const;
    // Segment AB: t clamped to [0, 1] and the closest point written; returns
    // the squared distance (double precision).
    double SquaredDistancePointSegment(const float* P, const float* A, const float* B, float* t, float* closest) const;
    double SquaredDistancePointSegmentDouble(const double* P, const double* A, const double* B, double* t,
                                             double* closest) const;
    // Foot of P within the segment and P within tolerance of it (inclusive).
    bool IsPointNearSegment(const float* P, const float* A, const float* B, float tolerance) const;
    // Under the same condition tolerance minus the distance, else -1.
    float SegmentProximity(const float* P, const float* A, const float* B, float tolerance) const;
    // Smallest of the six absolute coordinate differences to A and B.
    float MinCoordinateDistance(const float* P, const float* A, const float* B) const;

    // Triangles and solids.
    // Closest point A + s·(B - A) + t·(C - A) and its location code; returns
    // the squared distance.
    float SquaredDistancePointTriangle(const float* P, const float* A, const float* B, const float* C, float* s,
                                       float* t, int* location) const;
    // Closest point by projection, else nearest corner or edge; returns the
    // distance.
    float DistancePointTriangle(const float* P, const float* A, const float* B, const float* C, float* closest,
                                int* location) const;
    // Smallest distance among the corners and centroids of the two triangles.
    float ApproxDistanceBetweenTriangles(const float* A1, const float* B1, const float* C1, const float* A2,
                                         const float* B2, const float* C2) const;
    // Capped cylinder with axis segment AB; negative inside the radius.
    float SignedDistancePointCylinder(const float* P, const float* A, const float* B, float radius) const;
    // Rectangle with corners C0..C3 in order; sign from the normal
    // (C1 - C0) x (C2 - C1).
    float SignedDistancePointRectangle(const float* P, const float* C0, const float* C1, const float* C2,
                                       const float* C3) const;
    // Cone with base centre O, unit axis U towards the apex, half angle
    // alpha (radians, 0 < alpha < pi/2), base radius b; positive outside.
    double DistancePointConeDouble(const double* P, const double* O, const double* U, double alpha,
                                   double baseRadius) const;
    // Nearest point of the surface of the truncated cone (slanted side and
    // both end discs).
    void ClosestPointOnTruncatedCone(const float* P, const float* A, const float* B, float radiusA, float radiusB,
                                     float* out) const;
    // Lines P1 + s·D1 and P2 + t·D2: writes the midpoint of the closest
    // points, returns their squared distance. Parallel lines use P1 and its
    // foot on the second line.
    float ClosestPointsBetweenLines(const float* P1, const float* D1, const float* P2, const float* D2,
                                    float* midpoint) const;
    // Interior closest points of two segments (s on A, t on B, both in
    // [0, 1]); -1 when there are none or the segments are nearly parallel.
    float ClosestPointsBetweenSegments(const float* A0, const float* A1, const float* B0, const float* B1, float* s,
                                       float* t, float* midpoint) const;
    // Squared Euclidean distance of two points; never negative.
    float SquaredPointDistance(const float* a, const float* b) const;
    // END-REGION distances

    // ---- intersections and 2D tests -----------------------------------------
    // (CORVAMathCore_Intersections.cpp)
    // BEGIN-REGION intersections
    // Lines are P + t·D (D of any length); a ray accepts t >= 0 only; a
    // segment runs from P (t = 0) to Q (t = 1). Plane normals need not be unit
    // unless stated.

    // false when N·D is exactly 0.
    bool IntersectLinePlane(const float* P, const float* D, const float* Q0, const float* N, float* point) const;
    // false when (Q - P)·N is exactly 0 or the crossing lies outside [0, 1].
    bool IntersectSegmentPlane(const float* P, const float* Q, const float* Q0, const float* N, float* point) const;
    // Unit normals. The direction is written first (the zero vector when the
    // planes are parallel, result -1); the point is the one nearest the origin
    // (-1, point unwritten, when the normals are too close for a finite one).
    int IntersectPlanes(const float* P1, const float* N1, const float* P2, const float* N2, float* point,
                        float* direction) const;
    // Returns 0, 1 or 2; with two hits the one nearer P (smaller |t|) is first.
    int IntersectLineSphere(const float* P, const float* D, const float* centre, float radius, float* first,
                            float* second) const;
    // Cylinder about the axis through C0 and C1: 2 hits (the smaller line
    // parameter first), 0 for a miss, a tangent or a line parallel to the
    // axis, -1 when C0 = C1.
    int IntersectLineInfiniteCylinder(const float* P, const float* D, const float* C0, const float* C1, float radius,
                                      float* first, float* second) const;
    // The infinite-cylinder hits whose foot on the axis lies between C0 and C1.
    int IntersectLineFiniteCylinder(const float* P, const float* D, const float* C0, const float* C1, float radius,
                                    float* first, float* second) const;
    // Cylinder through C0 along axisDir (any length); hits on the segment PQ.
    int IntersectSegmentCylinder(const float* P, const float* Q, const float* C0, const float* axisDir, float radius,
                                 float* first, float* second) const;
    // Cylinder about the z axis; the hit with the larger parameter first.
    int IntersectLineZCylinder(const float* P, const float* D, float radius, float* first, float* second) const;

    // Axis letter 'X', 'Y' or 'Z' selects the plane x = c, y = c or z = c.
    // 1 hit (axis coordinate set to c exactly), 0 behind the ray start or an
    // unknown letter, -1 when |D[axis]| < 1e-6.
    int IntersectRayAxisPlane(const float* P, const float* D, float c, int axis, float* point) const;
    // As above with the parallel threshold 1e-15.
    int IntersectRayAxisPlaneDouble(const double* P, const double* D, double c, int axis, double* point) const;
    // As the ray member without the test t >= 0.
    int IntersectLineAxisPlane(const float* P, const float* D, float c, int axis, float* point) const;

    // Axis-aligned boxes; face codes.
    enum : int {
        FaceYMin = 1,
        FaceXMax = 2,
        FaceYMax = 3,
        FaceXMin = 4,
        FaceZMin = 5,
        FaceZMax = 6,
    };
    // Nearest face hit of the ray (the exit face for a start inside);
    // faceCode may be null.
    bool IntersectRayBox(const float* P, const float* D, float xMin, float xMax, float yMin, float yMax, float zMin,
                         float zMax, float* point, int* faceCode) const;
    bool IntersectRayBoxDouble(const double* P, const double* D, double xMin, double xMax, double yMin, double yMax,
                               double zMin, double zMax, double* point, int* faceCode) const;
    // The first two faces hit, in face order (x min, x max, y min, y max,
    // z min, z max), not in order along the line. On false the first point
    // and code may already be written. Code pointers may be null.
    bool IntersectLineBox(const float* P, const float* D, float xMin, float xMax, float yMin, float yMax, float zMin,
                          float zMax, float* firstPoint, float* secondPoint, int* firstFace, int* secondFace) const;
    // Separating-axis test of Akenine-Möller; boxSize is the full extent.
    // Touching counts as overlap.
    bool TriangleBoxOverlap(const float* boxMin, const float* boxSize, const float* A, const float* B,
                            const float* C) const;
    // Whether the plane n·x + d = 0 meets the origin-centred box.
    bool PlaneBoxOverlap(const float* normal, float d, const float* halfSize) const;

    // Triangles A, B, C with a normal N of any length (only its direction and
    // largest component matter).

    // Weights computed in the coordinate plane that drops N's largest
    // component; false when the projected triangle is degenerate.
    bool ComputeBarycentric(const float* P, const float* A, const float* B, const float* C, const float* N, double* wA,
                            double* wB, double* wC) const;
    // false when P projects outside the triangle (exact weight test).
    bool ClassifyPointInTriangle(const float* P, const float* A, const float* B, const float* C, const float* N,
                                 int* location) const;
    // Signed-volume test; a hit through a corner returns that corner exactly.
    bool IntersectLineTriangle(const float* P, const float* D, const float* A, const float* B, const float* C,
                               const float* N, float* point, float* t, int* location) const;
    // t is written once N·D is non-zero, also when the member then fails.
    bool IntersectRayTriangle(const float* P, const float* D, const float* A, const float* B, const float* C,
                              const float* N, float* point, float* t, int* location) const;
    bool IntersectLineTriangleByPlane(const float* P, const float* D, const float* A, const float* B, const float* C,
                                      const float* N, float* point) const;
    // weights: wA, wB, wC.
    bool IntersectSegmentTriangleBarycentric(const float* P, const float* Q, const float* A, const float* B,
                                             const float* C, const float* N, float* point, float* weights) const;
    bool IntersectSegmentTriangleByVolumes(const float* P, const float* Q, const float* A, const float* B,
                                           const float* C, float* point, int* location) const;
    bool IntersectSegmentTrianglePlucker(const float* P, const float* Q, const float* A, const float* B, const float* C,
                                         float* point, int* location) const;

    // Möller's interval-overlap triangle-triangle test, single precision.
    bool IntersectTriangles(const float* V0, const float* V1, const float* V2, const float* U0, const float* U1,
                            const float* U2) const;
    // Interval of one triangle on the intersection line from its corners
    // projected on the chosen axis (vp*) and their distances to the other
    // plane (d*, with d0d1 = d0·d1 and d0d2 = d0·d2). false when all three
    // distances are 0: the triangles are coplanar and no interval is written.
    bool ComputeTriangleIntervals(float vp0, float vp1, float vp2, float d0, float d1, float d2, float d0d1, float d0d2,
                                  float* isect0, float* isect1) const;
    // Where the edges from corner 0 to corners 1 and 2 cross the other plane.
    void ComputeIntervalEnds(float vv0, float vv1, float vv2, float d0, float d1, float d2, float* isect0,
                             float* isect1) const;
    // Coplanar test in the coordinate plane that drops N's largest component.
    bool IntersectCoplanarTriangles(const float* N, const float* V0, const float* V1, const float* V2, const float* U0,
                                    const float* U1, const float* U2) const;
    // Steps of the coplanar test in the coordinates i0, i1.
    bool EdgeAgainstTriangleEdges(const float* V0, const float* V1, const float* U0, const float* U1, const float* U2,
                                  int i0, int i1) const;
    // Edge V0 + (ax, ay) against the edge U0U1 (inclusive).
    bool EdgeEdgeTest(const float* V0, const float* U0, const float* U1, float ax, float ay, int i0, int i1) const;
    // Whether P lies strictly inside the triangle U0, U1, U2.
    bool PointInTriangle2D(const float* P, const float* U0, const float* U1, const float* U2, int i0, int i1) const;

    // 2D: points and directions are (x, y); the cross product is
    // u × v = ux·vy - uy·vx.

    // Parallel lines are not detected (the point becomes non-finite).
    void IntersectLines2D(const float* P1, const float* D1, const float* P2, const float* D2, float* point) const;
    // 0 with the crossing point, -1 when the segments do not cross. Of the
    // ends of B, one must lie strictly on the negative side of A0→A1 and the
    // other on the non-negative side (and the same for A against B).
    int IntersectSegments2D(const float* A0, const float* A1, const float* B0, const float* B1, float* point) const;
    int IntersectSegments2DDouble(const double* A0, const double* A1, const double* B0, const double* B1,
                                  double* point) const;
    // Both parameters are written unless the ray is parallel to the segment
    // (-1); 0 when the ray parameter is >= 0 and the segment parameter in [0, 1].
    int IntersectRaySegment2D(const float* O, const float* D, const float* S0, const float* S1, float* rayParam,
                              float* segmentParam) const;
    // Positive to the right of the unit direction D.
    float SignedDistanceToLine2D(const float* P, const float* L0, const float* D) const;
    // Crossing-number test: 1 inside, 0 outside. The polygon is count
    // vertices (xs[i], ys[i]), closed implicitly when its last vertex differs
    // from the first; the bounds are its bounding box (a point outside them is
    // outside at once).
    int IsPointInPolygon2D(float x, float y, const float* xs, const float* ys, int count, float xMin, float xMax,
                           float yMin, float yMax) const;
    int IsPointInPolygon2DInt(int x, int y, const int* xs, const int* ys, int count, int xMin, int xMax, int yMin,
                              int yMax) const;
    // Unit bisector of the corner P0, P1, P2 at P1, turned to the left of
    // P0→P2. Both outputs are 0 when the result is -1 (P0 = P2, a zero edge or
    // a straight corner).
    int ComputeVertexBisector2D(const float* P0, const float* P1, const float* P2, float* bx, float* by) const;
    // END-REGION intersections
};

// Inline: the mesh loops call these per triangle and per vertex.
inline int CORVAMathCore::Normalize(float& x, float& y, float& z) const
{
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0f) {
        x = y = z = 0.0f;
        return -1;
    }
    x /= len;
    y /= len;
    z /= len;
    return 0;
}

inline void CORVAMathCore::CrossProduct(const float* a, const float* b, float* out) const
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

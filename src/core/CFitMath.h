#pragma once
// Frame helpers shared by the fits and the plane object: the rotation that
// turns a direction onto +Z, in-plane coordinates and their inverse, 2D
// rotations and the projection of a point onto a line.
//
// Rotation matrices are nine floats row by row (a point p maps to R·p); 2D
// rotations are four floats (m0, m1, m2, m3) acting as [[m0, m1], [m2, m3]].
// Angles in radians. No state: safe to call from many threads at once.
//
// The point-cloud forms take the cloud's point list (the pointers of a
// CObjPointCloud, entries not null); in-plane coordinates go to a
// CMathFloatVector as x0, y0, x1, y1, ...
//
// Members live in two libraries: core/CFitMath.cpp holds everything but the
// three object forms on a CObjPointCloud (GetPlaneCoordinates,
// GetPlaneCoordinatesInFrame, CopyPointsEvenly), which
// objects/CFitMath_Objects.cpp (objects library) holds.

#include <functional>
#include <vector>

class CORVAPoint;
class CMathFloatVector;
class CObjPointCloud;

class CFitMath {
public:
    CFitMath() {}
    virtual ~CFitMath() {}

    // R turns the direction (any length) onto +Z: identity within 1e-4 (in
    // cosine) of +Z, the half turn about X within 1e-4 of -Z, else the
    // rotation about direction x Z. Returns 0, with R untouched when the
    // direction is shorter than 1e-4; 1 (R untouched) when the direction has
    // no usable rotation axis or is not finite.
    int GetRotationToZ(const float* direction, float* R) const;

    // Fits the plane (centre and normal out) and writes the in-plane x, y of
    // every point, (row 0 of R)·(p − c) and (row 1 of R)·(p − c) with R =
    // GetRotationToZ(normal), into `coords` (2n elements; points beyond its
    // length are left out). -1 with nothing written when the plane cannot be
    // fitted (fewer than 3 points), else 0.
    int GetPlaneCoordinates(const std::vector<CORVAPoint*>& points, CMathFloatVector* coords, float* normal,
                            float* centre) const;
    // The same in a given frame, without the fit.
    void GetPlaneCoordinatesInFrame(const std::vector<CORVAPoint*>& points, const float* normal, const float* centre,
                                    CMathFloatVector* coords) const;
    // Object forms: the same on the cloud's point list.
    int GetPlaneCoordinates(const CObjPointCloud& cloud, CMathFloatVector* coords, float* normal, float* centre) const;
    void GetPlaneCoordinatesInFrame(const CObjPointCloud& cloud, const float* normal, const float* centre,
                                    CMathFloatVector* coords) const;
    // Inverse of the in-plane coordinates: c + x·(row 0 of R) + y·(row 1 of R).
    void PlaneToSpace(const float* normal, const float* centre, float x, float y, float* point) const;

    // Foot of p on the line through a and b, its unclamped parameter (0 at a,
    // 1 at b) and the squared distance of p from the foot. When a and b
    // coincide the foot is a and t is 0.
    void ProjectPointOnLine(const float* p, const float* a, const float* b, float* t, float* foot,
                            float* squaredDistance) const;
    // The unclamped parameter of p's foot on the line a + t·u, uu = u·u > 0
    // (ProjectPointOnLine's t, with u = b − a).
    static float LineParameter(const float* p, const float* a, const float* u, float uu)
    {
        return ((p[0] - a[0]) * u[0] + (p[1] - a[1]) * u[1] + (p[2] - a[2]) * u[2]) / uu;
    }

    // m = (cos a, −sin a, sin a, cos a).
    void GetRotation2D(float angle, float* m) const;
    // (x, y) := m·(x, y).
    void Rotate2D(const float* m, float* x, float* y) const;
    // (x, y) := mᵀ·(x, y).
    void Rotate2DInverse(const float* m, float* x, float* y) const;

    // When k < n − 1, hands k points to `addNewPoint`: those at source index
    // int(float(i·(n − 1)) / k) for i = 0 … k − 1; otherwise all n points.
    // The target cloud's AddNewPoint goes in `addNewPoint`.
    void CopyPointsEvenly(const std::vector<CORVAPoint*>& source, int k,
                          const std::function<void(float x, float y, float z)>& addNewPoint) const;
    // Object form: the points are appended to `target` with AddNewPoint.
    // Source and target may be the same cloud (the source's list is read as
    // it was before the first append).
    void CopyPointsEvenly(const CObjPointCloud& source, int k, CObjPointCloud& target) const;

    // Mean of the n = length/2 in-plane points and the root mean squared
    // distance from it ((0, 0) and 0 for no points).
    void GetCentroidAndRadius2D(const CMathFloatVector* coords, float* mean, float* radius) const;
    // Mean distance of the in-plane points from the origin; -1 without points.
    float GetMeanLength2D(const CMathFloatVector* coords) const;
};

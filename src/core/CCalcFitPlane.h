#pragma once
// Closed-form least-squares plane: one pass over the points for the centre
// and the 3x3 scatter matrix about it, then one singular value decomposition
// (LAPACK sgesvd / dgesvd). The normal is the left singular vector of the
// smallest singular value: unit length, its sign as the decomposition returns
// it (callers that need an orientation turn it themselves). Also the
// bounding rectangle of least area in the plane and point-plane distances.
//
// Created on the stack; no state of its own, so one object per thread.
// Points, centres and normals are float triples (double in the *Double
// forms); results go to arrays the caller provides. Status: 0 success, -1
// failure (too few points, a failed decomposition, or coordinates that are not
// finite), 1 a degenerate direction where said.
//
// Moment matrix: nine values of the symmetric 3x3 scatter matrix, column by
// column (index = row + 3·column); producers fill the diagonal and the upper
// triangle: 0 Sxx, 3 Sxy, 4 Syy, 6 Sxz, 7 Syz, 8 Szz.
//
// Input forms: the point list (pointers to CORVAPoint, as grid queries return
// them and as a CObjPointCloud holds them; entries not null), packed arrays of
// n triples, the records of a CObjPtCloud (a vector of CORVAPt) together with
// the cloud's own centre, and the object forms that take the clouds (and a
// mesh's vertices) themselves.
//
// Members live in two libraries: core/CCalcFitPlane.cpp holds the point-list,
// array and record forms; objects/CCalcFitPlane_Objects.cpp (objects library)
// holds the object forms, which need the cloud and mesh classes.

#include <span>
#include <vector>

#include "core/CFitMath.h"
#include "core/CORVABase.h"

class CORVAPoint;
class CORVAPt;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;

class CCalcFitPlane : public CORVABase {
public:
    CCalcFitPlane();
    ~CCalcFitPlane() override;

    // ---- point lists and packed arrays ------------------------------------
    // Centre = box-shifted mean (ComputeCentroid). -1 with fewer than 3 points
    // (nothing written); -1 with the normal untouched when the decomposition
    // fails.
    int FitPlaneToPointList(const std::vector<CORVAPoint*>& points, float* centre, float* normal);
    // The same on pointers to CORVAPt records, as a CObjPtCloud's grid
    // neighbour queries return them.
    int FitPlaneToPointList(const std::vector<CORVAPt*>& points, float* centre, float* normal);
    // The same on a range of such pointers (a list inside a larger vector)
    // without copying it.
    int FitPlaneToPointList(std::span<CORVAPt* const> points, float* centre, float* normal);
    int FitPlaneToArray(const float* points, int n, float* centre, float* normal);
    int FitPlaneToArrayDouble(const double* points, int n, double* centre, double* normal);

    // ---- forms of CObjPointCloud, on its point list ----------------------
    // Centre = plain float mean; otherwise as FitPlaneToPointList.
    int FitPlaneToObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* normal);
    // Plain float mean, moments and decomposition in double, normal rounded.
    int FitPlaneToObjPointCloudDouble(const std::vector<CORVAPoint*>& points, float* centre, float* normal);
    // Plane plus the bounding rectangle aligned with the points' line
    // direction: angle of that direction in the plane frame of
    // CFitMath::GetRotationToZ(normal), length 1 along it, length 2 across it,
    // and the centre moved to the rectangle's middle. 1 (centre and normal
    // written, the rest not) when the line direction is perpendicular to the
    // plane; -1 with nothing written below 3 points.
    int FitPlaneWithAlignedRectangle(const std::vector<CORVAPoint*>& points, float* centre, float* normal, float* angle,
                                     float* length1, float* length2);
    // Fits the plane, then counts the points whose sqrt(|signed distance|) is
    // below the tolerance. -1 when no plane can be fitted.
    int CountPointsNearPlane(const std::vector<CORVAPoint*>& points, float tolerance);

    // ---- forms of CObjPtCloud, on its records -----------------------------
    // `cloudCentre` is the cloud's centre (CORVAObject::GetCenter).
    // -1 with fewer than 3 points (nothing written); -1 with the centre
    // written and the normal untouched when the decomposition fails.
    int FitPlane(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre, float* normal);
    // FitPlane, then GetMinimumAreaRectangle; -1 (rectangle untouched) when
    // the plane fit fails.
    int FitPlaneWithRectangle(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre,
                              float* normal, float* angle, float* length1, float* length2);
    // Plane through the origin from the raw second moments; centre (0, 0, 0),
    // angle 0 and both lengths the largest extent of the box given (the
    // cloud's cached bounding box). -1 with nothing written when the
    // decomposition fails.
    int FitPlaneThroughOrigin(const std::vector<CORVAPt>& points, const float* boxMin, const float* boxMax,
                              float* centre, float* normal, float* angle, float* length1, float* length2);
    // Smallest-area bounding rectangle of the points in the plane through
    // `centre` with unit `normal`, found over the orientations 0°, 1° … 179°
    // (the first of equal areas wins). Angle = best step · one degree, length
    // 1 and 2 along the rectangle's first and second direction; `centre`
    // becomes the rectangle's middle. The plane frame is that of
    // CORVAMathCore::ComputeAlignmentTransform (normal onto +Z, centre to
    // the origin), turned by −angle about Z. Without points: angle and
    // lengths 0, centre unchanged.
    void GetMinimumAreaRectangle(const std::vector<CORVAPt>& points, float* centre, const float* normal, float* angle,
                                 float* length1, float* length2);

    // ---- object forms (objects/CCalcFitPlane_Objects.cpp) --------------------
    // The same fits on the clouds' own points. A CObjPtCloud is taken by
    // non-const reference: its centre comes from GetCenter, which fills the
    // cloud's centre cache; FitPlaneThroughOrigin reads its stored bounding
    // box.
    int FitPlane(CObjPtCloud& cloud, float* centre, float* normal);
    int FitPlaneWithRectangle(CObjPtCloud& cloud, float* centre, float* normal, float* angle, float* length1,
                              float* length2);
    int FitPlaneThroughOrigin(CObjPtCloud& cloud, float* centre, float* normal, float* angle, float* length1,
                              float* length2);
    void GetMinimumAreaRectangle(CObjPtCloud& cloud, float* centre, const float* normal, float* angle, float* length1,
                                 float* length2);
    // FitPlaneWithRectangle on a copy of the mesh's vertex records (a
    // temporary cloud with its own bounding box and centre).
    int FitPlaneWithRectangleToMesh(const CObjTriMesh& mesh, float* centre, float* normal, float* angle, float* length1,
                                    float* length2);
    int FitPlaneToObjPointCloud(const CObjPointCloud& cloud, float* centre, float* normal);
    int FitPlaneToObjPointCloudDouble(const CObjPointCloud& cloud, float* centre, float* normal);
    int FitPlaneWithAlignedRectangle(const CObjPointCloud& cloud, float* centre, float* normal, float* angle,
                                     float* length1, float* length2);
    int CountPointsNearPlane(const CObjPointCloud& cloud, float tolerance);

    // ---- helpers -------------------------------------------------------------
    // d = (p − q)·n; side +1, −1 or 0 by the sign of d; `foot` = p − d·n, the
    // point's foot on the plane; distance = |d|. Always 0.
    int GetPlaneDistance(const float* p, const float* q, const float* n, int* side, float* foot, float* distance) const;
    // Mirrors the upper triangle into the lower one and decomposes; the matrix
    // is overwritten. The normal is written only on success.
    int SolveNormal(float* M, float* normal) const;
    int SolveNormalDouble(double* M, double* normal) const;
    // Adds the moments of p − centre to indices 0, 3, 6, 4, 7, 8.
    void AddMoments(float* M, float x, float y, float z, const float* centre) const;
    void AddMomentsDouble(double* M, double x, double y, double z, const double* centre) const;

    // Box-shifted mean: the middle m of the axis-aligned box of the points
    // plus the mean of p − m, which keeps the float sums small far from the
    // origin. (0, 0, 0) without points.
    void ComputeCentroid(const std::vector<CORVAPoint*>& points, float* centre) const;
    void ComputeCentroidOfArray(const float* points, int n, float* centre) const;
    void ComputeCentroidOfArrayDouble(const double* points, int n, double* centre) const;

    // Building blocks of every input form (the line fits use them too).
    // Plain float mean; (0, 0, 0) without points.
    static void ComputeMean(const std::vector<CORVAPoint*>& points, float* centre);
    // Moment matrix of the points about `centre`, summed in float (upper
    // triangle filled, lower triangle 0).
    static void SumMoments(const std::vector<CORVAPoint*>& points, const float* centre, float* M);
    static void SumMoments(const std::vector<CORVAPt>& points, const float* centre, float* M);
    static void SumMoments(const float* points, int n, const float* centre, float* M);

    CFitMath m_FitMath;
};

#pragma once
// Quadric height-field calculator: evaluates and samples the patch of a
// CObjQuadric. It works on the object's own fields, bound by address (origin,
// axis, patch size width/length, coefficients c0..c4), so it must not outlive
// the object it was made for. An unattached calculator (all pointers null)
// only fits: its results go to the caller's arrays.
//
// Evaluation and sampling live here; the fits and the algebraic quadrics are
// in the fitting library (src/fitting/CCalcFitQuadric_Fitting.cpp). All of it
// works in single precision.

#include <vector>

#include "core/CORVABase.h"

class CObjPointCloud;
class CObjPtCloud;
class CORVAPt;

class CCalcFitQuadric : public CORVABase {
public:
    // Unattached: fits only; GetHeight and SampleToObject need bound fields.
    CCalcFitQuadric();
    // origin: 3 floats; axis: 3 floats; size: width and length; coefficients:
    // c0..c4. Nothing is copied.
    CCalcFitQuadric(float* origin, float* axis, float* size, float* coefficients);
    ~CCalcFitQuadric() override;
    CCalcFitQuadric(const CCalcFitQuadric&) = delete;
    CCalcFitQuadric& operator=(const CCalcFitQuadric&) = delete;

    // h(u, v) = c0·u² + c1·u·v + c2·v² + c3·u + c4·v in the patch frame (mm).
    float GetHeight(float u, float v) const;

    // Empties the cloud (the points of an owning cloud are deleted first, a
    // borrowing cloud's are only let go) and appends nu × nv
    // surface points, u outer and v inner: origin + u·eu + v·ev + h(u, v)·ew
    // with u = width/(nu − 1)·i − width/2 and v = length/(nv − 1)·j − length/2
    // and eu, ev, ew the rows of the rotation that turns the axis onto +Z. A
    // count of 1 samples the middle line of that direction.
    void SampleToObject(int nu, int nv, CObjPointCloud* cloud) const;

    // ---- fitting library: src/fitting/CCalcFitQuadric_Fitting.cpp ----------
    //
    // The height patch h(x, y) over the frame (origin, axis) is fitted by
    // least squares of h against the local height z of the points, with the
    // 5 x 5 normal equations solved by LU; a singular system gives the flat
    // patch (all coefficients 0) and still succeeds. The size is the largest
    // extent of the points' axis-aligned box, given to both entries.

    // Origin := the point nearest to the float centroid (written at once),
    // axis := normal of the plane of its neighbours within 3.5 average point
    // distances, then the patch over all points. 0; 1 with fewer than 6
    // neighbours (an empty cloud writes nothing) or when their plane cannot be
    // fitted.
    int FitQuadricToCloud(CObjPointCloud* cloud, float* origin, float* axis, float* size, float* coefficients);
    // Weighted patch in the caller's frame: each point's tag is its integer
    // weight, relative to the sum of the tags. -1 (nothing written) for fewer
    // than 6 points or a tag sum of 0.
    int FitQuadricToPointList(const std::vector<CORVAPt*>& points, const float* origin, const float* axis, float* size,
                              float* coefficients);
    // Origin := the first point, axis := normal of the plane of all points,
    // then the patch. 0; 1 (nothing written) for at most 5 points or when the
    // plane cannot be fitted.
    int FitQuadricFromFirstPoint(CObjPointCloud* cloud, float* origin, float* axis, float* size, float* coefficients);

    // General quadric record: nine coefficients of x², y², z², x·y, x·z, y·z,
    // x, y, z; the surface is where their sum plus 1 vanishes.
    //
    // Least squares of ψ·β = −1 over the nine-term basis (9 x 9 normal
    // equations, LU): the record in basis order. 0; -1 (record untouched)
    // when the system is singular or its solution not finite.
    int FitGeneralQuadric(CObjPtCloud* cloud, float* record);
    // The same for k·(x² + y²) + l·z² + g·x + h·y + i·z + 1 = 0: x² and y²
    // get k, z² l, x·y and x·z 0, x, y, z get g, h, i; y·z is not written.
    int FitAlgebraicQuadric(CObjPtCloud* cloud, float* record);
    // Appends the crossings of the record's surface with the grid lines of
    // the box (x–y grid solved for z, x–z for y, y–z for x), each a point in
    // the default colour with tag 0, inside the box's range of the solved
    // coordinate (bounds included); then recomputes the target's box and
    // gives every point the unit gradient as normal. Step s: n = (int)
    // (extent / s) samples along an axis, at least 2, evenly from min to max.
    // A quadratic with leading coefficient 0 is solved as linear (one
    // crossing, none when it is constant). -1 (nothing appended) for a step
    // that is not a positive number or a grid of more than 100,000 samples
    // along an axis; else 0.
    int SampleAlgebraicQuadric(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax,
                               const float* record, float step, CObjPtCloud* target);

    // Diagnostic for a CObjPtCloud: fits the algebraic quadric, shows its
    // samples (step 0.01·R, R the largest distance of a point from the box
    // centre) in the active view as a temporary cloud of points (size 1,
    // palette colour 0), and a marker line from the centre along the normal
    // of the plane of the sample normals nearest to the points (within 5
    // average sample distances), R long. 0; -1 when the quadric or that
    // plane cannot be fitted (nothing shown for a failed quadric).
    int ShowAlgebraicQuadric(CObjPtCloud* cloud);
    // Runs the diagnostic and returns -1 whatever it gives: a CObjPtCloud
    // gets no height patch. The two arrays are not written.
    int FitQuadricToPtCloud(CObjPtCloud* cloud, float* origin, float* axis);

protected:
    float* m_pOrigin;
    float* m_pAxis;
    float* m_pSize;
    float* m_pCoefficients;
};

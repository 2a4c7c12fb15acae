#pragma once
// The calculator that every CObjBSplineSurface embeds.
//
// Two libraries define its members: objects (CCalcBSplineSurface.cpp) has the
// control polygons of iso-parameter curves (for drawing) and the partial
// derivative surfaces; fitting (src/fitting/CCalcBSplineSurface_Fitting.cpp)
// has the basis functions, the least-squares fits, point evaluation, normals,
// tangents and mean curvature. Code that calls the second group links the
// fitting library.
//
// Knot vectors made by the fits are clamped to [0, 1] (degree + 1 zeros and
// ones), so the fitted surface's corners are its corner control points. The
// fits return 0 on success and 1 on refusal; a refusal leaves the surface as
// it was. All arithmetic is in double precision.
//
// Not thread-safe: evaluation builds derivative surfaces into the surface's
// links.

#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CMathVector;
class CObjBSplineSurface;
class CObjPointCloud;

class CCalcBSplineSurface : public CORVABase {
public:
    CCalcBSplineSurface();
    ~CCalcBSplineSurface() override;
    CCalcBSplineSurface(const CCalcBSplineSurface&) = delete;
    CCalcBSplineSurface& operator=(const CCalcBSplineSurface&) = delete;

    void SetSurface(CObjBSplineSurface* surface) { m_pSurface = surface; }
    CObjBSplineSurface* GetSurface() const { return m_pSurface; }

    // 3 · rows floats: for every row i of the control net the point at v = t
    // of the curve through that row (degree v, knots v): the control polygon
    // of the iso-parameter curve along u at v = t. Empty when the surface is
    // not consistent (CObjBSplineSurface::IsConsistent).
    std::vector<float> GetIsoCurveRows(double t);
    // 3 · columns floats: for every column j the point at u = t of the curve
    // through that column (degree u, knots u).
    std::vector<float> GetIsoCurveColumns(double t);

    // Where the surface's derivative links are empty, makes the partial
    // derivative surfaces in u and v (not in a direction of degree 0), then
    // does the same for them for the remaining levels. The surface owns them.
    void BuildDerivativeSurfaces(int levels);
    // New surface (id 0): one degree and two knots fewer in u, one row fewer,
    // Q(i, j) = p·(P(i+1, j) − P(i, j))/(tu[i+p+1] − tu[i+1]) (0 where the knot
    // difference is 0). Null for an inconsistent surface or degree u 0.
    std::unique_ptr<CObjBSplineSurface> GetDerivativeSurfaceU() const;
    // The same in v (one column fewer).
    std::unique_ptr<CObjBSplineSurface> GetDerivativeSurfaceV() const;

    // ---- fitting library: src/fitting/CCalcBSplineSurface_Fitting.cpp --------

    // One Bézier patch of degrees p and q (p + 1 by q + 1 control points,
    // knots p + 1 zeros and ones in u, likewise in v) fitted to the points
    // by least squares: FitWithControlCounts(points, p, q, p + 1, q + 1).
    int FitToPoints(const CObjPointCloud& points, int unused, int p, int q);
    // Least-squares surface of degrees p and q with nu by nv control points.
    // Frame: the points' line direction d (CRegMathCore::FitLineToPoints) and
    // plane normal n (FitPlaneByEigenvectors); point k has u_k = d·P_k and
    // v_k = (n × d)·P_k, each scaled to [0, 1] by its smallest and largest
    // value. Knots: clamped, with nu − p − 1 (nv − q − 1) uniform inner knots.
    // The basis matrix B (row k, column i·nv + j = N_(i,p)(u_k)·N_(j,q)(v_k))
    // is reduced to its banded triangular factor R by Givens rotations (fixed
    // blocks of points in parallel, joined in block order: the same result on
    // any number of threads), and R·X = Qᵀ·P is solved for x, y and z at once
    // (CMathMatrix::SolveLeastSquaresMulti): the least-squares solution of
    // B·X = P, its minimum-norm one where B is rank-deficient (fewer points
    // than control points, points missing from a span). The surface receives
    // dimension 3, the degrees, the knots and the net.
    // Refuses (1) for negative degrees, nu < p + 1 or nv < q + 1, an empty
    // cloud, more than 4,096 control points (nu·nv; the final solve is dense),
    // points without extent in u or v (all on one line or one point: no
    // parameters), a frame that cannot be found or a failed solve.
    int FitWithControlCounts(const CObjPointCloud& points, int p, int q, int nu, int nv);

    // The basis functions of CCalcBSplineCurve::EvaluateBasis on `knots`
    // (index i, b = degree of the basis function + 2, parameter t).
    static double EvaluateBasis(const CMathVector& knots, int p, int i, int b, double t);

    // S(u, v): the rows' curves evaluated at v give the control points of a
    // curve in u, evaluated at u. Zeros for an inconsistent surface.
    void Evaluate(double u, double v, double& x, double& y, double& z);
    // Unit S_u × S_v; (0, 0, 0) where the cross product vanishes (a
    // degenerate point, or degree 0 in a direction). Builds the first
    // derivative surfaces.
    void GetNormal(double u, double v, double& x, double& y, double& z);
    // Unit S_u and S_v; (0, 0, 0) where the derivative vanishes.
    void GetTangentU(double u, double v, double& x, double& y, double& z);
    void GetTangentV(double u, double v, double& x, double& y, double& z);
    // (E·N + G·L − 2F·M)/(2(E·G − F²)) from the first and second derivative
    // surfaces (S_uv from the v-derivative of the u-derivative), n the unit
    // normal; 0 where S_u × S_v vanishes. Builds derivatives to order 2.
    double GetMeanCurvature(double u, double v);

private:
    CObjBSplineSurface* m_pSurface = nullptr;
};

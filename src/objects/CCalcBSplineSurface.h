#pragma once
// The calculator that every CObjBSplineSurface embeds: the control polygons of
// iso-parameter curves (for drawing) and the partial derivative surfaces. It
// has no point evaluation, normals, curvature or fits.

#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CObjBSplineSurface;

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
    void MakeDerivatives(int levels);
    // New surface (id 0): one degree and two knots fewer in u, one row fewer,
    // Q(i, j) = p·(P(i+1, j) − P(i, j))/(tu[i+p+1] − tu[i+1]) (0 where the knot
    // difference is 0). Null for an inconsistent surface or degree u 0.
    std::unique_ptr<CObjBSplineSurface> MakeDerivativeU() const;
    // The same in v (one column fewer).
    std::unique_ptr<CObjBSplineSurface> MakeDerivativeV() const;

private:
    CObjBSplineSurface* m_pSurface = nullptr;
};

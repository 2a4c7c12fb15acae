#pragma once
// The fit commands that add one primitive or curve per selected object:
// line, polyline, inner and outer circle, plane, enclosing box, quadric,
// B-spline curves, B-spline and Bezier surfaces and the interpolating curve, with the older cylinder and the
// tolerance B-spline commands no menu reaches. Each command asks its dialog
// (Cancel changes nothing), opens one undo step with its label, shows the
// wait cursor and visits the selection in order; a failed object gets its
// message box and the command goes on. Results are added beside their
// sources, which stay in the document.
//
// Objects are handled as the kind they are: a row that fits point-pointer
// clouds (kind 17) reports any other kind with its failure text, and the
// curve and surface rows, which have no failure path, add their empty result
// for it.
//
// User-interface thread only.

#include <vector>

#include "fitting/CRegMathCore.h"

class CORVADoc;
class CORVAObject;
class CORVAView;

class CORVAFitElements {
public:
    // Takes the active view and its document.
    CORVAFitElements();
    virtual ~CORVAFitElements();
    CORVAFitElements(const CORVAFitElements&) = delete;
    CORVAFitElements& operator=(const CORVAFitElements&) = delete;

    void FitLine(const std::vector<CORVAObject*>& selection);
    void FitPolyline(const std::vector<CORVAObject*>& selection);
    // Largest inscribed and smallest enclosing circle of each point-pointer
    // cloud in its least-squares plane (CBoundingElements).
    void FitInnerCircle(const std::vector<CORVAObject*>& selection);
    void FitOuterCircle(const std::vector<CORVAObject*>& selection);
    void FitPlane(const std::vector<CORVAObject*>& selection);
    // Smallest enclosing box of each point-pointer cloud (CBoundingElements);
    // the box holds every point of its cloud.
    void FitEnclosingBox(const std::vector<CORVAObject*>& selection);
    void FitQuadric(const std::vector<CORVAObject*>& selection);
    void FitBSplineCurve(const std::vector<CORVAObject*>& selection);
    void FitSmoothBSplineCurve(const std::vector<CORVAObject*>& selection);
    void FitBSplineSurface(const std::vector<CORVAObject*>& selection);
    void FitBezierPatch(const std::vector<CORVAObject*>& selection);
    void InterpolateBSplineCurve(const std::vector<CORVAObject*>& selection);
    // Reached by no menu or command id.
    void FitCylinderOld(const std::vector<CORVAObject*>& selection);
    void FitSmoothingBSplineCurve(const std::vector<CORVAObject*>& selection);

private:
    CRegMathCore m_RegMath;
    CORVAView* m_pView = nullptr;
    CORVADoc* m_pDoc = nullptr;
};

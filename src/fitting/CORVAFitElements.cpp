/*
 * Turns selected scene objects into fitted lines, polylines, circles, boxes, planes, quadrics,
 * cylinders, splines and surfaces. Each command does nothing without a document, asks for its
 * settings if it has any, opens one undo step and walks the selection, skipping null entries.
 * Splines and surfaces from the fit commands are inserted first and then filled in place, and
 * interpolated curves are inserted whatever the interpolation gives. The other elements are added
 * after a successful fit, and a failure is reported without ending the loop.
 */
#include "fitting/CORVAFitElements.h"

#include <memory>
#include <string>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAString.h"
#include "fitting/CBoundingElements.h"
#include "fitting/CCalcFitCylinderOld.h"
#include "fitting/CFCRadSegDlg.h"
#include "fitting/CORVASplineFunc.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/FitCurveDialogs.h"
#include "platform/FitSurfaceDialogs.h"
#include "platform/Services.h"

namespace {

using orvena::platform::MsgButtons;

// Text containing %s serves as a format for the object's name, so it may hold no other conversion.
// An object called Scan gives "Error in Fit Line Object Scan", while "Fitting failed" is shown as
// it stands.
void Report(const char* text, const CORVAObject& object)
{
    const std::string t(text);
    orvena::platform::Ui().Message(t.find("%s") != std::string::npos ? StrPrintf(text, object.GetName().c_str()) : t,
                                   MsgButtons::Ok);
}

// Adds the result beside its source (kept) and sets its status text.
template <class T>
T* AddBeside(CORVADoc& doc, CORVAObject* source, std::unique_ptr<T> result, const char* status)
{
    // Ownership is given up here, before the insertion; the returned pointer is for filling in the
    // object, not for deleting it.
    T* added = result.release();
    doc.AddObject(source, added, 1);
    added->SetStatus(status);
    return added;
}

// The target ends up with the source's box, not with one derived from its own shape.
void CopyBoundingBox(const CORVAObject& from, CORVAObject& to)
{
    float b[6];
    from.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    to.SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Gives null for a null object, for another kind, and for a matching kind whose class does not
// match, so callers use it as test and cast in one.
CObjPointCloud* AsPointCloud(CORVAObject* object)
{
    return object && object->GetKind() == kindPointCloud ? dynamic_cast<CObjPointCloud*>(object) : nullptr;
}

CObjPtCloud* AsPtCloud(CORVAObject* object)
{
    return object && object->GetKind() == kindPtCloud ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
}

// The curve rows: the result is added and named first, the fit runs on
// point-pointer clouds only (its result is not read), and the curve carries
// the source's bounding box.
template <class Fit>
void AddFittedCurves(CORVADoc& doc, const std::vector<CORVAObject*>& selection, const char* label, Fit&& fit)
{
    doc.BeginUndoStep(label);
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // Every non-null object yields a curve; for one that is not a CObjPointCloud it stays as
        // constructed. The fit writes straight into the calculator of the curve already inserted.
        CObjBSplineCurve* curve = AddBeside(doc, object, std::make_unique<CObjBSplineCurve>(0),
                                            "Fitted B-Spline curve");
        if (CObjPointCloud* cloud = AsPointCloud(object))
            fit(curve->GetCalculator(), *cloud);
        // Comes last and also runs for unfitted curves, so the source's box remains even if the
        // fit has set another.
        CopyBoundingBox(*object, *curve);
    }
}

template <class Fit>
void AddFittedSurfaces(CORVADoc& doc, const std::vector<CORVAObject*>& selection, const char* label, Fit&& fit)
{
    doc.BeginUndoStep(label);
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // Same order as for curves: insert, fit in place through the surface's own calculator,
        // take over the source's box.
        CObjBSplineSurface* surface = AddBeside(doc, object, std::make_unique<CObjBSplineSurface>(0),
                                                "Fitted B-Spline surface");
        if (CObjPointCloud* cloud = AsPointCloud(object))
            fit(surface->GetCalculator(), *cloud);
        CopyBoundingBox(*object, *surface);
    }
}

using BoundingCircleFit = int (CBoundingElements::*)(CObjPointCloud&, float*, float*, float*);

// The circle rows: point-pointer clouds only, "Fitting failed" for anything
// else and for clouds below three points.
void AddBoundingCircles(CORVADoc& doc, const std::vector<CORVAObject*>& selection, const char* label,
                        BoundingCircleFit fit, const char* status)
{
    doc.BeginUndoStep(label);
    orvena::platform::WaitCursor wait;
    // One calculator serves the whole selection; the member pointer applied to it decides between
    // inner and outer circle.
    CBoundingElements bounding;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        float normal[3] = {0.0f, 0.0f, 1.0f}, centre[3] = {0.0f, 0.0f, 0.0f}, radius = 0.0f;
        CObjPointCloud* cloud = AsPointCloud(object);
        // The null test comes first, so the fit is never called without a cloud. Nothing is
        // created until it returns 0, so a failure leaves no circle behind.
        if (!cloud || (bounding.*fit)(*cloud, normal, centre, &radius) != 0) {
            Report("Fitting failed", *object);
            continue;
        }
        CObjCircle* circle = AddBeside(doc, object, std::make_unique<CObjCircle>(), status);
        circle->SetNormal(normal[0], normal[1], normal[2]);
        circle->SetCenter(centre[0], centre[1], centre[2]);
        circle->SetRadius(radius);
        circle->ComputeBoundingBox();
    }
}

}   // namespace

// Takes view and document once from the application record and does not follow later changes
// there. The record must exist; a null document is allowed and makes the commands return without
// effect.
CORVAFitElements::CORVAFitElements()
{
    CORVAAfxObject* record = GetAfxObject();
    m_pView = record->m_pView;
    m_pDoc = record->m_pDoc;
}

CORVAFitElements::~CORVAFitElements() = default;

void CORVAFitElements::FitLine(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Fit Line");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        float first[3] = {0.0f, 0.0f, 0.0f}, second[3] = {0.0f, 0.0f, 0.0f};
        // Starts as failure, so an object that is neither kind of cloud is reported just like a
        // failed fit.
        int rc = -1;
        CCalcFitLine fit;
        if (CObjPtCloud* cloud = AsPtCloud(object))
            rc = fit.FitLineSegment(*cloud, first, second);
        else if (CObjPointCloud* pointers = AsPointCloud(object))
            rc = fit.FitLineSegmentToObjPointCloud(*pointers, first, second);
        if (rc != 0) {
            Report("Error in Fit Line Object %s", *object);
            continue;
        }
        CObjLine* line = AddBeside(*m_pDoc, object, std::make_unique<CObjLine>(0), "Fitted line");
        line->SetStartPoint(first[0], first[1], first[2]);
        line->SetEndPoint(second[0], second[1], second[2]);
        line->ComputeBoundingBox();
    }
}

void CORVAFitElements::FitPolyline(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitPolylineRequest request;
    request.points = 5;
    // The dialog comes before the undo step, so cancelling opens none.
    if (!orvena::platform::AskFitPolyline(request))
        return;
    m_pDoc->BeginUndoStep("Fit Polyline");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // Created before the fit because the fit writes into it; on failure the unique_ptr
        // destroys it and the document never receives it.
        auto polyline = std::make_unique<CObjPointCloud>(0, 1);
        const CObjPointCloud* cloud = AsPointCloud(object);
        // Caps the unsigned count at the largest int: 3000000000 becomes 2147483647, where a plain
        // cast would give a negative number.
        const int count = request.points > 0x7fffffffu ? 0x7fffffff : static_cast<int>(request.points);
        if (!cloud || m_RegMath.FitPolylineToPoints(*cloud, count, *polyline) != 0) {
            Report("Fitting failed", *object);
            continue;
        }
        AddBeside(*m_pDoc, object, std::move(polyline), "Fitted Polyline")->ComputeBoundingBox();
    }
}

// Inner and outer circle differ just in the undo label, the member function and the status text.
void CORVAFitElements::FitInnerCircle(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc)
        AddBoundingCircles(*m_pDoc, selection, "Fit Inner Circle", &CBoundingElements::FitInnerCircle, "Inner circle");
}

void CORVAFitElements::FitOuterCircle(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc)
        AddBoundingCircles(*m_pDoc, selection, "Fit Outer Circle", &CBoundingElements::FitOuterCircle, "Outer circle");
}

void CORVAFitElements::FitEnclosingBox(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Fit Box");
    orvena::platform::WaitCursor wait;
    CBoundingElements bounding;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        float centre[3] = {0.0f, 0.0f, 0.0f}, angles[3] = {0.0f, 0.0f, 0.0f}, lengths[3] = {0.0f, 0.0f, 0.0f};
        CObjPointCloud* cloud = AsPointCloud(object);
        if (!cloud || bounding.FitEnclosingBox(*cloud, centre, angles, lengths) != 0) {
            Report("Fitting failed", *object);
            continue;
        }
        CObjBox* box = AddBeside(*m_pDoc, object, std::make_unique<CObjBox>(0), "Enclosing Box");
        // Centre, angles and lengths describe the box together, so all three are set before its
        // bounding box is computed.
        box->SetCenter(centre[0], centre[1], centre[2]);
        box->SetAngles(angles[0], angles[1], angles[2]);
        box->SetLengths(lengths[0], lengths[1], lengths[2]);
        box->ComputeBoundingBox();
    }
}

void CORVAFitElements::FitPlane(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Fit Plane");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        float centre[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
        float angle = 0.0f, length1 = 0.0f, length2 = 0.0f;
        // Each source class has its own call: CObjPtCloud and meshes get a rectangle fit,
        // CObjPointCloud an aligned rectangle. For meshes the dynamic_cast only confirms the class
        // before the static_cast. Another kind leaves rc at -1.
        int rc = -1;
        CCalcFitPlane fit;
        if (CObjPtCloud* cloud = AsPtCloud(object))
            rc = fit.FitPlaneWithRectangle(*cloud, centre, normal, &angle, &length1, &length2);
        else if (object->GetKind() == kindTriMesh && dynamic_cast<CObjTriMesh*>(object))
            rc = fit.FitPlaneWithRectangleToMesh(*static_cast<CObjTriMesh*>(object), centre, normal, &angle, &length1,
                                                 &length2);
        else if (CObjPointCloud* pointers = AsPointCloud(object))
            rc = fit.FitPlaneWithAlignedRectangle(*pointers, centre, normal, &angle, &length1, &length2);
        if (rc != 0) {
            Report("Error in Fit Plane Object %s", *object);
            continue;
        }
        CObjPlane* plane = AddBeside(*m_pDoc, object, std::make_unique<CObjPlane>(0), "Fitted plane");
        plane->SetCenter(centre[0], centre[1], centre[2]);
        plane->SetNormal(normal[0], normal[1], normal[2]);
        plane->SetRotationAngle(angle);
        plane->SetDir1Length(length1);
        plane->SetDir2Length(length2);
        plane->ComputeBoundingBox();
    }
}

void CORVAFitElements::FitQuadric(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Fit Quadric");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        float origin[3] = {0.0f, 0.0f, 0.0f}, axis[3] = {0.0f, 0.0f, 1.0f};
        // Filled by the CObjPointCloud call alone. The other call does not receive them, and its
        // -1 keeps a quadric with zero coefficients from being created.
        float size[2] = {0.0f, 0.0f}, coefficients[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        int rc = -1;
        CCalcFitQuadric fit;
        if (CObjPtCloud* cloud = AsPtCloud(object))
            rc = fit.FitQuadricToPtCloud(cloud, origin, axis);   // diagnostic only: always -1
        else if (CObjPointCloud* pointers = AsPointCloud(object))
            rc = fit.FitQuadricToCloud(pointers, origin, axis, size, coefficients);
        if (rc != 0) {
            Report("Error in Fit Quadric Object %s", *object);
            continue;
        }
        CObjQuadric* quadric = AddBeside(*m_pDoc, object, std::make_unique<CObjQuadric>(0), "Fitted quadric");
        for (int k = 0; k < 3; ++k) {
            quadric->m_fOrigin[k] = origin[k];
            quadric->m_fAxis[k] = axis[k];
        }
        for (int k = 0; k < 5; ++k)
            quadric->m_fCoefficients[k] = coefficients[k];
        quadric->m_fSize[0] = size[0];
        quadric->m_fSize[1] = size[1];
        quadric->ComputeBoundingBox();
    }
}

void CORVAFitElements::FitBSplineCurve(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitBSplineRequest request;
    request.degree = 3;
    request.controlPoints = 10;
    if (!orvena::platform::AskFitBSpline(request))
        return;
    // Converted once, before the loop. The lambda may capture these locals by reference because
    // AddFittedCurves has finished with it when it returns.
    const int degree = static_cast<int>(request.degree), count = static_cast<int>(request.controlPoints);
    AddFittedCurves(*m_pDoc, selection, "Fit B-Spline curve", [&](CCalcBSplineCurve& calc, CObjPointCloud& cloud) {
        calc.FitLeastSquares(cloud, 3, degree, count);
    });
}

void CORVAFitElements::FitSmoothBSplineCurve(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitSSpline2Request request;
    request.degree = 3;
    request.smoothing = 0.1;
    request.constrained = 0;
    if (!orvena::platform::AskFitSSpline2(request))
        return;
    // The constrained option overrides the degree from the dialog: degree 5 with the option set is
    // fitted as 3.
    const int degree = request.constrained ? 3 : static_cast<int>(request.degree);
    const double weight = request.smoothing;
    AddFittedCurves(*m_pDoc, selection, "Fit B-Spline curve", [&](CCalcBSplineCurve& calc, CObjPointCloud& cloud) {
        // Here the degree comes before the constant 3, the reverse of FitLeastSquares; with the
        // default degree of 3 a swap would go unnoticed.
        calc.FitSmoothing(cloud, degree, 3, weight);
    });
}

void CORVAFitElements::FitSmoothingBSplineCurve(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitSSplineRequest request;
    request.tolerance = 0.1f;
    request.fixedEnds = 0;
    if (!orvena::platform::AskFitSSpline(request))
        return;
    const bool fixedEnds = request.fixedEnds != 0;
    // Widened from float, so the default reaches the fit as about 0.1000000015, not as the double
    // 0.1.
    const double tolerance = request.tolerance;
    AddFittedCurves(*m_pDoc, selection, "Fit B-Spline curve", [&](CCalcBSplineCurve& calc, CObjPointCloud& cloud) {
        if (fixedEnds)
            calc.FitFixedEndsToTolerance(cloud, 3, tolerance);
        else
            calc.FitSmoothingToTolerance(cloud, 3, tolerance);
    });
}

void CORVAFitElements::FitBSplineSurface(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitBSplineSurfRequest request;
    request.degreeU = request.degreeV = 3;
    request.controlPointsU = request.controlPointsV = 10;
    if (!orvena::platform::AskFitBSplineSurf(request))
        return;
    AddFittedSurfaces(*m_pDoc, selection, "Fit B-Spline surface",
                      [&](CCalcBSplineSurface& calc, CObjPointCloud& cloud) {
                          // The request is read through a reference at call time and outlives the
                          // helper. Both degrees go first, then both control counts, U before V.
                          calc.FitWithControlCounts(cloud, static_cast<int>(request.degreeU),
                                                    static_cast<int>(request.degreeV),
                                                    static_cast<int>(request.controlPointsU),
                                                    static_cast<int>(request.controlPointsV));
                      });
}

void CORVAFitElements::FitBezierPatch(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::FitBezierRequest request;
    request.degreeU = request.degreeV = 3;
    if (!orvena::platform::AskFitBezier(request))
        return;
    AddFittedSurfaces(*m_pDoc, selection, "Fit Bezier patch", [&](CCalcBSplineSurface& calc, CObjPointCloud& cloud) {
        // A Bezier patch has degree plus one control points per direction, 4 by 4 for the default,
        // so no count is asked for. The result is still held in a B-spline surface object.
        calc.FitToPoints(cloud, 3, static_cast<int>(request.degreeU), static_cast<int>(request.degreeV));
    });
}

void CORVAFitElements::InterpolateBSplineCurve(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Interpolate B-Spline curve");
    orvena::platform::WaitCursor wait;
    // Taken once for the whole run, one above the application's default.
    const float pointSize = orvena::objects::GetDefaultPointSize(GetAfxObject()->m_pApp) + 1.0f;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // The base-class pointer lets two result classes share the steps below. A CObjPtCloud
        // gives a CObjSplineCurve; anything else gives a CObjBSplineCurve, which stays as
        // constructed unless the object is a CObjPointCloud.
        std::unique_ptr<CORVAObject> curve;
        if (CObjPtCloud* cloud = AsPtCloud(object)) {
            auto spline = std::make_unique<CObjSplineCurve>();
            CORVASplineFunc().CreateInterpolatingSpline(*cloud, *spline);
            curve = std::move(spline);
        } else {
            auto bspline = std::make_unique<CObjBSplineCurve>(0);
            if (CObjPointCloud* pointers = AsPointCloud(object))
                bspline->GetCalculator().Interpolate(*pointers, 3);
            curve = std::move(bspline);
        }
        CORVAObject* added = AddBeside(*m_pDoc, object, std::move(curve), "Interpolated B-Spline curve");
        added->SetPointSize(pointSize);
        added->SetMosaicIndex(added->GetId());
        // These curves compute a box of their own, unlike the fitted ones, which take over the
        // source's.
        added->ComputeBoundingBox();
    }
}

void CORVAFitElements::FitCylinderOld(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    CFCRadSegDlg dialog;
    if (!dialog.DoModal())
        return;
    m_pDoc->BeginUndoStep("Fit Cylinder");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // The start values, radius -1 included, reach no cylinder unless the fit returns 0, since
        // rc is tested first.
        float base[3] = {0.0f, 0.0f, 0.0f}, top[3] = {0.0f, 0.0f, 0.0f}, radius = -1.0f;
        int rc = -1;
        // A new calculator for each object keeps its members from carrying over to the next fit;
        // the two cloud classes use different methods of it.
        CCalcFitCylinderOld fit;
        if (CObjPtCloud* cloud = AsPtCloud(object))
            rc = fit.FitCylinderSampled(*cloud, base, top, &radius);
        else if (CObjPointCloud* pointers = AsPointCloud(object))
            rc = fit.FitCylinderFromLine(*pointers, base, top, &radius);
        if (rc != 0) {
            Report("Error in Fit Cylinder Object %s", *object);
            continue;
        }
        CObjCylinder* cylinder = AddBeside(*m_pDoc, object, std::make_unique<CObjCylinder>(0), "Fitted cylinder");
        cylinder->SetBaseCenter(base[0], base[1], base[2]);
        cylinder->SetTopCenter(top[0], top[1], top[2]);
        cylinder->SetRadius(radius);
        cylinder->ComputeBoundingBox();
    }
}

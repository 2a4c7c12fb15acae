// Planes and primitives of CORVAConstruct.

#include <algorithm>
#include <memory>

#include "core/CCalcFitPlane.h"
#include "core/CMathMatrix.h"
#include "document/CEditOneIntersectDlg.h"
#include "modelling/CConstructDlgs.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

constexpr const char* ConstructedStatus = "Constructed";

// The box takes its angles in radians while the callers give degrees: 180 becomes Pi, 90 about
// 1.5708.
float ToRadians(float degrees) { return degrees * CORVAConstruct::Pi / 180.0f; }

}   // namespace

// Needs a document, which the callers must have checked, and an object made with new, since the
// document keeps the pointer. BeginStep comes first so that the addition falls into the new undo
// step. The Add methods call this before they set the geometry, so they go on writing through the
// same pointer and must compute the bounding box themselves afterwards.
void CORVAConstruct::AddConstructed(CORVAObject* object, const std::string& label, const std::string& name,
                                    const std::string& status)
{
    m_pDoc->m_Undo.BeginStep(label);
    m_pDoc->AddObject(nullptr, object, 0);
    m_pDoc->m_Undo.AddCreatedObjectId(object->GetId());
    object->SetName(name);
    object->SetStatus(status);
}

// Projects the corners of the visible bounding boxes onto the wanted plane and lets the fit find
// the rectangle around them. The object is created only after the fit has succeeded, so the early
// returns leave nothing to undo or to free.
CObjPlane* CORVAConstruct::ConstructPlane(const float point[3], const float normal[3])
{
    if (!m_pDoc)
        return nullptr;
    std::vector<CORVAObject*> visible;
    for (CORVAObject* p = m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext())
        if (p->GetVisible())
            visible.push_back(p);

    orvena::platform::WaitCursor wait;
    CObjPointCloud corners(0, 1);
    // Projecting before the fit puts all points into the plane through point. The fit then has
    // only the placement, direction and size of the rectangle left to find, not the tilt.
    const auto addProjected = [&](float x, float y, float z) {
        const float q[3] = {x, y, z};
        float foot[3];
        m_pMathCore->ProjectPointOnPlane(q, point, normal, foot);
        corners.AddNewPoint(foot[0], foot[1], foot[2]);
    };
    for (CORVAObject* object : visible) {
        float b[6];
        object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The three bits of i pick the low or high bound of x, y and z. For i = 5 (binary 101) the
        // corner is b[1], b[2], b[5], that is high x, low y, high z.
        for (int i = 0; i < 8; ++i)
            addProjected(b[i & 1], b[2 + ((i >> 1) & 1)], b[4 + ((i >> 2) & 1)]);
    }
    // With nothing visible there are no corners, so four fixed points stand in for them and the
    // fit still gets a spread of points to work on.
    if (visible.empty()) {
        addProjected(-10.0f, -10.0f, -10.0f);
        addProjected(10.0f, 10.0f, 10.0f);
        addProjected(10.0f, -10.0f, -10.0f);
        addProjected(-10.0f, -10.0f, 10.0f);
    }

    float centre[3], fitNormal[3], angle = 0.0f, length1 = 0.0f, length2 = 0.0f;
    CCalcFitPlane fit;
    if (fit.FitPlaneWithAlignedRectangle(corners, centre, fitNormal, &angle, &length1, &length2) != 0)
        return nullptr;

    auto* plane = new CObjPlane(0);
    AddConstructed(plane, "Construct Plane", "Plane", "Construced");
    plane->SetDisplayMode(13);
    // Centre, normal and rotation angle all come from the same fit and belong together. The
    // caller's normal is not mixed in, because the angle was found along with fitNormal.
    plane->SetCenter(centre[0], centre[1], centre[2]);
    plane->SetNormal(fitNormal[0], fitNormal[1], fitNormal[2]);
    plane->SetRotationAngle(angle);
    plane->SetDir1Length(length1);
    plane->SetDir2Length(length2);
    plane->ComputeBoundingBox();
    m_pDoc->UpdateAllViews(visible.empty() ? 0 : 1);
    return plane;
}

// Lengths and centre are stored as given, without a range check; only the angles are converted.
// The bounding box comes last because it depends on all three.
CORVAObject* CORVAConstruct::AddBox(const float centre[3], const float anglesDegrees[3], const float lengths[3])
{
    auto* box = new CObjBox(0);
    AddConstructed(box, "Construct Box", "Constructed box", ConstructedStatus);
    box->SetCenter(centre[0], centre[1], centre[2]);
    box->SetAngles(ToRadians(anglesDegrees[0]), ToRadians(anglesDegrees[1]), ToRadians(anglesDegrees[2]));
    box->SetLengths(lengths[0], lengths[1], lengths[2]);
    box->ComputeBoundingBox();
    return box;
}

// Origin, axis, size and coefficients are written straight into the object's fields, so no setter
// can refresh anything: ComputeBoundingBox must follow the last copy. The arrays must hold 3, 3, 2
// and 5 values.
CORVAObject* CORVAConstruct::AddQuadric(const float centre[3], const float normal[3], const float lengths[2],
                                        const float parameters[5])
{
    auto* quadric = new CObjQuadric(0);
    AddConstructed(quadric, "Construct Quadric Surface", "Constructed quadric surface", ConstructedStatus);
    quadric->SetDisplayMode(6);
    std::copy(centre, centre + 3, quadric->m_fOrigin);
    std::copy(normal, normal + 3, quadric->m_fAxis);
    std::copy(lengths, lengths + 2, quadric->m_fSize);
    std::copy(parameters, parameters + 5, quadric->m_fCoefficients);
    quadric->ComputeBoundingBox();
    return quadric;
}

CORVAObject* CORVAConstruct::AddSphere(const float centre[3], float radius)
{
    auto* sphere = new CObjSphere(0);
    AddConstructed(sphere, "Construct Sphere", "Constructed sphere", ConstructedStatus);
    sphere->SetCenter(centre[0], centre[1], centre[2]);
    sphere->SetRadius(radius);
    sphere->ComputeBoundingBox();
    return sphere;
}

CORVAObject* CORVAConstruct::AddCone(float baseRadius, const float baseCentre[3], float topRadius,
                                     const float topCentre[3])
{
    auto* cone = new CObjCone(0);
    AddConstructed(cone, "Construct Cone", "Constructed cone", ConstructedStatus);
    cone->SetBaseRadius(baseRadius);
    cone->SetBaseCenter(baseCentre[0], baseCentre[1], baseCentre[2]);
    cone->SetTopRadius(topRadius);
    cone->SetTopCenter(topCentre[0], topCentre[1], topCentre[2]);
    cone->ComputeBoundingBox();
    return cone;
}

// Fields not preset here keep the values the dialog's constructor gives them. The document is
// tested after the dialog, so without one the dialog still opens but its OK creates nothing.
void CORVAConstruct::ConstructBox()
{
    CConstructBoxDlg dlg;
    dlg.m_fLengthA = 1.0f;
    dlg.m_fLengthB = 2.0f;
    dlg.m_fLengthC = 3.0f;
    if (dlg.DoModal() != CConstructBoxDlg::IDOK || !m_pDoc)
        return;
    const float centre[3] = {dlg.m_fCenterX, dlg.m_fCenterY, dlg.m_fCenterZ};
    const float angles[3] = {dlg.m_fAngleX, dlg.m_fAngleY, dlg.m_fAngleZ};
    const float lengths[3] = {dlg.m_fLengthA, dlg.m_fLengthB, dlg.m_fLengthC};
    AddBox(centre, angles, lengths);
}

void CORVAConstruct::ConstructQuadric()
{
    CConstructQuadricDlg dlg;
    // The normal is preset along z, so an unchanged dialog gives a patch facing up rather than one
    // without a direction.
    dlg.m_fNormalZ = 1.0f;
    dlg.m_fLengthX = 1.0f;
    dlg.m_fLengthY = 1.0f;
    dlg.m_fA = 2.0f;
    dlg.m_fB = 3.0f;
    dlg.m_fC = 2.0f;
    dlg.m_fD = 1.0f;
    dlg.m_fE = 0.5f;
    if (dlg.DoModal() != CConstructQuadricDlg::IDOK || !m_pDoc)
        return;
    const float centre[3] = {dlg.m_fCenterX, dlg.m_fCenterY, dlg.m_fCenterZ};
    const float normal[3] = {dlg.m_fNormalX, dlg.m_fNormalY, dlg.m_fNormalZ};
    const float lengths[2] = {dlg.m_fLengthX, dlg.m_fLengthY};
    const float parameters[5] = {dlg.m_fA, dlg.m_fB, dlg.m_fC, dlg.m_fD, dlg.m_fE};
    AddQuadric(centre, normal, lengths, parameters);
}

void CORVAConstruct::ConstructSphere()
{
    CConstructSphereDlg dlg;
    dlg.m_fRadius = 1.0f;
    if (dlg.DoModal() != CConstructSphereDlg::IDOK || !m_pDoc)
        return;
    const float centre[3] = {dlg.m_fCenterX, dlg.m_fCenterY, dlg.m_fCenterZ};
    AddSphere(centre, dlg.m_fRadius);
}

void CORVAConstruct::ConstructCone()
{
    CConstructConeDlg dlg;
    // The preset widens upwards: radius 1 at the base, radius 3 at the top, with the top centre at
    // z = 10.
    dlg.m_fBaseRadius = 1.0f;
    dlg.m_fTopZ = 10.0f;
    dlg.m_fTopRadius = 3.0f;
    if (dlg.DoModal() != CConstructConeDlg::IDOK || !m_pDoc)
        return;
    const float base[3] = {dlg.m_fBaseX, dlg.m_fBaseY, dlg.m_fBaseZ};
    const float top[3] = {dlg.m_fTopX, dlg.m_fTopY, dlg.m_fTopZ};
    AddCone(dlg.m_fBaseRadius, base, dlg.m_fTopRadius, top);
}

void CORVAConstruct::ConstructTestSurface()
{
    if (!m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    auto* surface = new CObjBSplineSurface(0);
    AddConstructed(surface, "Construct Test Surface", "Test B-Spline surface", ConstructedStatus);
    surface->FillTestSurface();
    const CMathMatrix* cx = surface->GetControlX();
    const CMathMatrix* cy = surface->GetControlY();
    const CMathMatrix* cz = surface->GetControlZ();
    // Index of the last control point in the flat array: a 4 by 5 net has 20 values, so last is
    // 19.
    const int last = cx->rows * cx->columns - 1;
    // The two corner values are sorted, as a coordinate may fall from the first to the last
    // control point: 8 and -2 give lo = -2, hi = 8. Control points in between are not looked at.
    const auto bounds = [last](const CMathMatrix* m, float& lo, float& hi) {
        const float a = static_cast<float>(m->data[0]), b = static_cast<float>(m->data[last]);
        lo = std::min(a, b);
        hi = std::max(a, b);
    };
    float b[6];
    bounds(cx, b[0], b[1]);
    bounds(cy, b[2], b[3]);
    bounds(cz, b[4], b[5]);
    surface->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

void CORVAConstruct::ConstructCircleCenterCloud(const std::vector<CORVAObject*>& objects)
{
    if (!m_pDoc || objects.empty())
        return;
    orvena::platform::WaitCursor wait;
    auto cloud = std::make_unique<CObjPtCloud>();
    // Objects of other kinds are skipped, and the kind test is what makes the static_cast below
    // valid.
    for (CORVAObject* object : objects) {
        if (object->GetKind() != kindCircle)
            continue;
        float c[3];
        static_cast<const CObjCircle*>(object)->GetCenter(c[0], c[1], c[2]);
        cloud->AddPoint(CORVAPt::At(c));
    }
    cloud->ComputeBoundingBox();
    m_pDoc->m_Undo.BeginStep("Circle Center Cloud");
    // Ownership passes from the unique_ptr to the document here; the plain pointer is kept to set
    // the status after the object is added.
    CObjPtCloud* added = cloud.release();
    m_pDoc->AddObject(objects.back(), added, 1);
    added->SetStatus("Circle Center Cloud");
}

// Handles cylinders and cones in one list and skips other kinds. Each line gets its own source
// object, but all lines share one undo step.
void CORVAConstruct::ConstructCylinderAxis(const std::vector<CORVAObject*>& objects)
{
    if (!m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    bool begun = false;
    for (CORVAObject* object : objects) {
        float base[3], top[3];
        if (object->GetKind() == kindCylinder) {
            const auto* cylinder = static_cast<const CObjCylinder*>(object);
            cylinder->GetBaseCenter(base[0], base[1], base[2]);
            cylinder->GetTopCenter(top[0], top[1], top[2]);
        } else if (object->GetKind() == kindCone) {
            const auto* cone = static_cast<const CObjCone*>(object);
            cone->GetBaseCenter(base[0], base[1], base[2]);
            cone->GetTopCenter(top[0], top[1], top[2]);
        } else {
            continue;
        }
        // The step begins with the first cylinder or cone found, so a list without one leaves the
        // previous step in place, and later ones do not open a second step.
        if (!begun) {
            m_pDoc->m_Undo.BeginStep("Cylinder Axis");
            begun = true;
        }
        auto* line = new CObjLine(0);
        line->SetStartPoint(base[0], base[1], base[2]);
        line->SetEndPoint(top[0], top[1], top[2]);
        line->ComputeBoundingBox();
        m_pDoc->AddObject(object, line, 1);
        line->SetStatus("Axis");
    }
}

namespace orvena::modelling {

void InstallPlaneConstructor()
{
    // The callback captures nothing and builds a CORVAConstruct for each call, so no object has to
    // outlive this function. The plane returned is not passed on; the section tool finds it only
    // in the document.
    CEditOneIntersectDlg::SetPlaneConstructor([](const float point[3], const float normal[3]) {
        CORVAConstruct construct;
        construct.ConstructPlane(point, normal);
    });
}

}   // namespace orvena::modelling

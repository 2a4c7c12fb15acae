// Construction of planes and primitives and the construction dialogs and
// tools, headless: the plane sized to the visible scene (as a table), the
// modal dialogs with their defaults and Cancel, the list constructions, the
// point and sphere-centre collection tools and the plane dialog. A
// construction that creates nothing keeps the user's previous undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/CMathMatrix.h"
#include "document/CEditOneIntersectDlg.h"
#include "modelling/CConstructDlgs.h"
#include "modelling/CConstructTools.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Vec = std::array<float, 3>;

// A cloud whose bounding box is the given box (its two corners as points).
CObjPtCloud* BoxCloud(const Vec& lo, const Vec& hi)
{
    // The cloud belongs to no document yet; the tests pass it to AddObject.
    auto* cloud = new CObjPtCloud;
    cloud->AddPoint(CORVAPt::At(lo.data()));
    cloud->AddPoint(CORVAPt::At(hi.data()));
    // The points were added one by one, so the box is computed explicitly before the cloud joins a
    // scene whose extent is measured.
    cloud->ComputeBoundingBox();
    return cloud;
}

// CORVAConstruct is created without a document and works on the current one, so the ToolDocument
// member has to exist before a test constructs anything. The helpers watch two things: the object
// list and the latest undo step.
class ConstructTest : public ::testing::Test {
protected:
    CORVAObject* Add(CORVAObject* object, const std::string& name, int visible = 1)
    {
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetVisible(visible);
        return object;
    }
    // A step the user made before: a sphere under "Construct Sphere".
    int MakePreviousStep()
    {
        // The sphere comes from the construction class itself, so it leaves a real undo step. The
        // id is returned because the step is later compared by id.
        CORVAConstruct construct;
        const float c[3] = {50.0f, 50.0f, 50.0f};
        return construct.AddSphere(c, 1.0f)->GetId();
    }
    // Shows that the latest undo step is still the sphere's: same label and the same single
    // created id. A construction that opened a step before finding nothing to create would fail
    // here.
    void ExpectPreviousStep(int sphereId)
    {
        std::string label;
        EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Construct Sphere");
        // Fatal, because the first id is read next.
        ASSERT_EQ(td.doc.m_Undo.GetCreatedIds().size(), 1u);
        EXPECT_EQ(td.doc.m_Undo.GetCreatedIds()[0], sphereId);
    }
    // Walks the linked list of the document, so the result has document order and new objects
    // stand at the end.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* p = td.doc.m_Objects.GetFirst(); p; p = p->GetNext())
            out.push_back(p);
        return out;
    }
    // The object created most recently, because constructions append to the list; null for an
    // empty document.
    CORVAObject* Last() const
    {
        std::vector<CORVAObject*> all = Objects();
        return all.empty() ? nullptr : all.back();
    }

    ToolDocument td;
};

// ---- plane sized to the scene ------------------------------------------------------------

struct PlaneCase {
    const char* name;
    Vec point, normal;
    // Lower and upper corner of the visible boxes; an empty list stands for an empty scene.
    std::vector<std::pair<Vec, Vec>> visibleBoxes;
    // The projections of the extreme corners: the rectangle covers them and
    // each of its sides touches one. Area 0: not checked (a slanted main
    // direction).
    std::vector<Vec> covered;
    // Expected product of the two side lengths, independent of which side the plane takes as its
    // first direction.
    float area;
};

// Local coordinates of p in the rectangle's frame: along c0 -> c1 and c1 -> c2.
void RectangleCoords(const CObjPlane& plane, const Vec& p, float& u, float& v, float& w)
{
    // Results are measured from the centre of the rectangle: u and v along its sides, w along its
    // normal, so w = 0 means that p lies in the plane. In a 10 by 1 rectangle a corner gives |u| =
    // 5 and |v| = 0.5.
    float c[4][3];
    plane.GetCorners(c[0], c[1], c[2], c[3]);
    float centre[3], n[3];
    plane.GetCenter(centre[0], centre[1], centre[2]);
    plane.GetNormal(n[0], n[1], n[2]);
    float d1[3], d2[3];
    for (int k = 0; k < 3; ++k) {
        d1[k] = c[1][k] - c[0][k];
        d2[k] = c[2][k] - c[1][k];
    }
    // Used as divisors below, so both sides must be longer than zero.
    const float l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    const float l2 = std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
    u = v = w = 0.0f;
    for (int k = 0; k < 3; ++k) {
        u += (p[k] - centre[k]) * d1[k] / l1;
        v += (p[k] - centre[k]) * d2[k] / l2;
        w += (p[k] - centre[k]) * n[k];
    }
}

TEST_F(ConstructTest, PlaneBoundsTheProjectionsOfTheVisibleScene)
{
    // The second case projects a 2 x 4 x 6 box along x, which leaves 4 x 6 = 24. In the third the
    // boxes together span 0..10 in x and 0..1 in y, so the area is 10 and their z ranges do not
    // matter. An empty scene gets a rectangle over -10..10.
    const std::vector<PlaneCase> cases = {
        {"empty scene, plane z = 0", {0, 0, 0}, {0, 0, 1}, {}, {{-10, -10, 0}, {10, 10, 0}, {10, -10, 0}}, 0.0f},
        {"normal along x over one box",
         {5, 0, 0},
         {1, 0, 0},
         {{{0, 0, 0}, {2, 4, 6}}},
         {{5, 0, 0}, {5, 4, 0}, {5, 0, 6}, {5, 4, 6}},
         24.0f},
        {"two boxes, plane z = 3",
         {0, 0, 3},
         {0, 0, 1},
         {{{0, 0, 0}, {1, 1, 1}}, {{9, 0, -5}, {10, 1, 2}}},
         {{0, 0, 3}, {10, 1, 3}, {0, 1, 3}, {10, 0, 3}},
         10.0f},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A document per case keeps the boxes of one case out of the next. It is created after the
        // fixture's and becomes the current one, so the construction lands here and not in `td`.
        ToolDocument doc;
        for (const auto& [lo, hi] : c.visibleBoxes) {
            CORVAObject* o = BoxCloud(lo, hi);
            doc.doc.AddObject(nullptr, o, 0);
        }
        // A hidden object far away does not widen the plane.
        CORVAObject* hidden = BoxCloud({100, 100, 100}, {200, 200, 200});
        doc.doc.AddObject(nullptr, hidden, 0);
        hidden->SetVisible(0);
        // Counted after the scene is built, so the difference at the end is the refresh made by
        // the construction.
        const int updatesBefore = doc.views.updates;

        CORVAConstruct construct;
        CObjPlane* plane = construct.ConstructPlane(c.point.data(), c.normal.data());
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->GetName(), "Plane");
        EXPECT_EQ(plane->GetStatus(), "Construced");
        EXPECT_EQ(plane->GetDisplayMode(), 13);
        std::string label;
        EXPECT_EQ(doc.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Construct Plane");
        EXPECT_EQ(doc.doc.m_Undo.GetCreatedIds(), std::vector<int>{plane->GetId()});
        float n[3];
        plane->GetNormal(n[0], n[1], n[2]);
        // The absolute value accepts a normal pointing to either side of the plane.
        EXPECT_NEAR(std::fabs(n[0] * c.normal[0] + n[1] * c.normal[1] + n[2] * c.normal[2]), 1.0f, 1e-4f);
        const float a = plane->GetDir1Length(), b = plane->GetDir2Length();
        if (c.area > 0.0f) {
            EXPECT_NEAR(a * b, c.area, 1e-3f * c.area);
        }
        // The limits in the loop show that the rectangle is large enough; the maxima gathered here
        // show that it is not too large, since some point must reach half of each side length.
        float maxU = 0.0f, maxV = 0.0f;
        for (const Vec& p : c.covered) {
            float u, v, w;
            RectangleCoords(*plane, p, u, v, w);
            EXPECT_LE(std::fabs(u), a / 2 + 1e-3f);
            EXPECT_LE(std::fabs(v), b / 2 + 1e-3f);
            // The expected points lie in the requested plane, so zero distance also proves that
            // the rectangle was put at the right height, such as z = 3 in the third case.
            EXPECT_NEAR(w, 0.0f, 1e-3f);
            maxU = std::max(maxU, std::fabs(u));
            maxV = std::max(maxV, std::fabs(v));
        }
        EXPECT_NEAR(maxU, a / 2, 1e-3f);
        EXPECT_NEAR(maxV, b / 2, 1e-3f);
        // One refresh of the views per construction.
        EXPECT_EQ(doc.views.updates, updatesBefore + 1);
    }
}

TEST_F(ConstructTest, PlaneWithoutMainDirectionCreatesNothingAndKeepsThePreviousStep)
{
    // This step must survive the failed construction. Adding the cloud below through AddObject
    // alone does not replace it.
    const int sphere = MakePreviousStep();
    // Far out, the padding of a point-sized box is lost to rounding: all its
    // corners, and so their projections, are one point.
    Add(BoxCloud({1e8f, 2e8f, 3e8f}, {1e8f, 2e8f, 3e8f}), "dot");
    // The sphere at (50, 50, 50) would give the scene an extent, so it is hidden and the dot
    // remains alone. Near 1e8 neighbouring floats are 8 apart, which is why a small padding
    // vanishes there.
    td.doc.GetObjects().FindById(sphere)->SetVisible(0);
    const size_t before = Objects().size();
    // A construction that fails must not refresh the views either.
    const int updates = td.views.updates;
    const float p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    CORVAConstruct construct;
    EXPECT_EQ(construct.ConstructPlane(p, n), nullptr);
    EXPECT_EQ(Objects().size(), before);
    EXPECT_EQ(td.views.updates, updates);
    ExpectPreviousStep(sphere);
}

TEST_F(ConstructTest, InstalledPlaneConstructorBuildsThePlane)
{
    orvena::modelling::InstallPlaneConstructor();
    // The setter hands back the previous constructor, so passing null both fetches the installed
    // one and empties the hook for later tests.
    CEditOneIntersectDlg::PlaneConstructor installed = CEditOneIntersectDlg::SetPlaneConstructor(nullptr);
    ASSERT_TRUE(installed);
    const float p[3] = {0, 0, 0}, n[3] = {0, 1, 0};
    // The scene is empty, so the plane gets the default size; kind and name are enough to show
    // that the hook reaches the plane construction.
    installed(p, n);
    CEditOneIntersectDlg::SetPlaneConstructor(nullptr);
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->GetKind(), kindPlane);
    EXPECT_EQ(Last()->GetName(), "Plane");
}

// ---- modal constructions -------------------------------------------------------------------

TEST_F(ConstructTest, DialogConstructionsWithTheirDefaults)
{
    CORVAConstruct construct;
    // Dialogs are announced before the call that shows them. The handler plays the user: it sees
    // the filled fields, and its return value stands for OK (true) or Cancel (false).
    td.services.ui.ExpectDialog(CConstructBoxDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Construct Box");
        EXPECT_EQ(m.GetFloat(CConstructBoxDlg::IDC_LENGTH_A), 1.0);
        EXPECT_EQ(m.GetFloat(CConstructBoxDlg::IDC_LENGTH_B), 2.0);
        EXPECT_EQ(m.GetFloat(CConstructBoxDlg::IDC_LENGTH_C), 3.0);
        return true;
    });
    construct.ConstructBox();
    auto* box = dynamic_cast<CObjBox*>(Last());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetName(), "Constructed box");
    EXPECT_EQ(box->GetStatus(), "Constructed");
    // Exact comparison works because 1, 2 and 3 have exact float values.
    EXPECT_EQ(box->m_fLengths[0], 1.0f);
    EXPECT_EQ(box->m_fLengths[1], 2.0f);
    EXPECT_EQ(box->m_fLengths[2], 3.0f);
    EXPECT_EQ(box->m_fAngles[0], 0.0f);
    EXPECT_EQ(box->m_fBoxCenter[0], 0.0f);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Construct Box");

    // The handler changes nothing, so what the cone holds afterwards are the defaults of the
    // dialog.
    td.services.ui.ExpectDialog(CConstructConeDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    construct.ConstructCone();
    auto* cone = dynamic_cast<CObjCone*>(Last());
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->GetName(), "Constructed cone");
    EXPECT_EQ(cone->GetBaseRadius(), 1.0f);
    EXPECT_EQ(cone->GetTopRadius(), 3.0f);
    float t[3], b[3];
    cone->GetTopCenter(t[0], t[1], t[2]);
    cone->GetBaseCenter(b[0], b[1], b[2]);
    // By default the cone stands on the origin and is 10 high, and it widens upwards from radius 1
    // to 3.
    EXPECT_EQ(Vec({t[0], t[1], t[2]}), Vec({0, 0, 10}));
    EXPECT_EQ(Vec({b[0], b[1], b[2]}), Vec({0, 0, 0}));

    td.services.ui.ExpectDialog(CConstructSphereDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    construct.ConstructSphere();
    auto* sphere = dynamic_cast<CObjSphere*>(Last());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetName(), "Constructed sphere");
    EXPECT_EQ(sphere->GetRadius(), 1.0f);

    td.services.ui.ExpectDialog(CConstructQuadricDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    construct.ConstructQuadric();
    auto* quadric = dynamic_cast<CObjQuadric*>(Last());
    ASSERT_NE(quadric, nullptr);
    EXPECT_EQ(quadric->GetName(), "Constructed quadric surface");
    EXPECT_EQ(quadric->GetDisplayMode(), 6);
    // These values are exact in float, 0.5 included, so they are compared without tolerance.
    const float coefficients[5] = {2, 3, 2, 1, 0.5f};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(quadric->m_fCoefficients[k], coefficients[k]);
    EXPECT_EQ(Vec({quadric->m_fAxis[0], quadric->m_fAxis[1], quadric->m_fAxis[2]}), Vec({0, 0, 1}));
    EXPECT_EQ(quadric->m_fSize[0], 1.0f);
    EXPECT_EQ(quadric->m_fSize[1], 1.0f);
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Construct Quadric Surface");
    // True when the four announced dialogs have been shown, so no construction skipped its dialog.
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(ConstructTest, TypedValuesReachTheObjectAndAnglesTurnToRadians)
{
    // Three fields are typed and the others keep their defaults. The two angles are entered in
    // degrees.
    td.services.ui.ExpectDialog(CConstructBoxDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetFloat(CConstructBoxDlg::IDC_ANGLE_X, 90.0);
        m.SetFloat(CConstructBoxDlg::IDC_ANGLE_Z, 180.0);
        m.SetFloat(CConstructBoxDlg::IDC_CENTER_Y, 4.0);
        return true;
    });
    CORVAConstruct construct;
    construct.ConstructBox();
    auto* box = dynamic_cast<CObjBox*>(Last());
    ASSERT_NE(box, nullptr);
    // The comparison is exact, so the expected value is formed in float as degrees * pi / 180;
    // another order of the operations could differ in the last bit.
    EXPECT_EQ(box->m_fAngles[0], 90.0f * 3.1415927f / 180.0f);
    EXPECT_EQ(box->m_fAngles[2], 3.1415927f);
    EXPECT_EQ(box->m_fBoxCenter[1], 4.0f);
}

TEST_F(ConstructTest, CancelledDialogsCreateNothingAndKeepThePreviousStep)
{
    const int sphere = MakePreviousStep();
    const size_t before = Objects().size();
    // Announced in the order in which the constructions run below.
    for (int id : {CConstructBoxDlg::IDD, CConstructConeDlg::IDD, CConstructSphereDlg::IDD, CConstructQuadricDlg::IDD})
        td.services.ui.ExpectDialog(id, [](orvena::platform::DialogModel&) { return false; });
    CORVAConstruct construct;
    construct.ConstructBox();
    construct.ConstructCone();
    construct.ConstructSphere();
    construct.ConstructQuadric();
    EXPECT_TRUE(td.services.ui.Done());
    // Neither an object nor an undo step may come from a cancelled dialog, so both are checked.
    EXPECT_EQ(Objects().size(), before);
    ExpectPreviousStep(sphere);
}

TEST_F(ConstructTest, TestSurfaceTakesItsBoxFromFirstAndLastControlPoint)
{
    CORVAConstruct construct;
    construct.ConstructTestSurface();
    auto* surface = dynamic_cast<CObjBSplineSurface*>(Last());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetName(), "Test B-Spline surface");
    EXPECT_EQ(surface->GetStatus(), "Constructed");
    // A second surface filled in the same way serves as the source of the expected values; it
    // stays outside the document.
    CObjBSplineSurface reference(0);
    reference.FillTestSurface();
    // Index of the last control point: the values of a matrix lie one after the other, rows *
    // columns of them.
    const int last = reference.GetControlX()->rows * reference.GetControlX()->columns - 1;
    float b[6];
    surface->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const CMathMatrix* m[3] = {reference.GetControlX(), reference.GetControlY(), reference.GetControlZ()};
    for (int k = 0; k < 3; ++k) {
        const float first = static_cast<float>(m[k]->data[0]), other = static_cast<float>(m[k]->data[last]);
        // The box holds a minimum and a maximum per axis. It is built from two control points, so
        // the smaller value goes first whichever point has it, and points in between may lie
        // outside.
        EXPECT_EQ(b[2 * k], std::min(first, other));
        EXPECT_EQ(b[2 * k + 1], std::max(first, other));
    }
}

TEST_F(ConstructTest, ListConstructions)
{
    auto* c1 = new CObjCircle;
    c1->SetCenter(1, 2, 3);
    auto* c2 = new CObjCircle;
    c2->SetCenter(4, 5, 6);
    Add(c1, "circle one");
    Add(c2, "circle two");
    CORVAObject* mesh = Add(new CObjTriMesh, "Jaw");
    CORVAConstruct construct;
    // The meshes give no point but still count as list entries: the last one names the cloud
    // "Jaw". The two circles become points 0 and 1.
    construct.ConstructCircleCenterCloud({c1, mesh, c2, mesh});
    auto* cloud = dynamic_cast<CObjPtCloud*>(Last());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "Jaw");
    EXPECT_EQ(cloud->GetStatus(), "Circle Center Cloud");
    ASSERT_EQ(cloud->GetNumPoints(), 2);
    EXPECT_EQ(cloud->m_vPoints[1].x, 4.0f);
    // The construction reads its sources and leaves them in the document.
    EXPECT_NE(td.doc.m_Objects.FindById(mesh->GetId()), nullptr);
    // An empty list has no last object to name the cloud: nothing is made.
    const size_t count = Objects().size();
    construct.ConstructCircleCenterCloud({});
    EXPECT_EQ(Objects().size(), count);
    std::string cloudLabel;
    td.doc.m_Undo.GetLabel(cloudLabel);
    // The label of the first call is still there, so the empty list did not open a new undo step.
    EXPECT_EQ(cloudLabel, "Circle Center Cloud");

    // The axis runs from base to top whichever radius is larger.
    auto* cone = new CObjCone(0);
    // The base is the wider end and lies higher, at z = 5 against 1 for the top. An axis sorted by
    // radius or by height could come out reversed; the expected line runs from 5 down to 1.
    cone->SetBaseCenter(0, 0, 5);
    cone->SetBaseRadius(4);
    cone->SetTopCenter(0, 0, 1);
    cone->SetTopRadius(1);
    auto* cylinder = new CObjCylinder(0);
    cylinder->SetBaseCenter(1, 1, 1);
    cylinder->SetTopCenter(1, 1, 9);
    Add(cone, "cone");
    Add(cylinder, "cylinder");
    const size_t before = Objects().size();
    // The mesh between the two is skipped, so three entries give two lines.
    construct.ConstructCylinderAxis({cone, mesh, cylinder});
    std::vector<CORVAObject*> all = Objects();
    ASSERT_EQ(all.size(), before + 2);
    // The lines are appended in the order of the list, the cone's first, and each takes the name
    // of its source.
    auto* coneAxis = dynamic_cast<CObjLine*>(all[before]);
    auto* cylinderAxis = dynamic_cast<CObjLine*>(all[before + 1]);
    ASSERT_NE(coneAxis, nullptr);
    ASSERT_NE(cylinderAxis, nullptr);
    EXPECT_EQ(coneAxis->GetName(), "cone");
    EXPECT_EQ(coneAxis->GetStatus(), "Axis");
    float s[3], e[3];
    coneAxis->GetStartPoint(s[0], s[1], s[2]);
    coneAxis->GetEndPoint(e[0], e[1], e[2]);
    EXPECT_EQ(s[2], 5.0f);
    EXPECT_EQ(e[2], 1.0f);
    EXPECT_EQ(cylinderAxis->GetName(), "cylinder");
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    // Both lines belong to one call, and its label covers them together.
    EXPECT_EQ(label, "Cylinder Axis");
}

// ---- point and sphere-centre collection ---------------------------------------------------

TEST_F(ConstructTest, PickPointsCollectsACloudNamedAfterTheLastObject)
{
    CORVAObject* a = Add(new CObjTriMesh, "first");
    CORVAObject* b = Add(new CObjTriMesh, "second");
    auto* tool = new CConstructPickPtsDlg;
    // Set before Create, so the tool starts with both meshes as its pickable objects.
    tool->SetObjectList({a, b});
    ASSERT_TRUE(tool->Create(CConstructPickPtsDlg::IDD));
    std::string hint;
    td.app.GetStatusText(hint, 1);
    EXPECT_EQ(hint, CConstructPickPtsDlg::HintText);
    const float p1[3] = {1, 2, 3}, p2[3] = {4, 5, 6};
    // The meshes have no geometry, so the recorded coordinates can come only from the hit point
    // passed in.
    tool->OnObjectPicked(a, -1, 0, p1, 0);
    tool->OnObjectPicked(b, -1, 0, p2, 0);
    EXPECT_EQ(tool->GetPicked().GetNumPoints(), 2);
    // Points and banner are read before OnOK, because that closes the tool. The banner describes
    // the latest pick with six decimals.
    EXPECT_EQ(tool->GetBanner(), "Object name: second,  X: 4.000000  Y: 5.000000  Z: 6.000000");
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    auto* cloud = dynamic_cast<CObjPtCloud*>(Last());
    ASSERT_NE(cloud, nullptr);
    // The name comes from the object picked last, not from the first one.
    EXPECT_EQ(cloud->GetName(), "second");
    EXPECT_EQ(cloud->GetStatus(), "Partial");
    EXPECT_EQ(cloud->GetColor(), 0x000000FFu);
    EXPECT_EQ(cloud->GetPointSize(), 3.0f);
    // The points are drawn with their index numbers.
    EXPECT_TRUE(cloud->m_cDrawFlags & CObjPtCloud::drawIndexNumbers);
    ASSERT_EQ(cloud->GetNumPoints(), 2);
    EXPECT_EQ(cloud->m_vPoints[0].x, 1.0f);
    EXPECT_EQ(cloud->m_vPoints[1].z, 6.0f);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Partial Cloud");
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.FindById(cloud->GetId()), nullptr);
}

TEST_F(ConstructTest, FinishWithoutPointsCreatesNothing)
{
    const int sphere = MakePreviousStep();
    const size_t before = Objects().size();
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        // The sphere centre tool derives from the point tool, so one pointer type and one dialog
        // id serve both.
        CConstructPickPtsDlg* tool = kind == 0 ? new CConstructPickPtsDlg : new CConstructSphereCenterCldDlg;
        tool->Create(CConstructPickPtsDlg::IDD);
        tool->OnOK();
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_EQ(Objects().size(), before);
        // Finishing empty must leave no step either; otherwise the user's next undo would do
        // nothing visible instead of removing the sphere.
        ExpectPreviousStep(sphere);
    }
}

TEST_F(ConstructTest, SphereCentresIgnoreOtherObjects)
{
    CORVAObject* mesh = Add(new CObjTriMesh, "mesh");
    auto* s1 = new CObjSphere(0);
    s1->SetCenter(1, 1, 1);
    auto* s2 = new CObjSphere(0);
    s2->SetCenter(7, 8, 9);
    Add(s1, "ball one");
    Add(s2, "ball two");
    auto* tool = new CConstructSphereCenterCldDlg;
    tool->SetObjectList({mesh, s1, s2});
    tool->Create(CConstructPickPtsDlg::IDD);
    // The hit point differs from both centres, so finding (1, 1, 1) and (7, 8, 9) later proves
    // that the centre of the sphere was taken and not the clicked position.
    const float hit[3] = {0.5f, 0.5f, 0.5f};
    tool->OnObjectPicked(s1, -1, -1, hit, 0);
    tool->OnObjectPicked(s2, -1, -1, hit, 0);
    // A mesh has no centre to collect. This pick adds no point and leaves banner and name at "ball
    // two", although it comes last.
    tool->OnObjectPicked(mesh, -1, 3, hit, 0);
    EXPECT_EQ(tool->GetPicked().GetNumPoints(), 2);
    EXPECT_EQ(tool->GetBanner(), "Object name: ball two,  X: 7.000000  Y: 8.000000  Z: 9.000000");
    tool->OnOK();
    auto* cloud = dynamic_cast<CObjPtCloud*>(Last());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "ball two");
    EXPECT_EQ(cloud->GetStatus(), "Sphere Centers");
    ASSERT_EQ(cloud->GetNumPoints(), 2);
    EXPECT_EQ(cloud->m_vPoints[0].x, 1.0f);
    EXPECT_EQ(cloud->m_vPoints[1].y, 8.0f);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Sphere Center Cloud");
}

TEST_F(ConstructTest, OverlaysDrawThePickedPointsAndTheCentreMarkerInRed)
{
    // Drawing and reading pixels need a current GL context, so the test stops here if none can be
    // made.
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CORVAObject* mesh = Add(new CObjTriMesh, "mesh");
    const float hit[3] = {5.0f, 5.0f, 0.0f};
    // True for pure red alone; a blended or shaded pixel does not count.
    const auto red = [&](int x, int y) {
        const std::array<uint8_t, 4> p = gl.ReadPixel(x, y);
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    // Pixel (48, 48) shows world (5, 5) of the square [-10, 10]².
    auto* pick = new CConstructPickPtsDlg;
    pick->Create(CConstructPickPtsDlg::IDD);
    // 64 pixels cover 20 units, 3.2 pixels per unit, so the coordinate 5 lands at (5 + 10) * 3.2 =
    // 48.
    gl.SetupOrtho(-10, 10, -10, 10);
    pick->Draw();
    // Without this check before the pick, a pixel that was red already would make the later one
    // pass.
    EXPECT_FALSE(red(48, 48));
    pick->OnObjectPicked(mesh, -1, 0, hit, 0);
    gl.SetupOrtho(-10, 10, -10, 10);
    pick->Draw();
    EXPECT_TRUE(red(48, 48));
    // Cancelled before the plane dialog opens, so the red point of this tool cannot be mistaken
    // for the marker.
    pick->OnCancel();

    // Has to be added before the dialog is created, because the dialog takes its list of pickable
    // objects at opening.
    Add(BoxCloud({0, 0, 0}, {1, 1, 1}), "cloud");
    auto* plane = new CConstructPlaneDlg;
    plane->Create(CConstructPlaneDlg::IDD);
    gl.SetupOrtho(-10, 10, -10, 10);
    plane->Draw();
    EXPECT_FALSE(red(48, 48));
    // Arms the centre pick that the next call delivers.
    plane->OnPick();
    plane->OnObjectPicked(Last(), -1, -1, hit, 0);
    gl.SetupOrtho(-10, 10, -10, 10);
    plane->Draw();
    EXPECT_TRUE(red(48, 48));
    plane->OnCancel();
}

// ---- the plane dialog --------------------------------------------------------------------

class PlaneDialogTest : public ConstructTest {
protected:
    using Dlg = CConstructPlaneDlg;
    // The new dialog becomes the current tool of the views, where Current() finds it again. The
    // tests close it through OnOK or OnCancel and do not delete it.
    Dlg* Open()
    {
        auto* dlg = new Dlg;
        EXPECT_TRUE(dlg->Create(Dlg::IDD));
        return dlg;
    }
    Dlg* Current() const { return dynamic_cast<Dlg*>(td.views.Current()); }
    // Closes a dialog left open by a test that ended early or never closed it itself, while the
    // document still exists.
    void TearDown() override
    {
        if (Dlg* dlg = Current())
            dlg->OnCancel();
    }
    static std::string Text(Dlg* dlg, int id) { return dlg->GetWindow()->GetItemText(id); }
    // Reads the normal back from the displayed text, so it has four decimals at most. std::stof
    // throws on text that is no number, so this is for fields with valid content.
    static Vec Normal(Dlg* dlg)
    {
        return {std::stof(Text(dlg, Dlg::IDC_NORMAL_X)), std::stof(Text(dlg, Dlg::IDC_NORMAL_Y)),
                std::stof(Text(dlg, Dlg::IDC_NORMAL_Z))};
    }
};

TEST_F(PlaneDialogTest, ButtonsFollowTheListsTakenAtOpening)
{
    struct Row {
        const char* name;
        bool cloud, line, hiddenMesh;
        // Whether a centre can be picked and whether a normal source can be selected. A cloud
        // serves the first and a line the second, as the rows show.
        bool pick, select;
    };
    const Row rows[] = {
        {"empty document", false, false, false, false, false},
        {"a hidden mesh only", false, false, true, false, false},
        {"a cloud", true, false, false, true, false},
        {"a line", false, true, false, false, true},
        {"both", true, true, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One document per row, so the dialog sees exactly the objects the row asks for.
        ToolDocument doc;
        if (r.cloud)
            doc.doc.AddObject(nullptr, BoxCloud({0, 0, 0}, {1, 1, 1}), 0);
        if (r.line)
            doc.doc.AddObject(nullptr, new CObjLine(0), 0);
        if (r.hiddenMesh) {
            auto* mesh = new CObjTriMesh;
            doc.doc.AddObject(nullptr, mesh, 0);
            mesh->SetVisible(0);
        }
        auto* dlg = new Dlg;
        // The lists are taken here, so the objects of the row must already be in the document.
        dlg->Create(Dlg::IDD);
        CToolWindow* w = dlg->GetWindow();
        EXPECT_EQ(w->IsControlEnabled(Dlg::IDC_PICK), r.pick);
        EXPECT_EQ(w->IsControlEnabled(Dlg::IDC_SELECT), r.select);
        EXPECT_EQ(w->GetItemText(Dlg::IDC_SELECT), "Select >>");
        EXPECT_EQ(w->GetItemText(Dlg::IDC_CENTER_X), "0.0000");
        EXPECT_EQ(w->GetItemText(Dlg::IDC_NORMAL_X), "1.0000");
        EXPECT_EQ(w->GetCheck(Dlg::IDC_RADIO_X), 1);
        // The dialog starts with the x axis as normal, and the fields are locked while an axis is
        // chosen.
        EXPECT_FALSE(w->IsControlEnabled(Dlg::IDC_NORMAL_X));
        EXPECT_FALSE(w->IsControlEnabled(Dlg::IDC_OBJECT_LIST));
        // Objects added later are not offered.
        doc.doc.AddObject(nullptr, new CObjLine(0), 0);
        // Called directly, so it also runs in the rows where the button is disabled; the list then
        // stays empty.
        dlg->OnSelect();
        // One entry and not two where the row has a line: the line added after opening is missing.
        EXPECT_EQ(w->GetItemCount(Dlg::IDC_OBJECT_LIST), r.line ? 1 : 0);
        dlg->OnCancel();
        EXPECT_EQ(doc.views.Current(), nullptr);
    }
}

TEST_F(PlaneDialogTest, CylinderAxisIsShownUnnormalisedAndOkNormalisesIt)
{
    // Added first, so GetFirst returns it for the centre pick below. It also gives the plane a
    // visible scene to cover.
    Add(BoxCloud({0, 0, 0}, {10, 10, 10}), "cloud");
    auto* cylinder = new CObjCylinder(0);
    // The axis from (0, 0, 0) to (0, 3, 4) has length 5. The fields show 3 and 4, and the finished
    // plane has 3/5 = 0.6 and 4/5 = 0.8.
    cylinder->SetBaseCenter(0, 0, 0);
    cylinder->SetTopCenter(0, 3, 4);
    Add(cylinder, "cyl");
    Dlg* dlg = Open();
    dlg->OnSelect();
    EXPECT_TRUE(dlg->IsExpanded());
    EXPECT_EQ(dlg->GetPickState(), Dlg::PickNormalSource);
    CToolWindow* w = dlg->GetWindow();
    EXPECT_EQ(w->GetItemText(Dlg::IDC_SELECT), "<< Select");
    // Opening the list moves the choice from the x axis to "other", since the normal is now to
    // come from an object.
    EXPECT_EQ(w->GetCheck(Dlg::IDC_RADIO_OTHER), 1);
    EXPECT_EQ(w->GetCheck(Dlg::IDC_RADIO_X), 0);
    ASSERT_EQ(w->GetItemCount(Dlg::IDC_OBJECT_LIST), 1);
    EXPECT_EQ(w->GetItemString(Dlg::IDC_OBJECT_LIST, 0), cylinder->GetDisplayName());
    // While a normal source is wanted, the cloud is not pickable.
    EXPECT_EQ(dlg->GetObjectList(), std::vector<CORVAObject*>{cylinder});
    w->SetCurrentItem(Dlg::IDC_OBJECT_LIST, 0);
    dlg->OnCommand(Dlg::IDC_OBJECT_LIST, NotifySelChange);
    EXPECT_EQ(Text(dlg, Dlg::IDC_NORMAL_Y), "3.0000");
    EXPECT_EQ(Text(dlg, Dlg::IDC_NORMAL_Z), "4.0000");
    EXPECT_EQ(td.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(cylinder->GetId())});

    // Centre picked on the cloud.
    dlg->OnCommand(Dlg::IDC_PICK, NotifyClicked);
    // Picking a centre and choosing a normal source exclude each other, so the list collapses.
    EXPECT_FALSE(dlg->IsExpanded());
    EXPECT_EQ(dlg->GetPickState(), Dlg::PickCentre);
    const float hit[3] = {1.25f, 2.5f, -3.0f};
    dlg->OnObjectPicked(td.doc.m_Objects.GetFirst(), 0, -1, hit, 0);
    // A centre pick is good for one click, then the dialog stops listening to the view.
    EXPECT_EQ(dlg->GetPickState(), Dlg::PickNothing);
    EXPECT_TRUE(dlg->IsMarkerShown());
    EXPECT_EQ(Text(dlg, Dlg::IDC_CENTER_X), "1.2500");
    EXPECT_EQ(Text(dlg, Dlg::IDC_CENTER_Z), "-3.0000");

    dlg->OnOK();
    EXPECT_EQ(Current(), nullptr);
    auto* plane = dynamic_cast<CObjPlane*>(Last());
    ASSERT_NE(plane, nullptr);
    float n[3];
    plane->GetNormal(n[0], n[1], n[2]);
    // Either sign is accepted, since the plane may face both ways.
    EXPECT_NEAR(std::fabs(n[1]), 0.6f, 1e-4f);
    EXPECT_NEAR(std::fabs(n[2]), 0.8f, 1e-4f);
    // Closing also removes the highlight that the list selection put on the cylinder.
    EXPECT_TRUE(td.views.selected.empty());
}

TEST_F(PlaneDialogTest, AxisAfterListSelectionAndPickingARow)
{
    auto* line = new CObjLine(0);
    // The line is 2 long on purpose: its direction is shown as (0, 0, 1) and so is normalised at
    // once, unlike the cylinder axis in the test before.
    line->SetStartPoint(0, 0, 0);
    line->SetEndPoint(0, 0, 2);
    auto* plane = new CObjPlane(0);
    plane->SetNormal(0, 1, 0);
    Add(line, "line");
    Add(plane, "plane");
    Dlg* dlg = Open();
    dlg->OnCommand(Dlg::IDC_SELECT, NotifyClicked);
    // Picking the plane in the view selects its row.
    const float hit[3] = {0, 0, 0};
    dlg->OnObjectPicked(plane, -1, -1, hit, 0);
    // The plane was added after the line, so it stands in row 1.
    EXPECT_EQ(dlg->GetWindow()->GetCurrentItem(Dlg::IDC_OBJECT_LIST), 1);
    EXPECT_EQ(Normal(dlg), Vec({0, 1, 0}));
    // Unlike the centre pick this state stays armed, which lets the next pick change the source
    // without pressing the button again.
    EXPECT_EQ(dlg->GetPickState(), Dlg::PickNormalSource);
    dlg->OnObjectPicked(line, -1, -1, hit, 0);
    EXPECT_EQ(Normal(dlg), Vec({0, 0, 1}));
    // An axis overwrites the normal and disables the fields; the list stays.
    dlg->OnCommand(Dlg::IDC_RADIO_Y, NotifyClicked);
    EXPECT_EQ(Normal(dlg), Vec({0, 1, 0}));
    EXPECT_FALSE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_NORMAL_Y));
    EXPECT_TRUE(dlg->IsExpanded());
    dlg->OnCommand(Dlg::IDC_RADIO_OTHER, NotifyClicked);
    EXPECT_TRUE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_NORMAL_Y));
    // "Other" unlocks the fields but keeps the numbers of the last axis as the starting point for
    // typing.
    EXPECT_EQ(Normal(dlg), Vec({0, 1, 0}));
    // "<< Select" collapses again.
    dlg->OnSelect();
    EXPECT_FALSE(dlg->IsExpanded());
    // Collapsing also ends picking, so later clicks no longer change the normal.
    EXPECT_EQ(dlg->GetPickState(), Dlg::PickNothing);
}

TEST_F(PlaneDialogTest, RefusedFieldsKeepTheDialogOpenAndCreateNothing)
{
    struct Row {
        const char* name;
        int id;
        const char* text;
        const char* message;
    };
    // The normal starts as (1, 0, 0), so a typed 0.0 in x alone makes it the zero vector. An empty
    // field counts as not numeric and is not read as 0.
    const Row rows[] = {
        {"zero normal", Dlg::IDC_NORMAL_X, "0.0", Dlg::IllegalNormalMessage},
        {"letters in the centre", Dlg::IDC_CENTER_Y, "abc", orvena::platform::NotNumericMessage},
        {"empty normal field", Dlg::IDC_NORMAL_Z, "", orvena::platform::NotNumericMessage},
    };
    const int sphere = MakePreviousStep();
    const size_t before = Objects().size();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dlg* dlg = Open();
        // Set on the control itself, which works for the locked normal fields too; OK checks the
        // text it finds there.
        dlg->GetWindow()->SetItemText(r.id, r.text);
        td.services.ui.ExpectMessage(r.message);
        dlg->OnOK();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(Current(), dlg);
        // The refused text stays in its field, so the user can correct it.
        EXPECT_EQ(Text(dlg, r.id), r.text);
        EXPECT_EQ(Objects().size(), before);
        ExpectPreviousStep(sphere);
        // Closed before the next row, which thus starts from a new dialog with its default values.
        dlg->OnCancel();
    }
}

}   // namespace

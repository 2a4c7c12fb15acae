// The solid-geometry commands in the running program, as a technician meets
// them from the dispatcher: two overlapping boxes united and subtracted
// (the second box given as the second selection, "Keep old data" answered
// in its own dialog), a polyline offset in its plane, and Edit/Undo bringing
// the inputs back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"

namespace {

// Returns the first mesh in the document's object list whose status text equals the given one, or
// null if there is none. The cast passes over objects of other kinds, such as point clouds. The
// tests rely on the null result to show that an undo took the mesh away.
CObjTriMesh* Find(CORVADoc* doc, const std::string& status)
{
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (auto* m = dynamic_cast<CObjTriMesh*>(o); m && o->GetStatus() == status)
            return m;
    return nullptr;
}

// Adds up a · (b × c) / 6 for each triangle, the signed volume of the tetrahedron it forms with
// the origin. Parts outside the body cancel out only if the mesh is closed and wound consistently;
// outward winding gives a positive sum. An empty mesh gives 0.
double Volume(const CObjTriMesh& mesh)
{
    double v = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        // The products are formed in double, so that float rounding does not build up over the
        // sum.
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(t.i0)], &b = mesh.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        v += (a.x * (double(b.y) * c.z - double(b.z) * c.y) - a.y * (double(b.x) * c.z - double(b.z) * c.x) +
              a.z * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return v;
}

TEST(SolidCommands, BoxesAreUnitedAndSubtractedAndAPolylineOffsetWithUndo)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);
    auto* a = new CObjTriMesh(orvena::test::MakeBox(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f));
    // Shifted by a different amount on each axis, so that no face of B lies in the plane of a face
    // of A.
    auto* b = new CObjTriMesh(orvena::test::MakeBox(5.3f, 4.1f, 3.7f, 15.3f, 14.1f, 13.7f));
    a->SetName("Box A");
    b->SetName("Box B");
    doc->AddObject(nullptr, a, 1);
    doc->AddObject(nullptr, b, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    // Every dialog the commands open is answered with OK, as it stands.
    int dialogs = 0;
    // A modal dialog runs its own event loop inside the command, so the timer has to be running
    // before the first command is dispatched; it then fires in that loop and accepts the dialog.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start(20);
    // The dispatcher is handed only the document, so both selections, the slot and the command id
    // must be set there first.
    const auto runOnTwo = [doc](int id, CORVAObject* first, CORVAObject* second) {
        doc->m_Selection1 = {first};
        doc->m_Selection2 = {second};
        doc->m_nSelectionSlot = 2;
        doc->m_nCommandId = id;
        DispatchCommand(doc);
    };

    runOnTwo(33436, a, b);   // Unite Meshes
    EXPECT_EQ(dialogs, 1);
    CObjTriMesh* united = Find(doc, "Union");
    ASSERT_NE(united, nullptr);
    // B starts at 5.3, 4.1, 3.7 and A ends at 10 on each axis, leaving 4.7 × 5.9 × 6.3 = 174.699
    // in common: 1825.301 for the union, 825.301 for the difference.
    const double overlap = 4.7 * 5.9 * 6.3;
    EXPECT_NEAR(Volume(*united), 2000.0 - overlap, 0.05);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*united);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    orvena::test::Settle(80);
    orvena::test::ShootScreen("boxes-united", frame);

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    EXPECT_EQ(Find(doc, "Union"), nullptr);
    // Both inputs must be back, since the subtraction below uses them again.
    ASSERT_EQ(doc->GetObjects().GetCount(), 2);

    runOnTwo(33437, a, b);   // Subtract Meshes: A minus B
    CObjTriMesh* difference = Find(doc, "Diff");
    ASSERT_NE(difference, nullptr);
    EXPECT_NEAR(Volume(*difference), 1000.0 - overlap, 0.05);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("boxes-subtracted", frame);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    EXPECT_EQ(Find(doc, "Diff"), nullptr);

    // A circle of radius 5 offset outwards by 1 in its plane.
    auto* circle = new CObjPtCloud();
    // Points are 1.8 degrees apart; the last, at i = 199, stops one step short of the first
    // instead of repeating it.
    for (int i = 0; i < 200; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 200.0f;
        CORVAPt p;
        p.x = 30.0f + 5.0f * std::cos(t);
        p.y = 5.0f * std::sin(t);
        circle->AddPoint(p);
    }
    circle->SetName("Outline");
    doc->AddObject(nullptr, circle, 1);
    // Counted with the outline already added, so a rise can come only from the command.
    const int before = doc->GetObjects().GetCount();
    doc->m_Selection1 = {circle};
    doc->m_nSelectionSlot = 0;
    doc->m_nCommandId = 33448;   // Offset Polyline
    DispatchCommand(doc);
    EXPECT_GT(doc->GetObjects().GetCount(), before);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("polyline-offset", frame);
    answer.stop();
}

}   // namespace

// "Create Model" from jaw and stumps in the running program: bound at
// start-up, the jaw gathered by the document's second stage, the Qt form of
// template 416 answered as it stands, the roots and the opened jaw in the
// document, and Undo bringing the inputs back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"

namespace {

// Runs the model command once on a computed bump and checks the document after it and again after
// Undo. Jaw and line take their z from the same height function, so the closed line lies on the
// jaw's surface. The command blocks in a modal form, which a timer started beforehand accepts.
// Afterwards a root and a jaw stand in the list where the line and the old jaw stood, and Undo has
// to bring back those very two objects, not copies.
float Height(float x, float y) { return 4.0f * std::exp(-(x * x + y * y) / 6.0f); }

TEST(CreateModelCommands, CreateModelRunsThroughTheFormAndUndoBringsTheInputsBack)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::CreateModelFromJaw)) << "bound at start-up";
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::UnifyStumpLevels)) << "bound at start-up";
    CORVADoc* doc = running->app->GetDocument();

    auto* jaw = new CObjTriMesh(orvena::test::MakeGrid(40, 40));
    // A grid coordinate of 0 lands at -10 and one of 40 at +10. The height is taken last because
    // it needs the moved x and y.
    for (CORVAPt& p : jaw->m_vPoints) {
        p.x = -10.0f + 0.5f * p.x;
        p.y = -10.0f + 0.5f * p.y;
        p.z = Height(p.x, p.y);
    }
    // The points were written directly, so the box and the normals have to be computed anew from
    // them.
    jaw->ComputeBoundingBox();
    jaw->UpdateNormals(false);
    jaw->SetName("Jaw");
    doc->AddObject(nullptr, jaw, 0);
    auto* line = new CObjPtCloud;
    // The points are 7.5 degrees apart and the last one is at 352.5, so the first point is not
    // repeated at the end.
    for (int k = 0; k < 48; ++k) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / 48.0f;
        CORVAPt p;
        p.x = 3.0f * std::cos(a);
        p.y = 3.0f * std::sin(a);
        p.z = Height(p.x, p.y);
        line->AddPoint(p);
    }
    line->ComputeBoundingBox();
    line->SetName("PL");
    doc->AddObject(nullptr, line, 0);

    int dialogs = 0;
    QTimer answer;
    // DispatchCommand does not return while the form is open, but the form's own event loop still
    // serves this timer. The counter shows that a form did appear, and that it was only one.
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start(20);
    doc->m_Selection1 = {line};
    doc->m_nSelectionSlot = 1;
    doc->m_nCommandId = orvena::document::cmd::CreateModelFromJaw;
    DispatchCommand(doc);
    answer.stop();
    EXPECT_EQ(dialogs, 1);

    std::vector<CORVAObject*> objects;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    // Still two objects: the results take the places of the inputs instead of being added to them.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->GetName(), "PL");
    EXPECT_EQ(objects[0]->GetStatus(), "Modelroot");
    EXPECT_EQ(objects[1]->GetName(), "Jaw");
    EXPECT_EQ(objects[1]->GetStatus(), "Modeljaw");
    auto* root = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(root, nullptr);
    float x0, x1, y0, y1, z0, z1;
    root->GetBoundingBox(x0, x1, y0, y1, z0, z1);
    // The line is no longer in the list here but its points are still read. On its circle of
    // radius 3 the height is 4 * exp(-1.5), about 0.893, so the root's lower end is expected near
    // -9.107.
    float lowest = 1e9f;
    for (const CORVAPt& p : line->m_vPoints)
        lowest = std::min(lowest, p.z);
    // The default root length of 10 mm below the line's lowest point.
    EXPECT_FLOAT_EQ(z0, lowest - 10.0f);

    CMainFrame* frame = running->app->GetMainFrame();
    orvena::test::Settle(50);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    objects.clear();
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    ASSERT_EQ(objects.size(), 2u);
    // Compared by address, and without regard to their order in the list.
    EXPECT_NE(std::find(objects.begin(), objects.end(), jaw), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), line), objects.end());
}

}   // namespace

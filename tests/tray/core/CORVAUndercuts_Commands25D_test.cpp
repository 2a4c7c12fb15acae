/*
 * Runs the 2.5D remesh and smooth commands on a document holding one mesh and one point cloud, and
 * checks what each leaves there. The fixture makes its document the current one, so a command that
 * is handed only object pointers still works on it. Dialog answers are queued before the command
 * runs, and the outcome is read back from the end of the object list and from the undo step label.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "tray/core/CCAM25DReMeshingDlg.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

class Undercuts25DCommandsTest : public ::testing::Test {
protected:
    template <class Object>
    Object* Add(Object object, const std::string& name)
    {
        // The object is moved to the heap because the document keeps the pointer after this call;
        // the fixture itself never deletes it.
        auto* p = new Object(std::move(object));
        p->SetName(name);
        doc.AddObject(nullptr, p, 0);
        return p;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it takes its address; members are destroyed in reverse order, so
    // the override ends before the document goes.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

// One point is enough: the cloud only stands for an object that is not a mesh.
CObjPtCloud SmallCloud()
{
    CObjPtCloud cloud;
    const float p[3] = {0.0f, 0.0f, 0.0f};
    cloud.AddPoint(CORVAPt::At(p));
    return cloud;
}

TEST_F(Undercuts25DCommandsTest, RemeshReplacesEachMeshByItsHullAlongTheView)
{
    CObjTriMesh plate = orvena::test::MakeGrid(4, 4);
    CObjTriMesh* mesh = Add(std::move(plate), "Plate");
    CObjPtCloud* cloud = Add(SmallCloud(), "Points");
    // Must be queued before the command, since the callback plays the user while the dialog is
    // open: it checks the defaults, then returns true to accept.
    services.ui.ExpectDialog(CCAM25DReMeshingDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remesh 2.5D");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCAM25DReMeshingDlg::IDC_GRID_RESOLUTION)), 0.05f);
        EXPECT_FALSE(m.GetBool(CCAM25DReMeshingDlg::IDC_COMPLETE_REGION));
        m.SetFloat(CCAM25DReMeshingDlg::IDC_GRID_RESOLUTION, 0.5);
        return true;
    });
    CORVAUndercuts().OnRemesh25D({mesh, cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);   // the plate replaced, the cloud left alone
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Remeshed");
    EXPECT_EQ(result->GetDisplayMode(), 6);
    EXPECT_GT(result->GetNumTriangles(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remesh 2.5D");

    // Cancel changes nothing.
    services.ui.ExpectDialog(CCAM25DReMeshingDlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    CORVAUndercuts().OnRemesh25D({result});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetLast(), result);
}

TEST_F(Undercuts25DCommandsTest, SmoothReplacesEachMeshAndSkipsOtherObjects)
{
    CObjTriMesh* cube = Add(orvena::test::MakeCube(1.0f), "Cube");
    // A mode other than the 6 that remeshing sets, so the later check shows that smoothing carries
    // over the mode of its source.
    cube->SetDisplayMode(3);
    CObjPtCloud* cloud = Add(SmallCloud(), "Points");
    CORVAUndercuts().OnSmooth25D({cube, cloud});
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Cube");
    EXPECT_EQ(result->GetStatus(), "Smoothed");
    EXPECT_EQ(result->GetDisplayMode(), 3);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Smooth 2.5D");
    // At its own mean edge the cube's walls move toward its axis.
    EXPECT_LT(result->m_vPoints[1].x, 1.0f);
}

}   // namespace

// Scaling about the centroid, unpolygonizing, noise and match data: the
// operations on each kind and the commands with scripted dialogs and a
// fixed clock (one second, one sequence of offsets).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditTransformDlgs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::MakeCube;
namespace dlg = orvena::platform::dlg;

// Checks scaling, unpolygonizing, noise and match data twice: first by calling CORVAEditFunc's
// operations on clouds and meshes directly, then through the commands, with a document, scripted
// dialogs and undo. The command tests queue the expected dialogs and messages first, run the
// command, and then read the document's list, where results stand behind the objects that were
// left in it. Random offsets are made repeatable by the test clock or by an explicit seed. ListOf
// gives the document's objects in list order, which the index checks rely on.
std::vector<CORVAObject*> ListOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        objects.push_back(p);
    return objects;
}

// A 4 x 4 grid in z = 1, spacing 1, with normals, colours and tags.
std::unique_ptr<CObjPtCloud> Grid()
{
    // Tags run row by row from 1 to 16, so point 15 is (3, 3, 1) with tag 16. None is 0, the value
    // a reset tag has.
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float position[3] = {static_cast<float>(i), static_cast<float>(j), 1.0f};
            const float normal[3] = {0, 0, 1};
            CORVAPt p = CORVAPt::At(position, 4 * j + i + 1, normal);
            p.colour = 0x00AA0000u;
            cloud->AddPoint(p);
        }
    // Set by hand so that the scaling test can show that the flag, unlike the normals, is not
    // carried over.
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// ---- operations ------------------------------------------------------------------------

TEST(EditScale, EveryKindScalesAboutItsCentroid)
{
    CORVAEditFunc edit;
    const std::unique_ptr<CObjPtCloud> grid = Grid();   // centroid (1.5, 1.5, 1)
    CObjPtCloud same, stretched;
    edit.ScaleCloud(*grid, same, 1, 1, 1);
    edit.ScaleCloud(*grid, stretched, 2, 1, 0);
    ASSERT_EQ(same.GetNumPoints(), 16);
    for (int i = 0; i < 16; ++i) {
        // Exact comparison is possible because the centroid 24 / 16 = 1.5 and all the steps of 1.5
        // + 1 (x - 1.5) have exact float values.
        EXPECT_EQ(same.m_vPoints[i].x, grid->m_vPoints[i].x);
        EXPECT_EQ(same.m_vPoints[i].nz, 1.0f);                         // normals stay
        EXPECT_EQ(same.m_vPoints[i].colour, CORVAPt::DefaultColour);   // colours and tags do not
        EXPECT_EQ(same.m_vPoints[i].tag, 0);
    }
    // The normals are copied but the flag is not, so code that goes by the flag will not use them.
    EXPECT_EQ(same.m_bHasNormals, 0);
    EXPECT_EQ(stretched.m_vPoints[0].x, -1.5f);   // 1.5 + 2 (0 - 1.5)
    // 1.5 + 2 (3 - 1.5)
    EXPECT_EQ(stretched.m_vPoints[15].x, 4.5f);
    EXPECT_EQ(stretched.m_vPoints[15].z, 1.0f);   // factor 0 collapses onto the centroid's plane

    CObjTriMesh cube = MakeCube(2.0f), mirrored;
    // A factor of -1 reflects z about the centroid: the top corners become the bottom ones and the
    // height stays the same. A negative factor is thus valid input.
    edit.ScaleMesh(cube, mirrored, 1, 1, -1);
    ASSERT_EQ(mirrored.GetNumTriangles(), cube.GetNumTriangles());
    for (int t = 0; t < cube.GetNumTriangles(); ++t)
        EXPECT_EQ(mirrored.m_vTriangles[t].nz, cube.m_vTriangles[t].nz);   // stored face normals unchanged
    float xmin, xmax, ymin, ymax, zmin, zmax, bxmin, bxmax, bymin, bymax, bzmin, bzmax;
    mirrored.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    cube.GetBoundingBox(bxmin, bxmax, bymin, bymax, bzmin, bzmax);
    EXPECT_FLOAT_EQ(zmax - zmin, bzmax - bzmin);

    CObjPointCloud indexed(0, 1), indexedScaled(0, 1);
    indexed.AddNewPoint(0, 0, 0);
    indexed.AddNewPoint(2, 4, 6);
    edit.ScaleIndexedCloud(indexed, indexedScaled, 3, 3, 3);
    float x, y, z;
    indexedScaled.GetPoint(1)->GetCoords(x, y, z);
    EXPECT_EQ(x, 4.0f);   // 1 + 3 (2 - 1)
    // The centroid is (1, 2, 3), so z becomes 3 + 3 (6 - 3).
    EXPECT_EQ(z, 12.0f);

    CObjTriangCloud triangles(0, true), triangleScaled(0, true);
    // The conversion keeps the order of the corners, which lets point 6 be compared with the
    // mesh's point 6 below.
    edit.ConvertTriMeshToTriangCloud(cube, triangles);
    edit.ScaleTriangCloud(triangles, triangleScaled, 0.5f, 0.5f, 0.5f);
    ASSERT_EQ(triangleScaled.GetNumTriangles(), 12);
    // The centroid cancels out of a difference of two points, so the halving can be checked
    // without knowing it.
    EXPECT_FLOAT_EQ(triangleScaled.GetPoint(6)->x - triangleScaled.GetPoint(0)->x,
                    0.5f * (triangles.GetPoint(6)->x - triangles.GetPoint(0)->x));
    EXPECT_EQ(triangles.GetPoint(6)->x, cube.m_vPoints[6].x);   // the source is not moved

    // An empty cloud has no centroid, so the result must come out empty instead of going through a
    // division by 0 points.
    CObjPtCloud empty, fromEmpty;
    edit.ScaleCloud(empty, fromEmpty, 2, 2, 2);
    EXPECT_EQ(fromEmpty.GetNumPoints(), 0);
}

TEST(EditNoise, OffsetsStayWithinTheDistanceOnTheChosenAxesAndRepeatWithinASecond)
{
    // The offsets depend on the second the clock shows. With the test clock standing still, the
    // first two runs below cannot fall into different seconds.
    orvena::platform::testing::TestServices services;
    CORVAEditFunc edit;
    const std::unique_ptr<CObjPtCloud> grid = Grid();

    CObjPtCloud none;
    // With all axes off the distance of 5 has no effect. What is left is a plain copy that, unlike
    // scaling, keeps colours and tags.
    edit.AddNoiseToCloud(*grid, none, 5.0f, 0, 0, 0);
    ASSERT_EQ(none.GetNumPoints(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(none.m_vPoints[i].x, grid->m_vPoints[i].x);
        EXPECT_EQ(none.m_vPoints[i].colour, 0x00AA0000u);
        EXPECT_EQ(none.m_vPoints[i].tag, grid->m_vPoints[i].tag);
    }

    CObjPtCloud first, second, later;
    edit.AddNoiseToCloud(*grid, first, 0.5f, 1, 1, 0);
    edit.AddNoiseToCloud(*grid, second, 0.5f, 1, 1, 0);
    // One second later the generator starts from another value, so the same call gives other
    // offsets.
    services.clock.now += 1;
    edit.AddNoiseToCloud(*grid, later, 0.5f, 1, 1, 0);
    // Gathered over all points, since a single offset may happen to be 0 or the same in both runs.
    bool moved = false, differs = false;
    for (int i = 0; i < 16; ++i) {
        const CORVAPt &p = grid->m_vPoints[i], &q = first.m_vPoints[i];
        // The limit holds for each axis by itself; with X and Y on, a point can move up to 0.5
        // times the root of 2, about 0.71.
        EXPECT_LE(std::fabs(q.x - p.x), 0.5f);
        EXPECT_LE(std::fabs(q.y - p.y), 0.5f);
        EXPECT_EQ(q.z, p.z);   // Z off
        moved = moved || q.x != p.x;
        EXPECT_EQ(second.m_vPoints[i].x, q.x);   // the same second: the same offsets
        differs = differs || later.m_vPoints[i].x != q.x;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(differs);

    CObjTriMesh cube = MakeCube(), noisy;
    // A tag other than 0 is needed to see the reset: noise on a mesh drops tags and colours, while
    // noise on a cloud keeps them.
    cube.m_vPoints[0].tag = 9;
    edit.AddNoiseToMesh(cube, noisy, 0.1f, 0, 0, 1);
    ASSERT_EQ(noisy.GetNumTriangles(), 12);
    EXPECT_EQ(noisy.m_vPoints[0].tag, 0);
    EXPECT_EQ(noisy.m_vPoints[0].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(noisy.m_vPoints[3].x, cube.m_vPoints[3].x);
    EXPECT_LE(std::fabs(noisy.m_vPoints[3].z - cube.m_vPoints[3].z), 0.1f);
    // The result comes with its edges built, ready for operations that need the adjacency.
    EXPECT_NE(noisy.m_pMeshEdges, nullptr);
}

TEST(EditMatchData, ZeroValuesCopyInPlaceAndAnAngleTurnsRigidlyAboutTheCentroid)
{
    CORVAEditFunc edit;
    const std::unique_ptr<CObjPtCloud> grid = Grid();
    CObjPtCloud copy;
    // Without a shift and an angle the points stay in place. The small tolerance leaves room for
    // rounding on the way.
    edit.MakeMatchDataCloud(*grid, copy, 0.0f, 0.0f);
    ASSERT_EQ(copy.GetNumPoints(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(copy.m_vPoints[i].x, grid->m_vPoints[i].x, 1e-5f);
        EXPECT_NEAR(copy.m_vPoints[i].z, grid->m_vPoints[i].z, 1e-5f);
        EXPECT_EQ(copy.m_vPoints[i].nz, 0.0f);   // the copies carry no normals
    }

    // Angle 10: at most 10 degrees either way about an axis through the centroid.
    CORVAPt centroid;
    centroid.x = 1.5f;
    centroid.y = 1.5f;
    centroid.z = 1.0f;
    bool turned = false;
    // Any one seed may give an angle near 0, so whether the copies turn at all is judged over 20
    // seeds, while the limits must hold for each one.
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        // The generator is shared, so it is seeded right before each call; a draw in between would
        // change the angle.
        CORVARandom::SeedGenerator(seed);
        CObjPtCloud turnedCopy;
        edit.MakeMatchDataCloud(*grid, turnedCopy, 0.0f, 10.0f);
        for (int i = 0; i < 16; ++i) {
            const CORVAPt& p = grid->m_vPoints[i];
            const CORVAPt& q = turnedCopy.m_vPoints[i];
            EXPECT_NEAR(Distance(q, centroid), Distance(p, centroid), 1e-4f);
            // A point at distance r from the axis moves by 2 r sin(angle / 2), and r is at most
            // its distance from the centroid. For a corner of the grid that distance is 2.12, so
            // 10 degrees move it by at most 0.37.
            EXPECT_LE(Distance(p, q), 2.0f * Distance(p, centroid) * std::sin(5.0f * 3.1415927f / 180.0f) + 1e-4f);
            turned = turned || Distance(p, q) > 1e-3f;
        }
        // Equal distances from the centroid would also allow each point to turn by its own angle.
        // The unchanged diagonal, about 4.24, shows that the corners turned together.
        EXPECT_NEAR(Distance(turnedCopy.m_vPoints[0], turnedCopy.m_vPoints[15]),
                    Distance(grid->m_vPoints[0], grid->m_vPoints[15]), 1e-4f);
    }
    EXPECT_TRUE(turned);

    CObjTriMesh open, fromOpen;   // no triangles: an empty result
    // One loose point makes sure that the 0 below comes from the missing triangles and not from an
    // empty list of points.
    open.m_vPoints.push_back(CORVAPt());
    edit.MakeMatchDataMesh(open, fromOpen, 1.0f, 10.0f);
    EXPECT_EQ(fromOpen.GetNumPoints(), 0);
}

// ---- commands --------------------------------------------------------------------------

class TransformCommandTest : public ::testing::Test {
protected:
    // Hands the object over to the document and returns a plain pointer for later checks. The
    // caller must not delete it; the tests also use it after a command has taken the object out,
    // to look up its id for undo.
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        T* raw = object.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc, so the override ends before the document it points at is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(TransformCommandTest, CancelInAnyDialogChangesNothing)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Mesh");
    // The order has to match that of the four commands below, as each one takes the next scripted
    // dialog.
    const std::vector<int> templates = {CEditShrinkStretchDlg::IDD, dlg::KeepOldDataTemplate, dlg::AddNoiseTemplate,
                                        dlg::DoubleParamTemplate};
    for (int id : templates)
        services.ui.ExpectDialog(id, [](DialogModel&) { return false; });
    CORVAEditFunc().OnScale({mesh});
    CORVAEditFunc().OnUnpolygonize({mesh});
    CORVAEditFunc().OnAddNoise({mesh});
    CORVAEditFunc().OnGenerateMatchData({mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(ListOf(doc), std::vector<CORVAObject*>{mesh});
    std::string label;
    // There is no label to return, so not even an empty undo step was begun.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
}

TEST_F(TransformCommandTest, ScaleTakesEveryCloudAndMeshKindAndReportsOthers)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube(2.0f)), "Die");
    auto triangles = std::make_unique<CObjTriangCloud>(0, true);
    // The conversion reads the mesh before any command runs, so both sources describe the same
    // cube, 2 wide.
    CORVAEditFunc().ConvertTriMeshToTriangCloud(*mesh, *triangles);
    CObjTriangCloud* old = Add(std::move(triangles), "Old mesh");
    auto* cylinder = Add(std::make_unique<CObjCylinder>(0), "Cyl");
    services.ui.ExpectDialog(CEditShrinkStretchDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Scale");
        // The factors start at 1, so setting only the first one stretches x from 2 to 4 and leaves
        // y at 2, as the boxes show below.
        EXPECT_EQ(m.GetFloat(CEditShrinkStretchDlg::FactorEdit[1]), 1.0);
        m.SetFloat(CEditShrinkStretchDlg::FactorEdit[0], 2.0);
        return true;
    });
    // Has to be announced before the command runs. The cylinder cannot be scaled: it is reported
    // and stays in the document.
    services.ui.ExpectMessage("Error in Scale Object Cyl");
    CORVAEditFunc().OnScale({mesh, old, cylinder});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> objects = ListOf(doc);
    // The cylinder stays and now comes first, followed by the two results in the order of their
    // sources.
    ASSERT_EQ(objects.size(), 3u);
    auto* scaledMesh = dynamic_cast<CObjTriMesh*>(objects[1]);
    auto* scaledOld = dynamic_cast<CObjTriangCloud*>(objects[2]);
    ASSERT_NE(scaledMesh, nullptr);
    ASSERT_NE(scaledOld, nullptr);
    EXPECT_EQ(scaledMesh->GetStatus(), "Scaled");
    float xmin, xmax, ymin, ymax, zmin, zmax;
    scaledMesh->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_FLOAT_EQ(xmax - xmin, 4.0f);
    EXPECT_FLOAT_EQ(ymax - ymin, 2.0f);
    scaledOld->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_FLOAT_EQ(xmax - xmin, 4.0f);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Scale");
}

TEST_F(TransformCommandTest, UnpolygonizeReplacesMeshesByCloudsAndUndoBringsThemBack)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Die");
    // Gives the source a mode of its own, so that the check further down can tell that the result
    // did not take it over.
    mesh->SetDisplayMode(6);
    auto triangles = std::make_unique<CObjTriangCloud>(0, true);
    CORVAEditFunc().ConvertTriMeshToTriangCloud(*mesh, *triangles);
    CObjTriangCloud* cloud = Add(std::move(triangles), "Old mesh");
    auto* cylinder = Add(std::make_unique<CObjCylinder>(0), "Cyl");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Unpolygonize");
        EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    services.ui.ExpectMessage("Error in Unpolygonize Object Cyl");
    CORVAEditFunc().OnUnpolygonize({mesh, cloud, cylinder});
    EXPECT_TRUE(services.ui.Done());

    const std::vector<CORVAObject*> objects = ListOf(doc);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], cylinder);
    auto* fromMesh = dynamic_cast<CObjPtCloud*>(objects[1]);
    auto* fromCloud = dynamic_cast<CObjPtCloud*>(objects[2]);
    ASSERT_NE(fromMesh, nullptr);
    ASSERT_NE(fromCloud, nullptr);
    EXPECT_EQ(fromMesh->GetName(), "Die");
    EXPECT_EQ(fromMesh->GetStatus(), "Unpolygonized");
    // The two kinds differ here: the cloud made from a mesh has normals, the one made from a
    // triangle cloud has none.
    EXPECT_EQ(fromMesh->m_bHasNormals, 1);
    EXPECT_EQ(fromCloud->m_bHasNormals, 0);
    // Each corner of the cube appears once, not once per triangle, which would give 12 x 3 = 36
    // points.
    EXPECT_EQ(fromCloud->GetNumPoints(), 8);
    EXPECT_NE(fromMesh->GetDisplayMode(), 6);   // the display mode is not copied
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Unpolygonize");

    // Both replacements belong to one step, so a single Undo brings both sources back and takes
    // both results out.
    doc.m_Undo.Undo();
    EXPECT_NE(doc.m_Objects.FindById(mesh->GetId()), nullptr);
    EXPECT_NE(doc.m_Objects.FindById(cloud->GetId()), nullptr);
    // Had the two results stayed beside the restored sources, the count would be 5.
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
}

TEST_F(TransformCommandTest, AddNoiseKeepsTheSourcesWhenToldAndPassesOverOtherKinds)
{
    CObjPtCloud* grid = Add(Grid(), "Grid");
    auto* cylinder = Add(std::make_unique<CObjCylinder>(0), "Cyl");
    services.ui.ExpectDialog(dlg::AddNoiseTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.GetFloat(dlg::AddNoiseDistance), 1.0);
        EXPECT_TRUE(m.GetBool(dlg::AddNoiseX));
        EXPECT_TRUE(m.GetBool(dlg::AddNoiseY));
        EXPECT_FALSE(m.GetBool(dlg::AddNoiseZ));
        // The sources stay in the document, so the list holds the grid, the cylinder and then the
        // result.
        m.SetBool(dlg::AddNoiseKeepOldData, true);
        m.SetBool(dlg::AddNoiseZ, true);
        m.SetFloat(dlg::AddNoiseDistance, 0.25);
        return true;
    });
    CORVAEditFunc().OnAddNoise({grid, cylinder});
    EXPECT_TRUE(services.ui.Done());
    // Unlike scaling and unpolygonizing, noise skips a kind it cannot handle without a message.
    EXPECT_TRUE(services.ui.Messages().empty());
    const std::vector<CORVAObject*> objects = ListOf(doc);
    ASSERT_EQ(objects.size(), 3u);
    auto* noisy = dynamic_cast<CObjPtCloud*>(objects[2]);
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(noisy->GetStatus(), "Noisy");
    // One moved point is enough; it shows that ticking Z in the dialog reached the operation, as Z
    // is off by default.
    bool movedZ = false;
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(std::fabs(noisy->m_vPoints[i].z - 1.0f), 0.25f);
        movedZ = movedZ || noisy->m_vPoints[i].z != 1.0f;
    }
    EXPECT_TRUE(movedZ);
    // The source lies flat in z = 1, so a box copied from it would have equal limits in z.
    float xmin, xmax, ymin, ymax, zmin, zmax;
    noisy->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NE(zmin, zmax);   // the box follows the noisy points
}

TEST_F(TransformCommandTest, MatchDataGivesOneResultPerHandledObjectAndReportsTheOthers)
{
    CORVAApp* app = CORVAApp::GetCurrent();
    ASSERT_NE(app, nullptr);
    // The application object outlives this test, so the setting is saved here and put back after
    // the command.
    const int saved = app->m_Settings.m_nKOD;
    // With this setting at 1 the dialog is expected to open with its keep box ticked, and the test
    // leaves it so.
    app->m_Settings.m_nKOD = 1;
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Mesh");
    auto* cylinder = Add(std::make_unique<CObjCylinder>(0), "Cyl");
    auto indexedCloud = std::make_unique<CObjPointCloud>(0, 1);
    indexedCloud->AddNewPoint(0, 0, 0);
    indexedCloud->AddNewPoint(1, 0, 0);
    indexedCloud->AddNewPoint(0, 1, 0);
    CObjPointCloud* indexed = Add(std::move(indexedCloud), "Indexed");
    services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Generate Match Data");
        EXPECT_EQ(m.Field(dlg::DoubleParamFirstValue).label, "Translation:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamFirstUnit), "* avgptdist");
        EXPECT_EQ(m.Field(dlg::DoubleParamSecondValue).label, "Rotation angle:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamSecondUnit), "degrees");
        EXPECT_EQ(m.GetFloat(dlg::DoubleParamFirstValue), 0.0);
        EXPECT_TRUE(m.GetBool(dlg::DoubleParamKeepOldData));
        // The shift is given in multiples of the average point distance. The angle is left alone,
        // so only the first value is changed here.
        m.SetFloat(dlg::DoubleParamFirstValue, 2.0);
        return true;
    });
    // The cylinder stands between two kinds that are handled, so the result for the indexed cloud
    // also shows that the run goes on after the error.
    services.ui.ExpectMessage("Error in Create Match Data Object Cyl");
    CORVAEditFunc().OnGenerateMatchData({mesh, cylinder, indexed});
    // Put back before the ASSERTs below, since a failing one leaves the test at once and the
    // changed setting would reach later tests.
    app->m_Settings.m_nKOD = saved;
    EXPECT_TRUE(services.ui.Done());

    const std::vector<CORVAObject*> objects = ListOf(doc);
    // Three kept sources and two copies; the cylinder gives none.
    ASSERT_EQ(objects.size(), 5u);
    auto* meshCopy = dynamic_cast<CObjTriMesh*>(objects[3]);
    auto* indexedCopy = dynamic_cast<CObjPointCloud*>(objects[4]);
    ASSERT_NE(meshCopy, nullptr);
    ASSERT_NE(indexedCopy, nullptr);
    EXPECT_EQ(meshCopy->GetStatus(), "Match Data");
    EXPECT_EQ(meshCopy->GetNumTriangles(), 12);
    // Moved by up to 2 edge lengths, but still a cube of the same size.
    const float edge = Distance(mesh->m_vPoints[0], mesh->m_vPoints[1]);
    // The copy's place is random, so the length of an edge is compared instead of coordinates.
    EXPECT_NEAR(Distance(meshCopy->m_vPoints[0], meshCopy->m_vPoints[1]), edge, 1e-4f);
    EXPECT_EQ(indexedCopy->GetNumPoints(), 3);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Create Match Data");

    // The sources were never taken out, so undo only removes the two copies.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
}

}   // namespace

// The edit commands that derive new clouds, on a document with scripted
// dialogs: which dialog each opens with what, what it adds and takes out,
// the texts of the results, one undo step, and Cancel changing nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CThinObjDlg.h"
#include "support/MeshShapes.h"
#include "support/TriangCloudTestSupport.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::MakeCube;

// An n x n grid of spacing 1 at height z, normals +z when asked for.
std::unique_ptr<CObjPtCloud> Grid(int n, float z, bool normals = false)
{
    // Points are added row by row, so point k has x = k % n and y = k / n. The thinning and random
    // sampling tests rely on this to recognise points by their index.
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            p.z = z;
            p.nz = normals ? 1.0f : 0.0f;
            cloud->AddPoint(p);
        }
    cloud->m_bHasNormals = normals ? 1 : 0;
    cloud->ComputeBoundingBox();
    return cloud;
}

// A 4 x 4 grid at z = +0.1 above one at z = -0.1: crosses z = 0.
std::unique_ptr<CObjPtCloud> CrossingCloud()
{
    // Gives 32 points, in 16 pairs that stand 0.2 apart across z = 0. The section at that plane is
    // expected to have 16 points.
    auto cloud = Grid(4, 0.1f);
    const auto below = Grid(4, -0.1f);
    for (const CORVAPt& p : below->m_vPoints)
        cloud->AddPoint(p);
    cloud->ComputeBoundingBox();
    return cloud;
}

std::unique_ptr<CObjPointCloud> IndexedOf(const CObjPtCloud& cloud)
{
    // Copies positions in the same order, so indices still match the grid; normals and tags are
    // not carried over.
    auto indexed = std::make_unique<CObjPointCloud>(0, 1);
    for (const CORVAPt& p : cloud.m_vPoints)
        indexed->AddNewPoint(p.x, p.y, p.z);
    indexed->ComputeBoundingBox();
    return indexed;
}

std::unique_ptr<CObjPlane> Plane(float z)
{
    // The normal points along +z, so the plane is the level z, with larger z on its positive side.
    auto plane = std::make_unique<CObjPlane>(0);
    plane->SetCenter(0.0f, 0.0f, z);
    plane->SetNormal(0.0f, 0.0f, 1.0f);
    return plane;
}

// Holds a document, scripted dialogs and the edit object the tests call. Sources go in through
// Add, Objects shows what a command left behind, and ExpectUndoRestores closes a test by taking
// the command back.
class SectionCommandTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        // Ownership leaves the unique_ptr here. The raw pointer is kept for comparisons after the
        // command, also while the object is out of the document and just the undo step refers to
        // it.
        T* raw = object.release();
        raw->SetName(name);
        doc.AddObject(nullptr, raw, 0);
        return raw;
    }

    // Returns the objects in list order. Results go to the end of the list, so with the sources
    // kept, the size before a command is the index of its first result.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    // Undo brings back exactly the objects before the command.
    void ExpectUndoRestores(std::vector<CORVAObject*> before)
    {
        doc.m_Undo.Undo();
        std::vector<CORVAObject*> after = Objects();
        // Both lists are sorted because it matters which objects are back, not where in the list.
        // The pointers are compared, so a copy in place of the original would fail. The argument
        // is taken by value so that sorting does not disturb the caller's list.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // No document is handed to edit, unlike in a test that sets m_pDoc; it reaches doc through the
    // override. It is declared after afx, so the override is already in force when it is built.
    CORVAEditFunc edit;
};

// ---- Cross Section --------------------------------------------------------------------

TEST_F(SectionCommandTest, CrossSectionAddsOneResultPerObjectAndPlaneInOrder)
{
    CObjPtCloud* cloud = Add(CrossingCloud(), "Cloud");
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    CObjPlane* low = Add(Plane(0.0f), "Low");
    CObjPlane* mid = Add(Plane(0.5f), "Mid");
    const std::vector<CORVAObject*> before = Objects();
    // With a cloud in the selection the command opens this dialog, proposing a factor of 1 and not
    // keeping the sources. The answer switches keeping on, so the results line up behind the four
    // objects added above.
    services.ui.ExpectDialog(CEditIsectDlg::IDD, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(m.GetFloat(CEditIsectDlg::IDC_NEIGHBORHOOD), 1.0);
        EXPECT_FALSE(m.GetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA));
        m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    edit.OnCrossSection({cloud, cube}, {low, mid});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Cross Section");

    // The cloud crosses the low plane only; the cube touches the low plane
    // with its bottom face (its vertices count as on the positive side) and
    // is cut round by the middle one.
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_GE(objects.size(), before.size() + 2);
    // Results come object by object and, within one, plane by plane. The cloud's section at the
    // low plane is therefore the first new object and the cube's curve at the middle plane the
    // last.
    auto* section = dynamic_cast<CObjPtCloud*>(objects[before.size()]);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetName(), "Cloud");
    EXPECT_EQ(section->GetStatus(), "Intersection");
    EXPECT_EQ(section->GetNumPoints(), 16);
    // The section of a cloud stays in the mosaic group of its source, while the curve cut from the
    // cube forms one of its own, with its id as index.
    EXPECT_EQ(section->GetMosaicIndex(), cloud->GetMosaicIndex());
    auto* curve = dynamic_cast<CObjPtCloud*>(objects.back());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetName(), "Cube");
    EXPECT_EQ(curve->GetStatus(), "Cross section 1");
    EXPECT_EQ(curve->GetDisplayMode(), 5);
    EXPECT_EQ(curve->GetMosaicIndex(), curve->GetId());
    for (const CORVAPt& p : curve->m_vPoints)
        EXPECT_FLOAT_EQ(p.z, 0.5f);
    ExpectUndoRestores(before);
}

TEST_F(SectionCommandTest, CrossSectionWithoutKeepTakesEverySourceOutEvenWhenNothingWasCut)
{
    CObjPtCloud* cloud = Add(CrossingCloud(), "Cloud");
    // Lies 50 above the plane and so yields no section. It is still a source, and with keeping off
    // it has to leave the document like the one that was cut.
    CObjPtCloud* far = Add(Grid(3, 50.0f), "Far");
    CObjPlane* plane = Add(Plane(0.0f), "Plane");
    const std::vector<CORVAObject*> before = Objects();
    services.ui.ExpectDialog(CEditIsectDlg::IDD, [](DialogModel&) { return true; });
    edit.OnCrossSection({cloud, far}, {plane});
    const std::vector<CORVAObject*> objects = Objects();
    // Two sources went and one section came, which leaves the plane and the result. The plane is a
    // tool of the command, not a source, and stays first in the list.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], plane);
    EXPECT_EQ(objects[1]->GetStatus(), "Intersection");
    ExpectUndoRestores(before);
}

TEST_F(SectionCommandTest, CrossSectionFactorZeroCutsNoCloudButMeshesAndTriangleClouds)
{
    CObjPtCloud* cloud = Add(CrossingCloud(), "Cloud");
    CObjPointCloud* indexed = Add(IndexedOf(*CrossingCloud()), "Indexed");
    auto soup = std::make_unique<CObjTriangCloud>(0, true);
    orvena::test::FillSoup(*soup, orvena::test::CubeFacets(1.0f));
    CObjTriangCloud* triangles = Add(std::move(soup), "Soup");
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    CObjPlane* plane = Add(Plane(0.5f), "Plane");
    CObjPlane* low = Add(Plane(0.0f), "Low");
    const size_t count = Objects().size();
    services.ui.ExpectDialog(CEditIsectDlg::IDD, [](DialogModel& m) {
        // A factor of 0 leaves the two point clouds no neighbourhood to collect points from, so
        // they yield nothing. The triangle kinds are cut exactly and do not depend on it.
        m.SetFloat(CEditIsectDlg::IDC_NEIGHBORHOOD, 0.0);
        m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    edit.OnCrossSection({cloud, indexed, triangles, cube}, {low, plane});
    const std::vector<CORVAObject*> objects = Objects();
    // Four objects times two planes could give eight results, but just two arrive: the soup and
    // the cube at z = 0.5. At z = 0 both merely touch the plane and add nothing.
    ASSERT_EQ(objects.size(), count + 2);
    auto* fromSoup = dynamic_cast<CObjPointCloud*>(objects[count]);
    ASSERT_NE(fromSoup, nullptr);
    EXPECT_EQ(fromSoup->GetName(), "Soup");
    // The plane z = 0.5 crosses the four upright faces of the cube, two facets each. Eight facets
    // with two end points each make 16, so the ends shared by neighbouring facets are not merged.
    EXPECT_EQ(fromSoup->GetNumPoints(), 16);
    EXPECT_EQ(objects[count + 1]->GetStatus(), "Cross section 1");
}

TEST_F(SectionCommandTest, CrossSectionOfMeshesAsksToKeepWithTheCheckOnAndCancelChangesNothing)
{
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    CObjPlane* plane = Add(Plane(0.5f), "Plane");
    const std::vector<CORVAObject*> before = Objects();
    // A selection of meshes alone needs no factor, so the smaller dialog opens, with the keep
    // check on, where the one for clouds has it off.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Cross Section");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        return false;
    });
    edit.OnCrossSection({cube}, {plane});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Objects(), before);
    // An empty label means that no step was begun: the command has to ask first and open its undo
    // step after that.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
}

TEST_F(SectionCommandTest, CrossSectionNumbersTheCurvesOfEachMeshAndPlaneFromOne)
{
    // A plane through the torus' axis cuts its tube twice; a second plane
    // misses it and adds nothing.
    CObjTriMesh* torus = Add(std::make_unique<CObjTriMesh>(orvena::test::MakeTorus(32, 12)), "Torus");
    auto through = std::make_unique<CObjPlane>(0);
    through->SetNormal(1.0f, 0.0f, 0.0f);
    CObjPlane* cut = Add(std::move(through), "Through");
    CObjPlane* miss = Add(Plane(5.0f), "Miss");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    // The same plane is passed twice, with a miss in between, to show that the numbering restarts
    // for each plane and that a plane without a cut leaves no gap.
    edit.OnCrossSection({torus}, {cut, miss, cut});
    const std::vector<CORVAObject*> objects = Objects();
    std::vector<std::string> statuses;
    std::set<int> mosaic;
    // The torus and the two planes take the first three places. They are still there because the
    // handler accepted the dialog with its keep check on.
    for (size_t i = 3; i < objects.size(); ++i) {
        statuses.push_back(objects[i]->GetStatus());
        mosaic.insert(objects[i]->GetMosaicIndex());
        EXPECT_EQ(objects[i]->GetName(), "Torus");
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Cross section 1", "Cross section 2", "Cross section 1", "Cross section 2"}));
    // A set drops duplicates, so a size of 4 means that no two curves share a mosaic index.
    EXPECT_EQ(mosaic.size(), 4u);
}

TEST_F(SectionCommandTest, SampleSizesBeyondAnyCountCopyEveryPointAndANonNumberDrawsNone)
{
    struct Case {
        double value;
        int points;
    };
    // Converting a floating value to an int that cannot hold it is undefined in C++, so the size
    // must be limited before the cast. 1e20 becomes the 25 points there are, -1e20 and NaN become
    // 0, and 24.9 is cut down to 24.
    for (const Case& c : {Case{1e20, 25}, Case{-1e20, 0}, Case{std::nan(""), 0}, Case{24.9, 24}}) {
        CORVADoc local;
        // A second override inside the fixture's own: until the end of the pass the current
        // document is local, which starts empty for each case.
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        CObjPointCloud* indexed = IndexedOf(*Grid(5, 0.0f)).release();
        local.AddObject(nullptr, indexed, 0);
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [&c](DialogModel& m) {
            m.SetFloat(dlg::SingleParamValue, c.value);
            return true;
        });
        CORVAEditFunc().OnRandomSampling({indexed});
        // The source has been replaced, so the first object is the result. It must exist even for
        // a sample of 0, where the command still adds an empty cloud.
        auto* result = dynamic_cast<CObjPointCloud*>(local.GetObjects().GetFirst());
        ASSERT_NE(result, nullptr) << c.value;
        ASSERT_EQ(result->GetNumPoints(), c.points) << c.value;
        // A sample as large as the cloud is a plain copy in the original order, so x runs 0 to 4
        // over and over, as i % 5.
        if (c.points == 25) {
            for (int i = 0; i < 25; ++i)
                EXPECT_EQ(result->GetPoint(i)->x, static_cast<float>(i % 5));
        }
    }
}

// ---- Cancel ---------------------------------------------------------------------------

TEST_F(SectionCommandTest, CancelInAnyDialogChangesNothingAndBeginsNoUndoStep)
{
    CObjPtCloud* cloud = Add(CrossingCloud(), "Cloud");
    CObjPtCloud* other = Add(Grid(3, 0.0f), "Other");
    CObjPointCloud* indexed = Add(IndexedOf(*Grid(3, 0.0f)), "Indexed");
    CObjPlane* plane = Add(Plane(0.0f), "Plane");
    // With a named step already on the stack, a command that begins one of its own too early would
    // show up as a changed label, even if it added no object.
    doc.BeginUndoStep("Earlier");
    const std::vector<CORVAObject*> before = Objects();
    struct Case {
        const char* command;
        int dialog;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"Cross Section", CEditIsectDlg::IDD, [&] { edit.OnCrossSection({cloud}, {plane}); }},
        {"Thin", CThinObjDlg::IDD, [&] { edit.OnThin({indexed}); }},
        {"Merge", dlg::KeepOldDataTemplate,
         [&] {
             edit.OnMergeClouds({cloud, other});
         }},
        {"Grid Sampling", dlg::SingleParamTemplate, [&] { edit.OnGridSampling({cloud}); }},
        {"Sampling", dlg::SingleParamTemplate, [&] { edit.OnSamplePolyline({cloud}); }},
        {"Random Sampling", dlg::SingleParamTemplate, [&] { edit.OnRandomSampling({cloud}); }},
    };
    // The cases share one document and one list from before, so a change left by one command would
    // also upset the comparisons of those after it.
    for (const Case& c : cases) {
        services.ui.ExpectDialog(c.dialog, [](DialogModel&) { return false; });
        c.run();
        EXPECT_TRUE(services.ui.Done()) << c.command;
        EXPECT_EQ(Objects(), before) << c.command;
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier") << c.command;
    }
}

// ---- Thin -----------------------------------------------------------------------------

TEST_F(SectionCommandTest, ThinKeepsEveryNthPointOfIndexedCloudsAndPassesOverOtherKinds)
{
    CObjPointCloud* indexed = Add(IndexedOf(*Grid(4, 0.0f)), "Indexed");
    indexed->SetDisplayMode(3);
    // A cloud of the other kind, selected along with the indexed one. Thinning must pass over it
    // without a message and leave it in the document.
    CObjPtCloud* record = Add(Grid(3, 0.0f), "Record");
    services.ui.ExpectDialog(CThinObjDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CThinObjDlg::IDC_THIN_FACTOR), 3);
        m.SetInt(CThinObjDlg::IDC_THIN_FACTOR, 5);
        return true;
    });
    edit.OnThin({indexed, record});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Thin");
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], record);
    auto* thinned = dynamic_cast<CObjPointCloud*>(objects[1]);
    ASSERT_NE(thinned, nullptr);
    EXPECT_EQ(thinned->GetStatus(), "Thinned");
    EXPECT_EQ(thinned->GetDisplayMode(), 3);
    // The factor was changed from the preset 3 to 5. Of 16 points those at 0, 5, 10 and 15 remain.
    // Index 5 in a grid of width 4 is column 1 of row 1, hence the position (1, 1) checked next.
    ASSERT_EQ(thinned->GetNumPoints(), 4);   // indices 0, 5, 10, 15
    EXPECT_EQ(thinned->GetPoint(1)->x, 1.0f);
    EXPECT_EQ(thinned->GetPoint(1)->y, 1.0f);
    ExpectUndoRestores({indexed, record});
}

// ---- Merge Clouds ---------------------------------------------------------------------

TEST_F(SectionCommandTest, MergeOfMixedKindsStopsBeforeAnyUndoStep)
{
    CObjPtCloud* cloud = Add(Grid(2, 0.0f), "Cloud");
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    // The kinds are compared before anything is asked, so a message is scripted here and no
    // dialog.
    services.ui.ExpectMessage("Incompatible types");
    edit.OnMergeClouds({cloud, cube});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
    EXPECT_EQ(Objects().size(), 2u);
}

TEST_F(SectionCommandTest, MergeJoinsCloudsOfOneKind)
{
    struct Case {
        bool indexed;
        bool keep;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        // Has to be built after scope, so that it works on local and not on the fixture's
        // document.
        CORVAEditFunc editLocal;
        std::vector<CORVAObject*> selection;
        if (c.indexed) {
            auto a = IndexedOf(*Grid(2, 0.0f));
            auto b = IndexedOf(*Grid(3, 4.0f));
            selection = {a.release(), b.release()};
        } else {
            // Here just the first cloud has normals. The merged cloud must then drop its normals
            // flag, since 9 of its 13 points would have none to show.
            selection = {Grid(2, 0.0f, true).release(), Grid(3, 4.0f, false).release()};
        }
        for (CORVAObject* o : selection)
            local.AddObject(nullptr, o, 0);
        selection[0]->SetName("First");
        // Name and display mode are set on the first selected object, from which the merged cloud
        // takes both.
        selection[0]->SetDisplayMode(2);
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [&c](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Merge Clouds");
            m.SetBool(dlg::KeepOldDataCheck, c.keep);
            return true;
        });
        editLocal.OnMergeClouds(selection);
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(local.m_Undo.GetStepLabel(), "Merge");
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        // Keeping leaves the two sources and the result, not keeping just the result. In both
        // cases the result is last, which is why back() finds it.
        ASSERT_EQ(objects.size(), c.keep ? 3u : 1u);
        CORVAObject* merged = objects.back();
        EXPECT_EQ(merged->GetName(), "First");
        EXPECT_EQ(merged->GetStatus(), "Merged");
        EXPECT_EQ(merged->GetDisplayMode(), 2);
        float box[6];
        // The checks read box[1] as the largest x and box[5] as the largest z. Both come from the
        // second grid, which reaches x = 2 and lies at z = 4, so the box has to cover the second
        // input and not just the first.
        merged->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Flat boxes are widened a little.
        EXPECT_NEAR(box[1], 2.0f, 0.02f);
        EXPECT_NEAR(box[5], 4.0f, 0.02f);
        if (c.indexed) {
            EXPECT_EQ(static_cast<CObjPointCloud*>(merged)->GetNumPoints(), 13);
        } else {
            auto* cloud = static_cast<CObjPtCloud*>(merged);
            EXPECT_EQ(cloud->GetNumPoints(), 13);
            EXPECT_EQ(cloud->m_bHasNormals, 0);   // one input lacks them
        }
        // Undo must work both ways: with keeping it just removes the merged cloud, without it the
        // two sources also come back.
        local.m_Undo.Undo();
        std::vector<CORVAObject*> after;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            after.push_back(o);
        std::sort(after.begin(), after.end());
        std::sort(selection.begin(), selection.end());
        EXPECT_EQ(after, selection);
    }
}

TEST_F(SectionCommandTest, MergeOfAnUnhandledKindReportsAndAddsNothing)
{
    // Two meshes are of one kind, so they pass the comparison of types and the dialog does open.
    // The failure comes later, in the merge itself, and the message names the first object.
    CObjTriMesh* a = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "A");
    CObjTriMesh* b = Add(std::make_unique<CObjTriMesh>(MakeCube(2.0f)), "B");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    services.ui.ExpectMessage("Error in Merge Object A");
    edit.OnMergeClouds({a, b});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    // The step had to be dropped again; an empty one left on the stack would give the user an undo
    // that does nothing.
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

// ---- Samplings ------------------------------------------------------------------------

TEST_F(SectionCommandTest, SamplingsProposeTheirDefaultsAndNameTheirResults)
{
    struct Case {
        const char* caption;
        const char* label;
        const char* unit;
        float proposed;
        float value;
        const char* undo;
        const char* status;
        int points;
    };
    // One selected polyline of 57 points; random sampling proposes its count.
    const std::vector<Case> cases = {
        {"Grid Sampling", "Gridbox size:", "* average Pointdistance", 3.0f, 2.0f, "Grid Sampling", "Grid Sampled", -1},
        {"Sample Polyline", "Number of points:", "           ", 57.0f, 10.0f, "Sampling", "Sampled", 10},
        {"Random Sampling", "Size of Sample:", "Points", 57.0f, 20.0f, "Random Sampling", "Random Sampled", 20},
    };
    for (const Case& c : cases) {
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        CORVAEditFunc editLocal;
        auto line = std::make_unique<CObjPtCloud>();
        for (int i = 0; i < 57; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            line->AddPoint(p);
        }
        line->ComputeBoundingBox();
        CObjPtCloud* polyline = line.release();
        local.AddObject(nullptr, polyline, 0);
        // Mode 5 is the one that cross-section curves carry as well.
        polyline->SetDisplayMode(5);
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [&c](DialogModel& m) {
            EXPECT_EQ(m.Title(), c.caption);
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, c.label);
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), c.unit);
            EXPECT_FLOAT_EQ(m.GetFloat(dlg::SingleParamValue), c.proposed);
            m.SetFloat(dlg::SingleParamValue, c.value);
            return true;
        });
        // Made a std::string so that == compares the text; on two const char pointers it would
        // compare addresses.
        const std::string caption = c.caption;
        if (caption == "Grid Sampling")
            editLocal.OnGridSampling({polyline});
        else if (caption == "Sample Polyline")
            editLocal.OnSamplePolyline({polyline});
        else
            editLocal.OnRandomSampling({polyline});
        EXPECT_TRUE(services.ui.Done()) << c.caption;
        EXPECT_EQ(local.m_Undo.GetStepLabel(), c.undo);
        CORVAObject* first = local.GetObjects().GetFirst();
        ASSERT_NE(first, nullptr);
        // With keeping left off, the result is the sole object. The ASSERT before this one is
        // needed, because first is dereferenced here.
        ASSERT_EQ(first->GetNext(), nullptr) << c.caption;   // the source left
        auto* result = dynamic_cast<CObjPtCloud*>(first);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), c.status);
        if (c.points >= 0) {
            EXPECT_EQ(result->GetNumPoints(), c.points) << c.caption;
        } else {
            // The cloud sampling with the cell in average point distances.
            CObjPtCloud copy, expected;
            // The expected sample is computed from a copy of the points with its own average
            // distance. With a value of 2, the cell is twice that distance. The source can still
            // be read although it has left the document, as the undo step holds on to it.
            copy.m_vPoints = polyline->m_vPoints;
            copy.ComputeBoundingBox();
            copy.ComputeAveragePointDistance();
            ASSERT_EQ(CORVAPtCloudFunc().SampleByGrid(copy, c.value * copy.m_fAvgPointDistance, expected), 0);
            EXPECT_EQ(result->GetNumPoints(), expected.GetNumPoints());
        }
        local.m_Undo.Undo();
        EXPECT_EQ(local.GetObjects().GetFirst(), polyline) << c.caption;
    }
}

TEST_F(SectionCommandTest, RandomSamplingOfAnIndexedCloudMarksTheDrawnPointsAndCancelChangesNothing)
{
    CObjPointCloud* indexed = Add(IndexedOf(*Grid(5, 0.0f)), "Indexed");
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(m.GetFloat(dlg::SingleParamValue), 25.0);
        return false;
    });
    edit.OnRandomSampling({indexed});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{indexed}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");

    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::SingleParamValue, 10.0);
        // Keeping the source leaves it in the document at index 0, with the sample at index 1, and
        // lets the marks on its points be examined below.
        m.SetBool(dlg::SingleParamKeepOldData, true);
        return true;
    });
    edit.OnRandomSampling({indexed});
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(static_cast<CObjPointCloud*>(objects[1])->GetNumPoints(), 10);
    int drawn = 0;
    // The drawing marks the points of the source itself: 1 for drawn, -1 for passed over. No other
    // value may remain, and the ones must number as many as the sample has points.
    for (const CORVAPoint* p : indexed->m_vPoints) {
        EXPECT_TRUE(p->mark == 1 || p->mark == -1);
        drawn += p->mark == 1 ? 1 : 0;
    }
    EXPECT_EQ(drawn, 10);
}

}   // namespace

namespace {

TEST(ArePointsCoplanar, HoldsThePointsToATenThousandthOfTheFittedPlane)
{
    struct Case {
        float offset;   // of the last point from the plane z = 1
        int coplanar;
    };
    // The limit is 1e-4. An offset of 5e-5 stays below it, and 1e-3 exceeds it even though the
    // fitted plane tilts towards the moved point and so takes up part of the offset.
    for (const Case& c : {Case{0.0f, 1}, Case{5e-5f, 1}, Case{1e-3f, 0}}) {
        CObjPointCloud cloud(0, 1);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                cloud.AddNewPoint(static_cast<float>(i), static_cast<float>(j), 1.0f);
        // Point 15 is the corner (3, 3) of the 4 x 4 grid, the last one added. The change comes
        // before the bounding box is computed, so the box includes it.
        cloud.GetPoint(15)->z += c.offset;
        cloud.ComputeBoundingBox();
        float normal[3] = {0, 0, 0};
        EXPECT_EQ(CORVAEditFunc().ArePointsCoplanar(cloud, normal), c.coplanar) << c.offset;
        // The sign of a fitted normal is arbitrary, so its absolute z is compared. It is delivered
        // even when the points are found not to be coplanar.
        EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-3f) << c.offset;
    }
    CObjPointCloud empty(0, 1);
    float untouched[3] = {7, 7, 7};
    // Without points there is no plane to fit: the answer is 0 and the caller's normal keeps what
    // it held, here the 7 it was filled with.
    EXPECT_EQ(CORVAEditFunc().ArePointsCoplanar(empty, untouched), 0);
    EXPECT_EQ(untouched[0], 7.0f);
}

}   // namespace

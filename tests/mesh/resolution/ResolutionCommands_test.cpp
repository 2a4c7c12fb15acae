// The smoothing and reduction commands on a document with scripted dialogs:
// presets, Cancel, the kinds each takes, the results against the operations
// run directly, failures, "Keep old data" and one Undo per command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "support/FilletedCube.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::DialogModel;
namespace dlg = orvena::platform::dlg;

// A sphere with every vertex pushed in or out by a fixed pattern.
CObjTriMesh BumpySphere()
{
    // The factor 1 + 0.04·sin(2.3·i) stays between 0.96 and 1.04. Vertex 0 keeps its place (sin 0
    // = 0) and vertex 1 moves out by about 3 %. The pattern depends on the index alone, so two
    // calls give the same mesh and results can be compared exactly.
    CObjTriMesh mesh = orvena::test::MakeSphere(10, 16, 5.0f);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const float s = 1.0f + 0.04f * std::sin(2.3f * static_cast<float>(i));
        mesh.m_vPoints[i].x *= s;
        mesh.m_vPoints[i].y *= s;
        mesh.m_vPoints[i].z *= s;
    }
    // The positions have moved, so the normals and the box taken from the smooth sphere no longer
    // fit and are made anew.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A zigzag polyline along x of n points.
CObjPtCloud* Zigzag(int n)
{
    // Returned as a raw pointer: each caller hands it straight to a document through Add and does
    // not delete it.
    auto* line = new CObjPtCloud();
    for (int i = 0; i < n; ++i) {
        // The empty braces zero the fields that are not set below, so z and the normal do not hold
        // leftover memory.
        CORVAPt p{};
        p.x = static_cast<float>(i);
        // Even points lie at y = -0.5 and odd ones at +0.5: (0, -0.5), (1, 0.5), (2, -0.5).
        // Neighbours always differ, so smoothing has something to change at each point.
        p.y = (i % 2) ? 0.5f : -0.5f;
        line->m_vPoints.push_back(p);
    }
    line->ComputeBoundingBox();
    return line;
}

// A bumpy 12 x 12 grid cloud with normals +z.
CObjPtCloud* BumpyCloud()
{
    auto* cloud = new CObjPtCloud();
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            // Points are stored row by row, so point (i, j) has the index j·12 + i, 144 in all.
            CORVAPt p{};
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            // The sine keeps the height within ±0.2, small beside the grid step of 1.
            p.z = 0.2f * std::sin(1.9f * static_cast<float>(i) + 0.7f * static_cast<float>(j));
            p.nz = 1.0f;
            cloud->m_vPoints.push_back(p);
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

// Orders by address only, to compare two lists of objects whatever their order. Duplicates stay
// in, so an object listed twice still makes the comparison fail.
std::vector<CORVAObject*> Sorted(std::vector<CORVAObject*> objects)
{
    std::sort(objects.begin(), objects.end());
    return objects;
}

// Lays the points out as x, y, z, three floats each, so that one EXPECT_EQ on two results checks
// the number of points and each coordinate exactly, without a tolerance. Normals, tags and colours
// are left out.
std::vector<float> Positions(const std::vector<CORVAPt>& points)
{
    std::vector<float> out;
    for (const CORVAPt& p : points)
        out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

// Gives each test its own document, made the current one, with scripted dialogs, messages and
// status bar. A test adds objects, scripts the dialog and the messages it expects, shares the
// document and monitor with an algorithm and runs the command. Then it looks at the object list,
// at the undo label and at the list again after Undo. Objects are told apart by address, so a
// replaced source and its result differ even under one name.
class ResolutionCommandTest : public ::testing::Test {
public:
    ResolutionCommandTest() : savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    // The settings belong to the application object, which outlives the fixture. A test that
    // changes m_nKOD would otherwise change the "Keep old data" preset for the tests after it. The
    // destructor also runs when an ASSERT has ended a test early.
    ~ResolutionCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod; }

    template <class T>
    T* Add(T* object, const std::string& name)
    {
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        // The same pointer comes back with its own type, so a test can later ask whether exactly
        // this object is still in the document.
        return object;
    }
    CObjTriMesh* AddMesh(CObjTriMesh mesh, const std::string& name)
    {
        // The mesh is taken by value and moved into a new object, so a caller that passes a named
        // mesh keeps its own unchanged copy to compare with.
        return Add(new CObjTriMesh(std::move(mesh)), name);
    }
    std::vector<CORVAObject*> Objects() const
    {
        // Follows the document's own chain, so the result has the document's order: objects in the
        // order they were added, and a result kept beside its source comes after it.
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }
    CORVAObject* Named(const std::string& name) const
    {
        // The first match wins. When the source is kept, a result of the same name is hidden
        // behind it, so those tests take the result by its place in Objects() instead.
        for (CORVAObject* o : Objects())
            if (o->GetName() == name)
                return o;
        // Null when nothing has the name. A dynamic_cast of null is null as well, so the ASSERT
        // after a lookup covers both a missing object and one of the wrong kind.
        return nullptr;
    }
    bool Listed(const CORVAObject* object) const
    {
        // Compares addresses without reading the object, so it can also be asked about an object
        // that has left the document.
        const std::vector<CORVAObject*> objects = Objects();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    std::string UndoLabel() const
    {
        std::string label;
        return doc.m_Undo.GetLabel(label) == -1 ? std::string("<none>") : label;
    }
    template <class T>
    void Share(T& algorithm)
    {
        // Without this call an algorithm does not work on the fixture's document. The tests make
        // their expected results with plain temporaries that are not shared, so only the command
        // under test writes to it.
        algorithm.m_pDoc = &doc;
        algorithm.m_pMonitor = log.Monitor();
    }

    // Members are built in this order and destroyed in reverse. The log comes first because
    // services is a reference into it and because the document should not outlive the scripted
    // services.
    orvena::test::LogCapture log;
    orvena::platform::testing::TestServices& services = log.services;
    CORVADoc doc;
    // Holds the address of doc and so must be declared after it: the override then ends before the
    // document is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // Read in the constructor before the test body can change the setting, and const so that the
    // value put back is the one found.
    const int savedKod;
};

// Every command's dialog with its presets; "Keep old data" follows the
// setting; Cancel leaves the document and begins no undo step.
TEST_F(ResolutionCommandTest, CancelChangesNothingAndTheKeepCheckFollowsTheSetting)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeGrid(4, 4), "Grid");   // average edge length > 1
    CObjPtCloud* line = Add(Zigzag(12), "Line");
    const float edge = mesh->GetAverageEdgeLength();
    // One row per command: the dialog it should open, the id of its "Keep old data" check, how to
    // run it on a selection, and the checks of its presets, made while the dialog is open.
    struct Row {
        const char* name;
        int dialog;
        int keepId;   // 0: the dialog has none
        std::function<void(ResolutionCommandTest&, const std::vector<CORVAObject*>&)> run;
        std::function<void(DialogModel&)> presets;
    };
    const Row rows[] = {
        {"Smooth Polyline", CSmoothPolylineDlg::IDD, CSmoothPolylineDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVASmoother f;
             t.Share(f);
             f.OnSmoothPolyline(s);
         },
         [](DialogModel& m) {
             EXPECT_EQ(m.GetChoice(CSmoothPolylineDlg::IDC_ARITHMETIC), 0);
             EXPECT_EQ(m.GetInt(CSmoothPolylineDlg::IDC_MASK_SIZE), 3);
             EXPECT_EQ(m.GetInt(CSmoothPolylineDlg::IDC_ITERATIONS), 10);
             EXPECT_FALSE(m.GetBool(CSmoothPolylineDlg::IDC_CLOSED));
         }},
        {"Smooth Cloud", CQRXSmoothingDlg::IDD, CQRXSmoothingDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVASmoother f;
             t.Share(f);
             f.OnSmoothCloud(s);
         },
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Smooth Cloud");
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS)), 3.5f);
             EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 20);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_LIMIT)), 0.1f);
         }},
        {"Smooth Mesh", CSmoothLaplaceDlg::IDD, CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVASmoother f;
             t.Share(f);
             f.OnSmoothMesh(s);
         },
         [](DialogModel& m) {
             // This command shares its dialog template with the curvature smoothing. Here the
             // radius has no use, so the field must be disabled and show 0, whereas the curvature
             // row expects it enabled at 3.0.
             EXPECT_FALSE(m.Field(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS).enabled);
             EXPECT_EQ(m.GetFloat(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS), 0.0);
             EXPECT_EQ(m.GetInt(CSmoothLaplaceDlg::IDC_ITERATIONS), 10);
         }},
        {"Smooth Mesh Curvature", CSmoothLaplaceDlg::IDD, CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVASmoother f;
             t.Share(f);
             f.OnSmoothMeshCurvature(s);
         },
         [](DialogModel& m) {
             EXPECT_TRUE(m.Field(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS).enabled);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS)), 3.0f);
             EXPECT_EQ(m.GetInt(CSmoothLaplaceDlg::IDC_ITERATIONS), 10);
         }},
        {"Pyramid Filter", dlg::DoubleParamTemplate, dlg::DoubleParamKeepOldData,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVASmoother f;
             t.Share(f);
             f.OnPyramidFilter(s);
         },
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Pyramid Filter");
             EXPECT_EQ(m.Field(dlg::DoubleParamFirstValue).label, "Max height:");
             EXPECT_EQ(m.GetText(dlg::DoubleParamFirstUnit), "* average edge length");
             EXPECT_EQ(m.Field(dlg::DoubleParamSecondValue).label, "Max connected:");
             EXPECT_EQ(m.GetText(dlg::DoubleParamSecondUnit), "points");
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamFirstValue)), 0.3f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamSecondValue)), 4.0f);
         }},
        {"Reduce Mesh", CReduceSTLDlg::IDD, 0,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CReduceSTLFunc f;
             t.Share(f);
             f.OnReduceMesh(s);
         },
         [edge](DialogModel& m) {
             // The tolerance preset is a tenth of the mesh's average edge length and not a fixed
             // number, so the expected value is computed from the mesh and captured by the lambda.
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CReduceSTLDlg::IDC_TOLERANCE)), 0.1f * edge);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CReduceSTLDlg::IDC_QUALITY)), 0.2f);
             EXPECT_TRUE(m.GetBool(CReduceSTLDlg::IDC_FIXED_BOUNDARY));
             EXPECT_EQ(m.GetFloat(CReduceSTLDlg::IDC_MAX_SIDE_LENGTH), -1.0);
         }},
        {"Decimate", CReduceSTLDlg::IDD, 0,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVAMeshDecimation f;
             t.Share(f);
             f.OnReduceMesh(s);
         },
         [edge](DialogModel& m) {
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CReduceSTLDlg::IDC_TOLERANCE)), 0.1f * edge);
             EXPECT_FALSE(m.GetBool(CReduceSTLDlg::IDC_FIXED_BOUNDARY));
             EXPECT_EQ(m.GetFloat(CReduceSTLDlg::IDC_MAX_SIDE_LENGTH), -1.0);
         }},
        {"Sharpen Mesh", CSharpenMeshDlg::IDD, CSharpenMeshDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVAMeshSharpening f;
             t.Share(f);
             f.OnSharpenMesh(s);
         },
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Sharpen mesh");
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSharpenMeshDlg::IDC_SEARCH_RADIUS)), 3.0f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSharpenMeshDlg::IDC_MIN_ANGLE)), 30.0f);
             EXPECT_EQ(m.GetInt(CSharpenMeshDlg::IDC_MIN_SIZE), 100);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSharpenMeshDlg::IDC_FILLET_SIZE)), -1.0f);
             EXPECT_EQ(m.GetInt(CSharpenMeshDlg::IDC_ITERATIONS), 50);
         }},
        {"Filter Mesh", CFilterMeshDlg::IDD, CFilterMeshDlg::IDC_KEEP_OLD_DATA,
         [](ResolutionCommandTest& t, const std::vector<CORVAObject*>& s) {
             CORVAMeshSharpening f;
             t.Share(f);
             f.OnFilterMesh(s);
         },
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Filter Meshes");
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CFilterMeshDlg::IDC_TOLERANCE)), -1.0f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CFilterMeshDlg::IDC_MIN_ANGLE)), 45.0f);
             EXPECT_EQ(m.GetInt(CFilterMeshDlg::IDC_NORMAL_ITERATIONS), 20);
             EXPECT_EQ(m.GetInt(CFilterMeshDlg::IDC_VERTEX_ITERATIONS), 10);
         }},
    };
    // The polyline first: the tolerance preset comes from the first mesh.
    const std::vector<CORVAObject*> selection{line, mesh};
    // Taken before the first command, so each of the eighteen runs (nine commands, two settings)
    // is held against the same untouched positions.
    const std::vector<float> before = Positions(mesh->m_vPoints);
    for (const Row& row : rows)
        for (int kod : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + " KOD " + std::to_string(kod));
            CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
            // The preset checks run inside the dialog callback. If the command opened no dialog
            // they would be skipped without a sound, so the flag shows that they ran.
            bool shown = false;
            services.ui.ExpectDialog(row.dialog, [&](DialogModel& m) {
                shown = true;
                row.presets(m);
                // The two reduction dialogs have keepId 0, as they offer no such choice; asking
                // the model for field 0 would make no sense.
                if (row.keepId) {
                    EXPECT_EQ(m.GetBool(row.keepId), kod == 1);
                }
                // False answers the dialog with Cancel, true with OK.
                return false;
            });
            row.run(*this, selection);
            EXPECT_TRUE(shown);
            EXPECT_TRUE(services.ui.Done());
            // The order is the one in which the objects were added, mesh first, although the
            // selection names the line first. A cancelled command must not reorder the list
            // either.
            EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, line}));
            EXPECT_EQ(UndoLabel(), "<none>");
            EXPECT_EQ(Positions(mesh->m_vPoints), before);
        }
}

// Mesh smoothing on a mixed selection: only the meshes change, each exactly
// as the smoother makes it; one Undo brings the sources back.
TEST_F(ResolutionCommandTest, SmoothMeshReplacesOnlyTheMeshesAndUndoes)
{
    CObjTriMesh* ball = AddMesh(BumpySphere(), "Ball");
    ball->SetDisplayMode(dispMeshDefault);
    CObjPtCloud* cloud = Add(BumpyCloud(), "Cloud");
    auto* plane = Add(new CObjPlane(0), "Plane");
    CObjTriMesh* open = AddMesh(orvena::test::MakeGrid(5, 5), "Open");
    // A 5 x 5 grid has 6 vertices per row, so vertex 15 is column 3 of row 2, away from the
    // border. It is the only vertex off the plane and gives the smoother something to pull down.
    open->m_vPoints[15].z = 1.0f;
    // The expected results are made from copies before the command runs, so the direct calls
    // cannot alter the sources that the command is about to smooth.
    CObjTriMesh inBall = *ball, inOpen = *open, expectedBall, expectedOpen;
    CORVASmoother().SmoothMeshLaplacian(inBall, expectedBall, 4);
    CORVASmoother().SmoothMeshLaplacian(inOpen, expectedOpen, 4);
    services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](DialogModel& m) {
        m.Field(CSmoothLaplaceDlg::IDC_ITERATIONS).number = 4;
        // Set by hand because the preset follows the application setting; the checks below need
        // the sources to leave the list.
        m.Field(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA).flag = false;
        return true;
    });
    CORVASmoother smoother;
    Share(smoother);
    smoother.OnSmoothMesh({cloud, ball, plane, open});
    EXPECT_TRUE(services.ui.Done());
    // The cloud and the plane in the selection are no error: they are skipped without a message.
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(UndoLabel(), "Smoothing");
    EXPECT_TRUE(Listed(cloud));
    EXPECT_TRUE(Listed(plane));
    EXPECT_FALSE(Listed(ball));
    EXPECT_FALSE(Listed(open));
    auto* smoothBall = dynamic_cast<CObjTriMesh*>(Named("Ball"));
    auto* smoothOpen = dynamic_cast<CObjTriMesh*>(Named("Open"));
    // Must be an ASSERT: the lines below read through both pointers. With the sources gone, each
    // name can only belong to a result.
    ASSERT_TRUE(smoothBall && smoothOpen);
    EXPECT_EQ(smoothBall->GetStatus(), "Smoothed");
    EXPECT_EQ(Positions(smoothBall->m_vPoints), Positions(expectedBall.m_vPoints));
    EXPECT_EQ(Positions(smoothOpen->m_vPoints), Positions(expectedOpen.m_vPoints));
    // Guards against an expected result that is itself unsmoothed: the equality above would also
    // hold if neither run moved anything.
    EXPECT_NE(smoothOpen->m_vPoints[15].z, 1.0f);
    for (const CObjTriMesh* m : {smoothBall, smoothOpen}) {
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*m);
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    }
    EXPECT_TRUE(log.Contains("Smoothing")) << log.Text();
    doc.m_Undo.Undo();
    EXPECT_TRUE(Listed(ball));
    EXPECT_TRUE(Listed(open));
    EXPECT_FALSE(Listed(smoothBall));
    // Two restored meshes, the cloud and the plane: no result stays behind and nothing is listed
    // twice.
    EXPECT_EQ(Objects().size(), 4u);
}

// The curvature smoothing without a curvature estimate fails for the mesh:
// the mesh stays (it is not replaced by an empty result), the message names
// it, and the next mesh is smoothed all the same.
TEST_F(ResolutionCommandTest, CurvatureSmoothingKeepsAMeshItCannotSmooth)
{
    CObjTriMesh* first = AddMesh(orvena::test::MakeSpikeGrid(10, 2.0f), "First");
    CObjTriMesh* second = AddMesh(orvena::test::MakeSpikeGrid(10, 2.0f), "Second");
    // The grid has 11 vertices per row, so the spike in the middle (row 5, column 5) is vertex 60.
    const int centre = 5 * 11 + 5;
    int calls = 0;
    // Replaces the curvature function that the commands call, and keeps the former one. The lambda
    // holds a reference to the local calls, so it must be taken out again before this test
    // returns.
    const auto saved =
        orvena::mesh::SetVertexCurvatureFunction([&calls, centre](CObjTriMesh& m, std::vector<float>& v, float, float) {
            // The first call belongs to the first mesh of the selection. A negative return reports
            // failure; later calls give an estimate and return 0.
            if (calls++ == 0)
                return -1;   // no estimate for the first mesh
            // One value per vertex is required. All are flat except the spike, so the estimate
            // points at the one vertex whose height is checked below.
            v.assign(m.m_vPoints.size(), 0.0f);
            v[centre] = -1.0f;
            return 0;
        });
    services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](DialogModel& m) {
        m.Field(CSmoothLaplaceDlg::IDC_ITERATIONS).number = 3;
        m.Field(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA).flag = false;
        return true;
    });
    services.ui.ExpectMessage("Smoothing First failed!");
    CORVASmoother smoother;
    Share(smoother);
    smoother.OnSmoothMeshCurvature({first, second});
    // Put back before the first ASSERT, which could leave the test early and let the stub reach
    // other tests.
    orvena::mesh::SetVertexCurvatureFunction(saved);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(Listed(first));
    EXPECT_FALSE(Listed(second));
    auto* smoothed = dynamic_cast<CObjTriMesh*>(Named("Second"));
    ASSERT_NE(smoothed, nullptr);
    // The second mesh has left the list but is still read here, and Undo brings back the same
    // pointer: a replaced object has to live on as long as its undo step.
    EXPECT_EQ(smoothed->GetNumPoints(), second->GetNumPoints());
    EXPECT_LT(smoothed->m_vPoints[centre].z, 2.0f);
    doc.m_Undo.Undo();
    EXPECT_EQ(Sorted(Objects()), Sorted({first, second}));
}

// The group size is truncated: 4.9 filters as 4 does.
TEST_F(ResolutionCommandTest, PyramidFilterTruncatesTheGroupSizeAndKeepsOldData)
{
    CObjTriMesh grid = orvena::test::MakeGrid(12, 12);
    // With 13 vertices per row the ridge is vertices 81 to 85, in row 6. Five is one more than the
    // group size of 4, so a limit of 4.9 rounded up to 5 could treat the ridge differently from
    // one cut down to 4.
    for (int i = 3; i <= 7; ++i)
        grid.m_vPoints[static_cast<size_t>(6 * 13 + i)].z = 3.0f;   // a ridge of five vertices
    grid.UpdateNormals();
    grid.ComputeBoundingBox();
    CObjTriMesh* mesh = AddMesh(grid, "Ridge");
    // The dialog's first value is left at its preset of 0.3 times the average edge length. The
    // length is taken from the mesh with the ridge, whose raised vertices make some edges longer
    // than in the flat grid.
    const float height = 0.3f * mesh->GetAverageEdgeLength();
    CObjTriMesh a = grid, four;
    CORVASmoother().PyramidFilter(a, height, 4, four);
    // Drops what the direct run may have logged, so the line looked for below comes from the
    // command.
    log.Clear();
    services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::DoubleParamSecondValue, 4.9);
        m.SetBool(dlg::DoubleParamKeepOldData, true);
        return true;
    });
    CORVASmoother smoother;
    Share(smoother);
    smoother.OnPyramidFilter({mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Pyramid Filter");
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    // The kept source stays in front and the filtered copy follows it, which is how the two are
    // told apart here.
    EXPECT_EQ(after[0], mesh);
    auto* filtered = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->GetStatus(), "Filtered");
    EXPECT_EQ(Positions(filtered->m_vPoints), Positions(four.m_vPoints));
    EXPECT_TRUE(log.Contains(", #max connected = 4\n")) << log.Text();
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
}

// Median ignores a typed limit; the closed flag reaches the result; a
// polyline too short for the mask keeps its points and is reported.
TEST_F(ResolutionCommandTest, SmoothPolylineMedianClosedAndTooShort)
{
    CObjPtCloud* line = Add(Zigzag(20), "Line");
    // Five points are too few for the mask size, which stays at its preset of 3, while the twenty
    // of the other line are enough.
    CObjPtCloud* shortLine = Add(Zigzag(5), "Short");
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeCube(), "Cube");
    CObjPtCloud input = *line, expected;
    // The last argument is -1, no limit, although the dialog below is given 0.01. Equal positions
    // therefore show that the typed limit does not reach a median smoothing. The 4 is the number
    // of iterations set in the dialog.
    CORVASmoother().SmoothPolyline(input, 2, 3, 1, expected, 4, -1.0f);
    services.ui.ExpectDialog(CSmoothPolylineDlg::IDD, [](DialogModel& m) {
        m.SetBool(CSmoothPolylineDlg::IDC_LIMIT_ON, true);
        m.SetText(CSmoothPolylineDlg::IDC_LIMIT, "0.01");
        m.SetChoice(CSmoothPolylineDlg::IDC_ARITHMETIC, CSmoothPolylineDlg::MedianMean);
        m.SetInt(CSmoothPolylineDlg::IDC_ITERATIONS, 4);
        m.SetBool(CSmoothPolylineDlg::IDC_CLOSED, true);
        m.SetBool(CSmoothPolylineDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    services.ui.ExpectMessage("Polyline Short has too few points to be smoothed!");
    CORVASmoother smoother;
    Share(smoother);
    smoother.OnSmoothPolyline({line, shortLine, mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Smooth Polyline");
    EXPECT_FALSE(Listed(line));
    EXPECT_TRUE(Listed(shortLine));
    EXPECT_TRUE(Listed(mesh));
    auto* smoothed = dynamic_cast<CObjPtCloud*>(Named("Line"));
    ASSERT_NE(smoothed, nullptr);
    EXPECT_EQ(smoothed->GetStatus(), "Smoothed");
    // The source line was not marked closed, so the flag on the result can only come from the
    // dialog.
    EXPECT_TRUE(smoothed->m_cDrawFlags & CObjPtCloud::drawClosed);
    EXPECT_EQ(Positions(smoothed->m_vPoints), Positions(expected.m_vPoints));
    doc.m_Undo.Undo();
    EXPECT_EQ(Sorted(Objects()), Sorted({line, shortLine, mesh}));
}

// The cloud smoothing takes the radius from each cloud's own average
// distance and logs it; meshes are passed over.
TEST_F(ResolutionCommandTest, SmoothCloudScalesTheRadiusPerCloud)
{
    CObjPtCloud* cloud = Add(BumpyCloud(), "Scan");
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeCube(), "Cube");
    CObjPtCloud input = *cloud, expected;
    const float distance = input.GetAveragePointDistance();
    // The dialog takes a multiple of the average point distance, the smoother a length. The
    // dialog's 2.0 thus stands for 2.0 · distance here, measured on a copy of the same cloud.
    CORVASmoother().SmoothCloudWithLimit(input, expected, 2.0f * distance, 5, 0.05f, false);
    services.ui.ExpectDialog(CQRXSmoothingDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS, 2.0);
        m.SetInt(CQRXSmoothingDlg::IDC_ITERATIONS, 5);
        m.SetFloat(CQRXSmoothingDlg::IDC_LIMIT, 0.05);
        m.SetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    CORVASmoother smoother;
    Share(smoother);
    smoother.OnSmoothCloud({mesh, cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Smooth Cloud");
    EXPECT_TRUE(Listed(mesh));
    auto* smoothed = dynamic_cast<CObjPtCloud*>(Named("Scan"));
    // A command that did nothing would leave the source under this name, so the lookup alone is
    // not enough: the object must also be a new one.
    ASSERT_TRUE(smoothed && smoothed != cloud);
    EXPECT_EQ(smoothed->GetStatus(), "Smoothed");
    EXPECT_EQ(Positions(smoothed->m_vPoints), Positions(expected.m_vPoints));
    EXPECT_TRUE(log.Contains("Smoothing radius: 2.000000 * ")) << log.Text();
    EXPECT_TRUE(log.Contains("Smoothing limited to 0.050000 in maximum 5 iterations")) << log.Text();
    EXPECT_TRUE(log.Contains("Smoothing Cloud")) << log.Text();
}

// The cloud dialog refuses values out of its ranges.
TEST_F(ResolutionCommandTest, SmoothCloudDialogHoldsItsRanges)
{
    // Both ends of each range are accepted: radius 0 to 1000, iterations 1 to 1000000. Each
    // refused row breaks just one of them, so a refusal can be traced to a single field.
    struct Row {
        double radius;
        int iterations;
        bool accepted;
    } rows[] = {{0.0, 1, true},     {1000.0, 1000000, true}, {-0.5, 5, false},
                {1000.5, 5, false}, {3.5, 0, false},         {3.5, 1000001, false}};
    for (const Row& row : rows) {
        CQRXSmoothingDlg dialog;
        dialog.m_fSearchRadius = 3.5f;
        dialog.m_nIterations = 20;
        services.ui.ExpectDialog(CQRXSmoothingDlg::IDD, [&](DialogModel& m) {
            m.SetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS, row.radius);
            m.SetInt(CQRXSmoothingDlg::IDC_ITERATIONS, row.iterations);
            return true;
        });
        // The script presses OK in each row, so a false result comes from the range check and not
        // from Cancel.
        EXPECT_EQ(dialog.DoModal(), row.accepted) << row.radius << " " << row.iterations;
        // A refused entry must not reach the member, which then still holds the 20 set before the
        // dialog opened.
        EXPECT_EQ(dialog.m_nIterations, row.accepted ? row.iterations : 20);
    }
}

// Both reductions replace every mesh (never kept) and come back with one
// Undo; other kinds are passed over; a failed mesh is reported by name and
// stays, and the next one is still reduced.
TEST_F(ResolutionCommandTest, ReduceMeshCommandsReplaceReportAndUndo)
{
    using Run = std::function<void(CORVADoc&, CORVAMonitor*, const std::vector<CORVAObject*>&)>;
    // The two reducers are unrelated types here, so each is wrapped in a function of one
    // signature. The text beside it is the status its results must carry.
    const std::pair<const char*, Run> rows[] = {{"Reduced",
                                                 [](CORVADoc& d, CORVAMonitor* monitor,
                                                    const std::vector<CORVAObject*>& s) {
                                                     CReduceSTLFunc f;
                                                     f.m_pDoc = &d;
                                                     f.m_pMonitor = monitor;
                                                     f.OnReduceMesh(s);
                                                 }},
                                                {"Decimated", [](CORVADoc& d, CORVAMonitor* monitor,
                                                                 const std::vector<CORVAObject*>& s) {
                                                     CORVAMeshDecimation f;
                                                     f.m_pDoc = &d;
                                                     f.m_pMonitor = monitor;
                                                     f.OnReduceMesh(s);
                                                 }}};
    for (const auto& [status, run] : rows) {
        SCOPED_TRACE(status);
        // A document for each row, so the second reducer does not meet the objects or undo steps
        // of the first. The override is declared after it and therefore ends first.
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        auto add = [&local](CORVAObject* o, const std::string& name) {
            local.AddObject(nullptr, o, 0);
            o->SetName(name);
            return o;
        };
        auto list = [&local] {
            std::vector<CORVAObject*> v;
            for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
                v.push_back(o);
            return v;
        };
        auto* flat = add(new CObjTriMesh(orvena::test::MakeGrid(10, 10)), "Flat");
        CObjTriMesh broken = orvena::test::MakeGrid(2, 2);
        // The 2 x 2 grid has nine points, so index 1000 lies far outside and the reduction of this
        // mesh must fail.
        broken.m_vTriangles[0].i1 = 1000;   // a corner outside the points
        auto* bad = add(new CObjTriMesh(broken), "Bad");
        auto* ball = add(new CObjTriMesh(orvena::test::MakeSphere(12, 16, 5.0f)), "Ball");
        auto* cloud = add(BumpyCloud(), "Cloud");
        const int flatTriangles = static_cast<CObjTriMesh*>(flat)->GetNumTriangles();
        // Taken before the command, as the state that one Undo has to bring back.
        const std::vector<CORVAObject*> original = list();
        services.ui.ExpectDialog(CReduceSTLDlg::IDD, [](DialogModel& m) {
            m.SetFloat(CReduceSTLDlg::IDC_TOLERANCE, 0.05);
            m.SetBool(CReduceSTLDlg::IDC_FIXED_BOUNDARY, true);
            return true;
        });
        services.ui.ExpectMessage("Reducing Bad failed!");
        // The broken mesh stands between two sound ones, so the check on the ball shows that the
        // loop goes on after a failure.
        run(local, log.Monitor(), {flat, bad, cloud, ball});
        EXPECT_TRUE(services.ui.Done());
        std::string label;
        ASSERT_NE(local.m_Undo.GetLabel(label), -1);
        EXPECT_EQ(label, "Reduce Mesh");
        const std::vector<CORVAObject*> after = list();
        // Still four: two results in place of their sources, the broken mesh and the cloud. The
        // reduction dialog offers no way to keep the sources.
        ASSERT_EQ(after.size(), 4u);
        auto listed = [&after](const CORVAObject* o) {
            return std::find(after.begin(), after.end(), o) != after.end();
        };
        EXPECT_TRUE(listed(bad));
        EXPECT_TRUE(listed(cloud));
        EXPECT_FALSE(listed(flat));
        EXPECT_FALSE(listed(ball));
        for (CORVAObject* o : after) {
            // The two objects that were not reduced are left out: the broken mesh would fail the
            // index check and the cloud is no mesh.
            if (o == bad || o == cloud)
                continue;
            auto* reduced = dynamic_cast<CObjTriMesh*>(o);
            ASSERT_NE(reduced, nullptr);
            EXPECT_EQ(reduced->GetStatus(), status);
            const orvena::test::MeshCheck check = orvena::test::CheckMesh(*reduced);
            EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented)
                << o->GetName() << ": " << check.Describe();
            if (o->GetName() == "Flat") {
                // Fewer than 50 of 200 triangles. If all 40 border vertices stay, the grid has 2 ·
                // inner + 38 triangles, so at most five of the 81 inner vertices may be left.
                EXPECT_LT(reduced->GetNumTriangles(), flatTriangles / 4);
            }
        }
        local.m_Undo.Undo();
        EXPECT_EQ(Sorted(list()), Sorted(original));
    }
}

// Escape inside a reduction abandons that mesh silently: it stays, no
// message, and the command still ends with one undo step.
TEST_F(ResolutionCommandTest, EscapeInAReductionIsSilent)
{
    CObjTriMesh* flat = AddMesh(orvena::test::MakeGrid(10, 10), "Flat");
    services.ui.ExpectDialog(CReduceSTLDlg::IDD, [](DialogModel&) { return true; });
    // Makes the scripted status bar report Escape at its first call, so the reduction is
    // interrupted while it runs and not before the dialog.
    services.status.EscapeAtCall(1);
    CReduceSTLFunc reducer;
    Share(reducer);
    reducer.OnReduceMesh({flat});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{flat});
    // The same pointer in the list does not show that the mesh is unchanged, so the count is
    // checked as well: 10 · 10 cells of two triangles.
    EXPECT_EQ(flat->GetNumTriangles(), 200);
}

// The two-stage reduction fills its progress in the two shares and reduces
// at least as far as one pass of its first stage alone.
TEST_F(ResolutionCommandTest, TwoPassReductionSplitsTheToleranceAndTheProgress)
{
    CObjTriMesh ball = orvena::test::MakeSphere(24, 32, 5.0f);
    CObjTriMesh single, twoPass;
    CReduceSTLFunc first, second;
    first.m_pMonitor = second.m_pMonitor = log.Monitor();
    ASSERT_EQ(first.ReduceMesh(ball, single, 0.1f, 0.0f, 0.05f, 1, 1, -1.0f), 0);
    // The status bar gathers the progress of both runs in one list. Its length here marks where
    // the second run begins.
    const size_t mark = services.status.Progress().size();
    ASSERT_EQ(second.ReduceMeshTwoPass(ball, twoPass, 0.2f, 0.0f, 0.05f, 1, 10, -1.0f), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(twoPass);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_LT(twoPass.GetNumTriangles(), ball.GetNumTriangles());
    EXPECT_LE(twoPass.GetNumTriangles(), single.GetNumTriangles());
    // Copied once, so that both iterators of the slice below belong to the same vector.
    const std::vector<int> all = services.status.Progress();
    const std::vector<int> progress(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    ASSERT_FALSE(progress.empty());
    // 800 of 1000 is where the first stage hands over to the second. The value must be reported
    // itself, which shows that the first stage fills its share completely.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 800), progress.end());
    EXPECT_EQ(progress.back(), 1000);
    for (int p : progress)
        EXPECT_TRUE(p >= 0 && p <= 1000) << p;
}

// A mesh whose corner lies outside its points: every step on it fails.
CObjTriMesh* BrokenMesh()
{
    // The 3 x 3 grid has 16 points, so the corner index 500 is out of range. Each call gives a new
    // mesh for the caller to hand to a document.
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(3, 3));
    mesh->m_vTriangles[2].i2 = 500;
    return mesh;
}

// "Sharpen Mesh" turns a filleted cube's edges sharp; a cloud in the
// selection is passed over, a broken mesh is reported by its place, and
// with "Keep old data" both sources stay beside the result.
TEST_F(ResolutionCommandTest, SharpenMeshMakesTheFilletsSharpAndReportsAFailureByPlace)
{
    CObjTriMesh fillet = orvena::test::MakeFilletedCube(24, 1.0f, 0.3f);
    // Stores each vertex's index in its colour. The sharpened mesh may order its points
    // differently, and the colour then still leads back to the vertex's place in the input.
    for (size_t i = 0; i < fillet.m_vPoints.size(); ++i)
        fillet.m_vPoints[i].colour = static_cast<uint32_t>(i);
    // Copied after the colours are set, so that a colour can be used as an index into these
    // points.
    const CObjTriMesh input = fillet;
    CObjTriMesh* cube = AddMesh(fillet, "Cube");
    CObjPtCloud* cloud = Add(BumpyCloud(), "Cloud");
    CObjTriMesh* broken = Add(BrokenMesh(), "Broken");
    services.ui.ExpectDialog(CSharpenMeshDlg::IDD, [](DialogModel& m) {
        m.SetInt(CSharpenMeshDlg::IDC_ITERATIONS, 400);
        m.SetBool(CSharpenMeshDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    // The place counts from 0 over the whole selection, skipped objects included: cube 0, cloud 1,
    // broken mesh 2.
    services.ui.ExpectMessage("Error sharpening mesh 2");
    CORVAMeshSharpening sharpening;
    Share(sharpening);
    sharpening.OnSharpenMesh({cube, cloud, broken});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Sharpen Mesh");
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 4u);
    // Three sources and one result, which is added last. A search by name would find the source
    // cube, as the result carries its name too.
    auto* sharp = dynamic_cast<CObjTriMesh*>(after[3]);
    ASSERT_TRUE(sharp && sharp != cube);
    EXPECT_EQ(sharp->GetName(), "Cube");
    EXPECT_EQ(sharp->GetStatus(), "Sharpened");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*sharp);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    // The fillet vertices lie about 0.05 inside the cube's faces; sharpened
    // they come close to them.
    auto filletGap = [&input](const CObjTriMesh& mesh) {
        // Averages how far the vertices of the fillets lie inside the cube. It picks them by their
        // place in the input mesh, so the same vertices are measured before and after sharpening,
        // even when they have moved.
        double sum = 0.0;
        int count = 0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const CORVAPt& q = input.m_vPoints[p.colour];
            // Each comparison counts as 0 or 1. Beyond 0.7 = 1.0 - 0.3 the rounding begins, so two
            // or three large coordinates mean an edge or a corner: (0.95, 0.9, 0.2) counts 2 and
            // is measured, (1.0, 0.5, 0.2) counts 1 and is skipped.
            if ((std::fabs(q.x) > 0.7f) + (std::fabs(q.y) > 0.7f) + (std::fabs(q.z) > 0.7f) < 2)
                continue;
            // The largest coordinate tells the distance to the nearest face: a vertex with 0.95 as
            // its largest lies 0.05 inside, one on a sharp edge of the cube 0.
            sum += std::fabs(1.0f - std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
            ++count;
        }
        // Avoids a division by zero when no vertex was picked.
        return count ? sum / count : 0.0;
    };
    // Shows first that the input really has rounded edges; the next check is relative to this gap.
    // With 0.05 before, the sharpened mesh must come below 0.01.
    EXPECT_GT(filletGap(input), 0.03);
    EXPECT_LT(filletGap(*sharp), 0.2 * filletGap(input));
    const std::vector<std::string> texts = services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sharpening mesh..."), texts.end());
    ASSERT_FALSE(texts.empty());
    // The status text has to return to "Ready" although one mesh of the selection failed.
    EXPECT_EQ(texts.back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_EQ(Sorted(Objects()), Sorted({cube, cloud, broken}));
}

// "Filter Mesh": the first mesh fails and is named 0, the second is
// filtered as FilterMesh makes it; the texts of the sharpening and the
// "Sun filter" time are shown; without "Keep old data" the source leaves.
TEST_F(ResolutionCommandTest, FilterMeshGoesOnAfterAFailureAndLogsTheSunFilter)
{
    CObjTriMesh* broken = Add(BrokenMesh(), "Broken");
    CObjTriMesh* ball = AddMesh(BumpySphere(), "Ball");
    CObjTriMesh expected;
    // Runs on a temporary copy, so the ball in the document stays as it is for the command. The
    // angle is given in radians here.
    CORVAMeshSharpening().FilterMesh(CObjTriMesh(*ball), 0.5f, 5, 4, 0.02f, expected);
    services.ui.ExpectDialog(CFilterMeshDlg::IDD, [](DialogModel& m) {
        // The dialog takes degrees: 0.5 / 0.017453292 is about 28.65, which the command turns back
        // into 0.5 radians. The positions are compared exactly, so both runs need the same angle.
        m.SetFloat(CFilterMeshDlg::IDC_MIN_ANGLE, 0.5 / 0.017453292);
        m.SetInt(CFilterMeshDlg::IDC_NORMAL_ITERATIONS, 5);
        m.SetInt(CFilterMeshDlg::IDC_VERTEX_ITERATIONS, 4);
        m.SetFloat(CFilterMeshDlg::IDC_TOLERANCE, 0.02);
        m.SetBool(CFilterMeshDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    services.ui.ExpectMessage("Error filtering mesh 0");
    // The direct run above may have logged a time of its own; the line checked below must come
    // from the command.
    log.Clear();
    CORVAMeshSharpening sharpening;
    Share(sharpening);
    sharpening.OnFilterMesh({broken, ball});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Filter Mesh");
    EXPECT_TRUE(Listed(broken));
    EXPECT_FALSE(Listed(ball));
    auto* filtered = dynamic_cast<CObjTriMesh*>(Named("Ball"));
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->GetStatus(), "Filtered");
    EXPECT_EQ(Positions(filtered->m_vPoints), Positions(expected.m_vPoints));
    EXPECT_TRUE(log.Contains("Sun filter")) << log.Text();
    const std::vector<std::string> texts = services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sharpening mesh..."), texts.end());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_EQ(Sorted(Objects()), Sorted({broken, ball}));
}

// The commands that measure a mesh's edges report a mesh with a corner
// outside its points instead of reading beyond them, and go on.
TEST_F(ResolutionCommandTest, MeasuringCommandsReportABrokenMeshAndGoOn)
{
    using Run = void (CORVASmoother::*)(const std::vector<CORVAObject*>&);
    struct Row {
        const char* name;
        int dialog;
        const char* message;
        Run run;
    };
    // Both commands scale their parameter by the mesh's average edge length, so they touch the
    // corners of a broken mesh before any smoothing starts.
    const Row rows[] = {{"Pyramid Filter", dlg::DoubleParamTemplate, "Filtering Broken failed!",
                         &CORVASmoother::OnPyramidFilter},
                        {"Smooth Mesh Curvature", CSmoothLaplaceDlg::IDD, "Smoothing Broken failed!",
                         &CORVASmoother::OnSmoothMeshCurvature}};
    // This stub succeeds for each mesh, so the failure of the broken one cannot come from the
    // curvature estimate, only from the mesh itself.
    const auto saved =
        orvena::mesh::SetVertexCurvatureFunction([](CObjTriMesh& m, std::vector<float>& v, float, float) {
            v.assign(m.m_vPoints.size(), 0.0f);
            return 0;
        });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        CObjTriMesh* broken = BrokenMesh();
        broken->SetName("Broken");
        local.AddObject(nullptr, broken, 0);
        auto* good = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
        good->SetName("Good");
        local.AddObject(nullptr, good, 0);
        // Accepted with its presets, so "Keep old data" follows the application setting. The two
        // objects expected below fit only when that is off; otherwise the good mesh would stay as
        // a third.
        services.ui.ExpectDialog(row.dialog, [](DialogModel&) { return true; });
        services.ui.ExpectMessage(row.message);
        CORVASmoother smoother;
        // Only the document is set here, to the local one and not the fixture's; the messages are
        // checked through the scripted dialogs.
        smoother.m_pDoc = &local;
        (smoother.*row.run)({broken, good});
        EXPECT_TRUE(services.ui.Done());
        std::vector<CORVAObject*> after;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            after.push_back(o);
        // The broken mesh and the result that took the place of the good one. The two checks below
        // confirm which is which by address.
        ASSERT_EQ(after.size(), 2u);
        EXPECT_NE(std::find(after.begin(), after.end(), broken), after.end());
        EXPECT_EQ(std::find(after.begin(), after.end(), good), after.end());
    }
    // Later tests need the real function again, and the reduction below does not use the stub.
    orvena::mesh::SetVertexCurvatureFunction(saved);

    // The reduction's tolerance preset passes over the broken first mesh.
    CObjTriMesh* broken = Add(BrokenMesh(), "Broken");
    CObjTriMesh* grid = AddMesh(orvena::test::MakeGrid(4, 4), "Grid");
    // Measured on a fresh grid of the same shape as the second mesh, so the expected tolerance
    // owes nothing to the broken one, which stands first in the selection.
    const float edge = CObjTriMesh(orvena::test::MakeGrid(4, 4)).GetAverageEdgeLength();
    services.ui.ExpectDialog(CReduceSTLDlg::IDD, [edge](DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CReduceSTLDlg::IDC_TOLERANCE)), 0.1f * edge);
        // Cancel is enough, as only the preset is of interest; nothing is reduced.
        return false;
    });
    CReduceSTLFunc reducer;
    Share(reducer);
    reducer.OnReduceMesh({broken, grid});
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

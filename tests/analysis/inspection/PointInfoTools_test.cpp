// The point information tool (position by kind, the tag's CX and CY, a
// stack's pixel through the read-out slot, nothing read past an object's
// points), the angle between two picked triangles, how both end, and the
// dispatcher's "Point Info" and "Voxel Info".

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/inspection/CEditNrvAngleDlg.h"
#include "analysis/inspection/CEditPointInfoDlg.h"
#include "analysis/inspection/MeasuringTools.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/ObjectTestSupport.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::test::GLContext;
using orvena::test::ToolDocument;

// A hit position that differs from the points the tests add themselves. When it turns up in a
// result, the tool used the hit; when it does not, the tool looked up the object's own point.
constexpr float kHit[3] = {9.0f, 9.0f, 9.0f};

// Restores the read-out slot as it was.
struct StackReadoutScope {
    // SetStackReadout hands back the function it replaces. Keeping it here lets the destructor
    // restore the slot even when a failed assertion leaves the test early.
    explicit StackReadoutScope(CEditPointInfoDlg::StackReadout readout)
        : previous(CEditPointInfoDlg::SetStackReadout(std::move(readout)))
    {
    }
    ~StackReadoutScope() { CEditPointInfoDlg::SetStackReadout(previous); }
    CEditPointInfoDlg::StackReadout previous;
};

// Opens the tool on the objects and returns it while it is still current. The caller does not
// delete it but ends it with Cancel.
CEditPointInfoDlg* OpenPointInfo(std::vector<CORVAObject*> objects)
{
    auto* tool = new CEditPointInfoDlg;
    tool->SetObjectList(objects);
    tool->Create(CInteractionDlg::EmptyTemplate);
    return tool;
}

TEST(PointInfo, ShowsAndLogsThePickedPointOfEveryKind)
{
    ToolDocument tools;
    tools.CaptureLog();
    CObjPtCloud cloud;
    cloud.SetName("Scan");
    const float a[3] = {1.0f, 2.0f, 3.0f}, b[3] = {-1.5f, 0.25f, 4.0f};
    cloud.AddPoint(CORVAPt::At(a, 327683));   // 5 x 65536 + 3
    // A tag of -1 stands for no tag, so the log line of this point has no CX and CY.
    cloud.AddPoint(CORVAPt::At(b, -1));
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    mesh.SetName("Jaw");
    CObjTriangCloud soup(1, true);
    soup.SetName("Soup");
    soup.AddNewPoint(7.0f, 8.0f, 9.0f);
    CObjPointCloud indexed(2, 1);
    indexed.SetName("Indexed");
    indexed.AddNewPoint(0.5f, 0.5f, 0.5f);

    auto* tool = OpenPointInfo({&cloud, &mesh, &soup, &indexed});
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    // Before the first pick the index is -1, which cannot be mistaken for point 0.
    EXPECT_EQ(tool->pickedIndex, -1);

    struct Row {
        CORVAObject* object;
        int index;
        float position[3];
        std::string readout;
        std::string logLine;
    };
    // The expected position is read from the mesh itself, so the test does not depend on the
    // coordinates the shape helper uses.
    const float m1[3] = {mesh.m_vPoints[1].x, mesh.m_vPoints[1].y, mesh.m_vPoints[1].z};
    // Only the log line carries the tag, never the readout. The tag 327683 splits into its low 16
    // bits, 3, for CX and the part above, 5, for CY.
    const std::vector<Row> rows = {
        {&cloud,
         0,
         {1.0f, 2.0f, 3.0f},
         "Cloud name: Scan,  Point Idx: 0  X: 1.000000  Y: 2.000000  Z: 3.000000",
         "Cloud name: Scan,  Point Idx: 0  X: 1.000000  Y: 2.000000  Z: 3.000000 CX: 3 CY: 5\n"},
        {&cloud,
         1,
         {-1.5f, 0.25f, 4.0f},
         "Cloud name: Scan,  Point Idx: 1  X: -1.500000  Y: 0.250000  Z: 4.000000",
         "Cloud name: Scan,  Point Idx: 1  X: -1.500000  Y: 0.250000  Z: 4.000000\n"},
        {&mesh, 1, {m1[0], m1[1], m1[2]}, "", ""},
        {&soup,
         0,
         {7.0f, 8.0f, 9.0f},
         "Cloud name: Soup,  Point Idx: 0  X: 7.000000  Y: 8.000000  Z: 9.000000",
         "Cloud name: Soup,  Point Idx: 0  X: 7.000000  Y: 8.000000  Z: 9.000000\n"},
        {&indexed,
         0,
         {0.5f, 0.5f, 0.5f},
         "Cloud name: Indexed,  Point Idx: 0  X: 0.500000  Y: 0.500000  Z: 0.500000",
         "Cloud name: Indexed,  Point Idx: 0  X: 0.500000  Y: 0.500000  Z: 0.500000\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object->GetName());
        // The length of the log before the pick is the place where the new text starts, so the
        // line of this row can be cut out alone.
        const size_t logged = tools.LogText().size();
        tool->OnObjectPicked(row.object, row.index, 0, kHit, MouseKeyLeft);
        EXPECT_EQ(tool->pickedIndex, row.index);
        // Compared without a tolerance, because the values are taken over from the object's point
        // and not computed.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(tool->pickedPosition[k], row.position[k]) << "the object's point, not the hit point";
        const std::string logLine = tools.LogText().substr(logged);
        // For the mesh only the start of the line is compared, as its coordinates come from the
        // helper. A mesh point must not print CX either.
        if (row.object == &mesh) {
            EXPECT_EQ(tool->readout.rfind("Cloud name: Jaw,  Point Idx: 1  X: ", 0), 0u) << tool->readout;
            EXPECT_EQ(logLine.rfind("Cloud name: Jaw,  Point Idx: 1  X: ", 0), 0u) << logLine;
            EXPECT_EQ(logLine.find("CX"), std::string::npos);
            continue;
        }
        EXPECT_EQ(tool->readout, row.readout);
        EXPECT_EQ(logLine, row.logLine);
    }
    tool->Cancel();
}

TEST(PointInfo, OtherKindsAndIndicesOutsideTheObjectKeepThePreviousPoint)
{
    ToolDocument tools;
    tools.CaptureLog();
    CObjPtCloud cloud;
    cloud.SetName("Scan");
    const float a[3] = {1.0f, 2.0f, 3.0f};
    cloud.AddPoint(CORVAPt::At(a));
    orvena::test::TestObject plane(kindPlane);
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    auto* tool = OpenPointInfo({&cloud});
    // A valid pick sets the state that all the refused picks below have to leave as it is.
    tool->OnObjectPicked(&cloud, 0, 0, kHit, MouseKeyLeft);
    const std::string readout = tool->readout;
    const size_t logged = tools.LogText().size();

    struct Row {
        const char* what;
        CORVAObject* object;
        int index;
    };
    // Both upper limits are tested at the first index that does not exist: the cloud has one
    // point, so 1 is outside, and the tetrahedron has four corners, so 4 is outside. The plane is
    // refused for its kind, although index 0 looks valid.
    for (const Row& row : {Row{"a plane", &plane, 0}, Row{"past the cloud", &cloud, 1},
                           Row{"a negative index", &cloud, -1}, Row{"past the mesh", &mesh, 4}}) {
        SCOPED_TRACE(row.what);
        tool->OnObjectPicked(row.object, row.index, 0, kHit, MouseKeyLeft);
        EXPECT_EQ(tool->pickedIndex, 0);
        EXPECT_EQ(tool->pickedPosition[2], 3.0f);
        EXPECT_EQ(tool->readout, readout);
    }
    EXPECT_EQ(tools.LogText().size(), logged) << "nothing logged";
    tool->Cancel();
}

TEST(PointInfo, AStackPickShowsTheReadOutAndLogsNothing)
{
    ToolDocument tools;
    tools.CaptureLog();
    orvena::test::TestObject stack(kindCTImageStack);
    stack.SetName("CT");
    auto* tool = OpenPointInfo({&stack});
    const size_t logged = tools.LogText().size();

    // Without the image-stack library a stack pick shows nothing.
    tool->readout = "earlier";
    tool->OnObjectPicked(&stack, 12, 34, kHit, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "");

    struct Call {
        const CORVAObject* stack;
        int column, row;
    };
    // Declared before the scope below, so it is destroyed after it. The function in the slot
    // refers to this list and is gone before the list ends.
    std::vector<Call> calls;
    StackReadoutScope scope([&calls](const CORVAObject& s, int column, int row, float& grey, int& absolute) {
        calls.push_back({&s, column, row});
        // Returning false reports that the stack has no such pixel. Columns from 100 on play that
        // part, and the last pick of the test uses it.
        if (column >= 100)
            return false;
        grey = 0.25f;
        absolute = 16383;
        return true;
    });
    const int updates = tools.views.updates;
    // For a stack the two index arguments are not a point and a triangle but the column and row of
    // the pixel, which the checks on the recorded call confirm.
    tool->OnObjectPicked(&stack, 12, 34, kHit, MouseKeyLeft);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].stack, &stack);
    EXPECT_EQ(calls[0].column, 12);
    EXPECT_EQ(calls[0].row, 34);
    EXPECT_EQ(tool->readout, "Cloud name: CT,  Point Idx: 12/34,  Greyval: 0.250000, Abs: 16383");
    // The column is kept as the picked index, while the row appears in the readout only.
    EXPECT_EQ(tool->pickedIndex, 12);
    EXPECT_EQ(tool->pickedPosition[0], 9.0f) << "a stack's point is the hit point";
    EXPECT_GT(tools.views.updates, updates) << "all views redraw";
    // A pixel the stack does not hold shows nothing.
    tool->OnObjectPicked(&stack, 100, 0, kHit, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "");
    EXPECT_EQ(tools.LogText().size(), logged) << "a stack pick logs nothing";
    tool->Cancel();
}

CObjTriMesh TwoTrianglesAtRightAngles()
{
    // One triangle in the plane z = 0, one in the plane x = 0 (normal along x).
    CObjTriMesh mesh;
    // The triangles repeat the two corners on their common edge instead of sharing them, so each
    // has three vertices of its own and neither affects the other's vertex normals.
    const float p[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& q : p)
        mesh.AddVertex(CORVAPt::At(q));
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(3, 4, 5);
    mesh.m_vTriangles.emplace_back(0, 1, 1);   // degenerate
    // Has to follow the last triangle, since the angle tool relies on the normals.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(TriangleAngle, TwoPicksGiveTheAngleAndAThirdStartsOver)
{
    ToolDocument tools;
    tools.CaptureLog();
    CObjTriMesh mesh = TwoTrianglesAtRightAngles();
    auto* tool = new CEditNrvAngleDlg;
    tool->SetObjectList({&mesh});
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);

    const float p[3] = {0.2f, 0.2f, 0.0f};
    // The third argument is the triangle, and it decides the result. The point index and the
    // position stay the same in all picks of this test.
    tool->OnObjectPicked(&mesh, 0, 0, p, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "Triangle 0, normal: 0.00000 / 0.00000 / 1.00000");
    EXPECT_NE(tools.LogText().find("Triangle 0, normal: 0.00000 / 0.00000 / 1.00000\n"), std::string::npos);
    tool->OnObjectPicked(&mesh, 0, 1, p, MouseKeyLeft);
    // The normals are (0, 0, 1) and (1, 0, 0). Their dot product is 0, which gives 90 degrees.
    EXPECT_EQ(tool->readout, "Angle between triangles: 90.00000");
    EXPECT_EQ(tool->triangles, (std::vector<int>{0, 1}));
    // With a full pair stored, the third pick empties the list and stands as the first triangle of
    // a new pair.
    tool->OnObjectPicked(&mesh, 0, 0, p, MouseKeyLeft);
    EXPECT_EQ(tool->triangles, std::vector<int>{0});
    // Picking the same triangle twice is allowed and counts as a pair, with an angle of 0.
    tool->OnObjectPicked(&mesh, 0, 0, p, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "Angle between triangles: 0.00000") << "equal normals";

    // Picks that cannot give a normal are passed over.
    CObjPtCloud cloud;
    cloud.AddPoint(CORVAPt::At(p));
    // This object reports the kind of a mesh without being a CObjTriMesh. The tool must not trust
    // the kind alone, because it would then read triangles that are not there.
    orvena::test::TestObject meshKindStranger(kindTriMesh);
    // The mesh has triangles 0 to 2, so 3 is just past the end and -1 just before the start.
    // Triangle 2 exists but has two equal corners, so it spans no area and has no normal. The last
    // entry has no object at all.
    for (auto [object, triangle] : std::vector<std::pair<CORVAObject*, int>>{{&cloud, 0},
                                                                             {&meshKindStranger, 0},
                                                                             {&mesh, 3},
                                                                             {&mesh, -1},
                                                                             {&mesh, 2},
                                                                             {nullptr, 0}}) {
        tool->OnObjectPicked(object, 0, triangle, p, MouseKeyLeft);
        // The pair was complete before these picks. A refused pick must not even start a new pair,
        // so both triangles and the angle stay.
        EXPECT_EQ(tool->triangles, (std::vector<int>{0, 0})) << triangle;
        EXPECT_EQ(tool->readout, "Angle between triangles: 0.00000");
    }
    tool->Cancel();
}

TEST(PointTools, EscapeEndsThemAndADoubleClickDoesNot)
{
    // Made before the document and the tools, so the context is still there when they are taken
    // down.
    GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    ToolDocument tools;
    CObjTriMesh mesh = TwoTrianglesAtRightAngles();
    const float p[3] = {0.2f, 0.2f, 0.0f};
    for (bool angle : {false, true}) {
        SCOPED_TRACE(angle ? "angle" : "point info");
        // The casts bring both tools to their common base, which the conditional needs for a
        // single type.
        CInteractionDlg* tool = angle ? static_cast<CInteractionDlg*>(new CEditNrvAngleDlg)
                                      : static_cast<CInteractionDlg*>(new CEditPointInfoDlg);
        tool->SetObjectList({&mesh});
        tool->Create(CInteractionDlg::EmptyTemplate);
        // Picks first, so that Draw has something marked to show.
        tool->OnObjectPicked(&mesh, 0, 0, p, MouseKeyLeft);
        tool->Draw();
        // Differs from the point distance tools, which end on a double click.
        tool->OnLButtonDblClk(MouseKeyLeft, 5, 5);
        EXPECT_EQ(tools.views.Current(), tool) << "a double click leaves the tool open";
        // Only Escape ends these two by the user's hand here. The tool must then no longer be
        // current, and the busy count has to be back at 0.
        tool->OnKeyDown(VirtualKeyEscape, 1, 0);
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(tools.doc.m_nBusy, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(PointInfoDispatch, BothCommandsOpenThePointInformationToolOnTheSelection)
{
    ToolDocument tools;
    orvena::analysis::RegisterMeasuringToolDispatch();
    CObjTriMesh jaw = orvena::test::MakeTetrahedron();
    // Two commands lead to the same tool, so the same checks apply to both.
    for (int id : {cmd::PointInfo, cmd::VoxelInfo}) {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = {&jaw};
        // The count has to stay equal through the dispatch: neither the dispatcher nor the opening
        // of this tool may redraw the views.
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        auto* tool = dynamic_cast<CEditPointInfoDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{&jaw});
        EXPECT_EQ(tools.views.updates, updates) << "redraw off";
        // Ends the tool before the next command, so that the next pass cannot find this one still
        // open.
        tool->Cancel();
    }
    // One registration call sets up the distance and the information commands together, so all
    // four are taken out and not just the two used here.
    for (int id : {cmd::PointDistance3D, cmd::PointDistance2D, cmd::PointInfo, cmd::VoxelInfo})
        CORVADispatcher::Unregister(id);
}

}   // namespace

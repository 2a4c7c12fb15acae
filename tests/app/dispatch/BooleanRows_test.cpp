// The Boolean, offset and clipping command table in the running program:
// each case's record, what the two-group cases offer as the second input,
// the operand order of the difference and of the clip, empty results, and
// the offset of a polyline.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/CMainFrame.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CNRTOffsetDlg.h"

ORVENA_DISPATCH_ROWS_COVER(BooleanRows, 33339, 33345, 33436, 33437, 33438, 33448, 33529, 33530);

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::document::CasePattern;
using orvena::document::LeaveOut;
using orvena::platform::DialogModel;
using orvena::test::dispatch::AsksOnce;

constexpr int Intersect = 33339;
constexpr int Polygons = 33345;
constexpr int Unite = 33436;
constexpr int Subtract = 33437;
constexpr int IntersectionCurves = 33438;
constexpr int OffsetPolyline = 33448;
constexpr int ClipMesh = 33529;
constexpr int OffsetMesh = 33530;

// The mesh's extent along x, from its own bounding box.
std::pair<float, float> ExtentX(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    mesh.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    return {x0, x1};
}

class BooleanRows : public orvena::test::dispatch::DispatchRows {};

TEST_F(BooleanRows, EachCaseIsBoundOnceWithItsRecord)
{
    const CasePattern request = CasePattern::Request;
    const orvena::document::CaseRequest secondMesh{1, "Select Mesh2", {2}, 1, LeaveOut::Primary};
    orvena::test::dispatch::ExpectTableRecords(
        "boolean", {
                       {Intersect, request, "CORVABoole::IntersectCommand", AsksOnce, {secondMesh}},
                       {Polygons,
                        request,
                        "CORVABoole::PolygonsOfTriangleCommand",
                        AsksOnce,
                        {{1, "Select Curves", {1}, 0, LeaveOut::Primary}}},
                       {Unite, request, "CORVABoole::UniteCommand", AsksOnce, {secondMesh}},
                       {Subtract, request, "CORVABoole::SubtractCommand", AsksOnce, {secondMesh}},
                       {IntersectionCurves, request, "CORVABoole::IntersectionCurvesCommand", AsksOnce, {secondMesh}},
                       {OffsetPolyline, CasePattern::Call, "CORVAOffsetPolyline::OffsetPolylineCommand", "leaves"},
                       {ClipMesh,
                        request,
                        "CNRT_Main::ClipMeshCommand",
                        AsksOnce,
                        {{1, "Select Polyline", {1}, 1, LeaveOut::None}}},
                       {OffsetMesh,
                        request,
                        "CNRT_Main::OffsetMeshCommand",
                        AsksOnce,
                        {{1, "Select Outer Mesh", {2}, 1, LeaveOut::Primary}}},
                   });
}

TEST_F(BooleanRows, TheSecondInputIsOfferedAsEachTableRowSays)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    CObjTriMesh* box = AddMesh(orvena::test::MakeBox(30, 0, 0, 32, 2, 2), "Box");
    CObjPtCloud* line = AddClosedPolyline();
    CObjPtCloud* cloud = AddCubeCloud();
    CObjPtCloud* second = AddClosedPolyline("Second outline");
    // The first mesh is never offered again.
    for (const int id : {Intersect, Unite, Subtract, IntersectionCurves})
        ExpectOffers(id, {cube}, "Select Mesh2", 1, {sphere, box});
    ExpectOffers(OffsetMesh, {cube}, "Select Outer Mesh", 1, {sphere, box});
    ExpectOffers(Polygons, {cube, line}, "Select Curves", 0, {cloud, second});
    // Every polyline, one of the first group too.
    ExpectOffers(ClipMesh, {cube, line}, "Select Polyline", 1, {line, cloud, second});
}

// The first chosen mesh minus the second: the other order gives the other
// difference.
TEST_F(BooleanRows, SubtractTakesTheSecondMeshFromTheFirst)
{
    for (const bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst ? "box minus bar" : "bar minus box");
        NextRow();
        CObjTriMesh* box = AddMesh(orvena::test::MakeBox(0, 0, 0, 2, 2, 2), "Box");
        CObjTriMesh* bar = AddMesh(orvena::test::MakeBox(1, 0.5f, 0.5f, 3, 1.5f, 1.5f), "Bar");
        AnswerKeepOldData("Difference", true);
        Select(1, {boxFirst ? box : bar});
        EXPECT_TRUE(Dispatch(Subtract));
        const std::vector<CORVAObject*> results = ObjectsWithStatus("Diff");
        ASSERT_EQ(results.size(), 1u);
        const auto [x0, x1] = ExtentX(*static_cast<CObjTriMesh*>(results[0]));
        EXPECT_NEAR(x0, boxFirst ? 0.0f : 2.0f, 1e-4f);
        EXPECT_NEAR(x1, boxFirst ? 2.0f : 3.0f, 1e-4f);
        EXPECT_EQ(ViewHints().back(), 1);
    }
}

// Apart boxes intersect to nothing: nothing is added, and without "Keep old
// data" both still leave into the undo step; Undo brings them back.
TEST_F(BooleanRows, AnEmptyIntersectionAddsNothingAndStillTakesBothOut)
{
    CObjTriMesh* a = AddMesh(orvena::test::MakeBox(0, 0, 0, 1, 1, 1), "A");
    CObjTriMesh* b = AddMesh(orvena::test::MakeBox(3, 0, 0, 4, 1, 1), "B");
    AnswerKeepOldData("Intersection", false);
    Select(1, {a});
    EXPECT_TRUE(Dispatch(Intersect));
    EXPECT_TRUE(Objects().empty());
    EXPECT_TRUE(Undo());
    const std::vector<CORVAObject*> back = Objects();
    EXPECT_EQ(back.size(), 2u);
    EXPECT_TRUE(std::find(back.begin(), back.end(), a) != back.end());
    EXPECT_TRUE(std::find(back.begin(), back.end(), b) != back.end());
}

// A box inside a larger one leaves nothing when the larger is subtracted:
// nothing is added and the main window is titled "untitled - Orvena"
// (before the dispatcher's update titles it after the document). The union
// shares the retitling; two closed meshes, which it requires, never unite to
// nothing.
TEST_F(BooleanRows, AnEmptyDifferenceRetitlesTheMainWindow)
{
    std::vector<std::string> titles;
    const QMetaObject::Connection watch =
        QObject::connect(&Frame(), &QWidget::windowTitleChanged,
                         [&titles](const QString& t) { titles.push_back(t.toStdString()); });
    CObjTriMesh* inner = AddMesh(orvena::test::MakeBox(0.2f, 0.3f, 0.1f, 0.7f, 0.6f, 0.8f), "Inner");
    AddMesh(orvena::test::MakeBox(-1.0f, -0.9f, -1.1f, 2.0f, 2.1f, 1.9f), "Outer");
    AnswerKeepOldData("Difference", true);
    Select(1, {inner});
    EXPECT_TRUE(Dispatch(Subtract));
    QObject::disconnect(watch);
    EXPECT_TRUE(ObjectsWithStatus("Diff").empty());
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), "untitled - Orvena") != titles.end())
        << ::testing::PrintToString(titles);
}

TEST_F(BooleanRows, IntersectionCurvesOfTwoOverlappingBoxes)
{
    CObjTriMesh* cube = AddCube();
    AddMesh(orvena::test::MakeBox(5, 2, 2, 15, 8, 8), "Box");
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(IntersectionCurves));
    EXPECT_EQ(ObjectsWithStatus("Curve 1").size(), 1u) << ::testing::PrintToString(StatusTexts());
    EXPECT_EQ(ViewHints().back(), 1);
}

TEST_F(BooleanRows, OffsetPolylineGivesItsNumberedOffset)
{
    CObjPtCloud* outline = AddClosedPolyline();
    AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Offset Polyline");
        return true;
    });
    Select(1, {outline});
    EXPECT_TRUE(Dispatch(OffsetPolyline));
    EXPECT_EQ(ObjectsWithStatus("Offset 0").size(), 1u) << ::testing::PrintToString(StatusTexts());
    EXPECT_EQ(ViewHints().back(), 1);
}

// The clip gets the polyline first and the mesh second: only so does it ask
// its question (Cancel changes nothing).
TEST_F(BooleanRows, ClipMeshHandsThePolylineFirst)
{
    CObjTriMesh* sphere = AddSphere();
    CObjPtCloud* line = AddClosedPolyline();
    AnswerKeepOldData("Clip Mesh", true, false);
    Select(1, {sphere});
    EXPECT_TRUE(Dispatch(ClipMesh));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{line});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{sphere, line}));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

TEST_F(BooleanRows, OffsetMeshAsksForItsParametersWithTheOuterMesh)
{
    CObjTriMesh* inner = AddCube("Inner");
    CObjTriMesh* outer = AddMesh(orvena::test::MakeBox(-1, -1, -1, 11, 11, 11), "Outer");
    AnswerCancel(CNRTOffsetDlg::IDD);
    Select(1, {inner});
    EXPECT_TRUE(Dispatch(OffsetMesh));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{outer});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{inner, outer}));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

}   // namespace

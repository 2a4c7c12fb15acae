// "Mesh Slices" (32935) through the dispatcher: the slice count asked, the
// finder called with it, the triangle cloud in place of the stump until Undo,
// the point-moving tool handed the triangulator, and every path on which
// nothing is added (Cancel, a count that cannot go round the axis, no closed
// line, slices that do not fit, no finder installed, not one cloud), and
// the whole command on a margin stump with the matching library's finder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "registration/features/PrepLineFinderCommands.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"
#include "support/StumpSlices.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Runs the command against one document holding a scripted stump cloud and reads the outcome from
// the document, its undo list, the dialogs and the captured tool call. SetUp fills the cloud and
// installs an opener that stores its arguments in tool. A test then installs a finder, scripts the
// dialogs and messages in the order they will come, and calls Run, which has finished the command
// when it returns. Expectations therefore have to be scripted before Run, and services.ui.Done()
// afterwards shows that they were used up.
constexpr const char* kNoFinder =
    "Mesh Slices needs the preparation-line finder of the matching library, which is not installed.";

// What the scripted point-moving tool was given; it keeps the triangulator
// until the test lets it go.
struct ToolCall {
    // Owning this keeps the triangulator alive after the command has returned, so a test can go on
    // correcting the mesh with it. The two pointers below are borrowed.
    std::unique_ptr<CStructuredTriangulation> triangulator;
    // Null when the stump was replaced, the stump itself when the old data was kept.
    CObjPointCloud* source = nullptr;
    CObjTriangCloud* triangles = nullptr;
    int opened = 0;
};

class MeshSlicesCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setter returns the opener it displaces, which is kept for TearDown. The lambda
        // captures this, so it must not stay installed after the fixture is gone.
        m_previousTool =
            CStructuredTriangulation::SetPointToolOpener([this](std::unique_ptr<CStructuredTriangulation> triangulator,
                                                                CObjPointCloud* source, CObjTriangCloud& triangles) {
                tool.triangulator = std::move(triangulator);
                tool.source = source;
                tool.triangles = &triangles;
                ++tool.opened;
            });
        // The document gets this pointer below and the tests do not delete it. The fixture keeps
        // it for comparison, even after the command has taken the cloud out of the document.
        stumpCloud = new CObjPointCloud(0, 1);
        for (const auto& contour : stump.contours)
            for (const auto& p : contour)
                stumpCloud->AddNewPoint(p[0], p[1], p[2]);
        stumpCloud->ComputeBoundingBox();
        doc.AddObject(nullptr, stumpCloud, 0);
        stumpCloud->SetName("Stump");
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so a triangulator still held here goes
        // while the document and its clouds exist.
        tool.triangulator.reset();
        CStructuredTriangulation::SetPointToolOpener(std::move(m_previousTool));
    }

    // Takes the route of a menu command: command id, slot and selection are set on the document,
    // then the dispatcher picks the handler. An empty selection is a valid argument and is used to
    // test the refusal.
    void Run(const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = cmd::MeshSlices;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }
    void ExpectSlices(float count, bool keepOldData, bool ok = true)
    {
        // The handler runs later, inside Run, when the parameters of ExpectSlices are gone, hence
        // the capture by value. It also checks that the dialog starts at 200 whatever was typed in
        // an earlier run of the same test. Returning false plays Cancel.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Slices (QNM)");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Number of circular slices:");
            EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 200.0);
            m.SetFloat(dlg::SingleParamValue, count);
            m.SetBool(dlg::SingleParamKeepOldData, keepOldData);
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it holds the document's address, so it is undone before the
    // document is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::test::StumpSlices stump = orvena::test::MakeStumpSlices(16, 24);
    CObjPointCloud* stumpCloud = nullptr;
    ToolCall tool;

private:
    CStructuredTriangulation::PointToolOpener m_previousTool;
};

TEST_F(MeshSlicesCommandTest, TheTriangleCloudReplacesTheStumpAndTheToolCorrectsItUntilUndo)
{
    auto script = orvena::test::StumpFinderScript(stump);
    orvena::test::ScopedSliceFinder finder(script);
    doc.BeginUndoStep("Before");
    // The fraction is there on purpose: 16.7 has to reach the finder as 16 sections, cut off and
    // not rounded to 17.
    ExpectSlices(16.7f, false);
    Run({stumpCloud});
    EXPECT_TRUE(services.ui.Done());

    // The finder saw the stump's points and the whole slice count.
    ASSERT_EQ(script->calls, 1);
    EXPECT_EQ(static_cast<int>(script->points.size()), stumpCloud->GetNumPoints());
    EXPECT_EQ(script->parameters.sections, 16);
    EXPECT_EQ(script->parameters.boxSizeAverage, 6.0f);
    EXPECT_EQ(script->parameters.neighbourhood, 1.0f);
    EXPECT_EQ(script->parameters.separation, 14.0f);
    EXPECT_EQ(script->parameters.boxSizeApprox, 4.5f);
    EXPECT_EQ(script->parameters.zCutHeight, 0.75f);

    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* triangles = dynamic_cast<CObjTriangCloud*>(doc.m_Objects.GetFirst());
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->GetKind(), 15);
    EXPECT_EQ(triangles->GetName(), "Stump");
    EXPECT_EQ(triangles->GetStatus(), "Meshed");
    // The stump can still be read although it left the document, because the undo step holds it as
    // a removed object.
    EXPECT_FLOAT_EQ(triangles->GetMinSideLength(), 100.0f * stumpCloud->GetAveragePointDistance());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Structured triangulation");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{stumpCloud});
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    orvena::test::MeshCheck check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*triangles));
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // With 16 slices the mesh has 16 open edges, one for each slice, so the border is the rim
    // along the preparation line and there is no further hole.
    EXPECT_EQ(check.boundaryEdges, 16);

    // The tool got the triangulator with the slices, no source, the cloud.
    ASSERT_EQ(tool.opened, 1);
    ASSERT_NE(tool.triangulator, nullptr);
    EXPECT_EQ(tool.source, nullptr);
    EXPECT_EQ(tool.triangles, triangles);
    EXPECT_EQ(tool.triangulator->GetNumSlices(), 16);
    EXPECT_EQ(tool.triangulator->prepLine, stump.prepLine);
    // A correction as the tool makes it.
    tool.triangulator->prepLine[3] -= 2;
    EXPECT_EQ(tool.triangulator->TriangulateContours(*triangles, tool.triangulator->prepLine), 0);
    check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*triangles));
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 16);
    // Let go before Undo takes the triangle cloud out of the document; the cloud is not touched
    // again after this.
    tool.triangulator.reset();

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    EXPECT_EQ(doc.m_Objects.GetFirst(), stumpCloud);
}

TEST_F(MeshSlicesCommandTest, KeepOldDataHidesTheStumpAndHandsItToTheTool)
{
    orvena::test::ScopedSliceFinder finder(orvena::test::StumpFinderScript(stump));
    ExpectSlices(200.0f, true);
    Run({stumpCloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    // Hidden but still in the document, which is why the count above is two and why the tool can
    // be given it as source.
    EXPECT_EQ(stumpCloud->GetVisible(), 0);
    EXPECT_EQ(tool.source, stumpCloud);
    ASSERT_NE(tool.triangles, nullptr);
    EXPECT_EQ(tool.triangles->GetStatus(), "Meshed");
}

// The failing runs share one document, so anything a refused run leaves behind would show in the
// checks at the end. The label "Before" shows that no undo step was opened.
TEST_F(MeshSlicesCommandTest, NothingIsAddedOnCancelABadCountNoLineOrUnusableSlices)
{
    auto script = orvena::test::StumpFinderScript(stump);
    orvena::test::ScopedSliceFinder finder(script);
    doc.BeginUndoStep("Before");

    // 50 is an acceptable count, so it is the Cancel alone that stops the command, before the
    // finder is called and without a message.
    ExpectSlices(50.0f, false, false);
    Run({stumpCloud});
    EXPECT_EQ(script->calls, 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Before");

    // Fewer than three slices cannot go round the axis.
    for (float count : {2.9f, 0.0f, -5.0f, 1e12f}) {
        // 2.9 lies just under the limit of 3, and 1e12 is beyond 10000 and also beyond a 32-bit
        // int, so the range has to be tested on the float before it is converted. One dialog and
        // one message are scripted per count: the command ends after the message and does not ask
        // again.
        ExpectSlices(count, false);
        services.ui.ExpectMessage("Please enter a number between 3.000 and 10000.000");
        Run({stumpCloud});
    }
    EXPECT_EQ(script->calls, 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Before");

    script->found = false;
    ExpectSlices(16.0f, false);
    services.ui.ExpectMessage("No closed PL could be found!!!");
    Run({stumpCloud});
    // The first call in this test: the cancelled and out-of-range runs above did not reach the
    // finder.
    EXPECT_EQ(script->calls, 1);

    // A finder that reports success with an entry past its contour's end.
    script->found = true;
    // A contour of n points has valid entries 0 to n-1, so n is the smallest wrong one. The
    // command has to notice it before meshing, as the entry would index past the contour.
    script->result.prepLine[4] = static_cast<int32_t>(stump.contours[4].size());
    ExpectSlices(16.0f, false);
    services.ui.ExpectMessage("The preparation-line finder returned slices that cannot be meshed.");
    Run({stumpCloud});

    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    EXPECT_EQ(doc.m_Objects.GetFirst(), stumpCloud);
    EXPECT_EQ(stumpCloud->GetVisible(), 1);
    EXPECT_EQ(tool.opened, 0);
}

TEST_F(MeshSlicesCommandTest, WithoutAFinderItSaysSoAndWithoutOneCloudItAsksNothing)
{
    // No dialog is scripted: the missing finder is reported before the user is asked for a count.
    services.ui.ExpectMessage(kNoFinder);
    Run({stumpCloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);

    // With a finder installed, the selection is the one thing left that can stop the next two
    // runs, first with two clouds and then with none. Neither may open a dialog or show a message.
    orvena::test::ScopedSliceFinder finder(orvena::test::StumpFinderScript(stump));
    auto* second = new CObjPointCloud(0, 1);
    second->AddNewPoint(0, 0, 0);
    doc.AddObject(nullptr, second, 0);
    Run({stumpCloud, second});
    Run({});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(tool.opened, 0);
}

TEST_F(MeshSlicesCommandTest, WithoutTheToolTheCloudStaysAndTheTriangulatorGoes)
{
    // Replaces the fixture's opener, so tool stays empty and the result has to be looked up in the
    // document. TearDown still puts the earlier opener back.
    CStructuredTriangulation::SetPointToolOpener(nullptr);
    orvena::test::ScopedSliceFinder finder(orvena::test::StumpFinderScript(stump));
    ExpectSlices(16.0f, false);
    Run({stumpCloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* triangles = dynamic_cast<CObjTriangCloud*>(doc.m_Objects.GetFirst());
    ASSERT_NE(triangles, nullptr);
    EXPECT_GT(triangles->GetNumTriangles(), 0);
}

TEST_F(MeshSlicesCommandTest, TheMatchingLibraryFinderMeshesAMarginStump)
{
    orvena::test::StumpShape shape;
    shape.centreX = -2.0f;
    shape.marginTilt = 0.5f;
    auto* cloud = new CObjPointCloud(0, 1);
    for (const CORVAPt& p : orvena::test::MakeMarginStumpCloud(shape, 0.1f).m_vPoints)
        cloud->AddNewPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    cloud->SetName("Margin");
    // The factory is global to the process. It is restored straight after Run, ahead of the ASSERT
    // lines, because a failing ASSERT leaves the test at once and would leave the factory set for
    // later tests.
    const auto previous =
        orvena::mesh::SetSlicePrepLineFinderFactory(orvena::registration::CreateKPSlicePrepLineFinder);
    ExpectSlices(200.0f, false);
    Run({cloud});
    orvena::mesh::SetSlicePrepLineFinderFactory(previous);
    EXPECT_TRUE(services.ui.Done());

    ASSERT_EQ(tool.opened, 1);
    ASSERT_NE(tool.triangulator, nullptr);
    // The fixture's stump is still in the document beside the margin stump's mesh, so the result
    // is taken from the tool call and not from the first object.
    ASSERT_NE(tool.triangles, nullptr);
    EXPECT_EQ(tool.triangles->GetName(), "Margin");
    EXPECT_EQ(tool.triangles->GetStatus(), "Meshed");
    EXPECT_GT(tool.triangles->GetNumTriangles(), 0);
    EXPECT_EQ(tool.triangulator->GetNumSlices(), 200);
    EXPECT_EQ(tool.triangulator->prepLine.size(), 200u);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*tool.triangles));
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Structured triangulation");
}

}   // namespace

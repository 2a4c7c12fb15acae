// Feature detection: Detect Prepline with a stand-in finder and through 32906
// with the matching library's finder, the sharp-edge tool launchers, and the fillet experiments with the files they append to.

#include "registration/features/CORVAFeatureDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "registration/features/CDetectPreplineDlg.h"
#include "registration/features/PrepLineFinderCommands.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "support/MonitorCapture.h"
#include "support/StumpShapes.h"

namespace {

using Finder = CORVAFeatureDetection::PrepLineFinder;

struct P3 {
    float x, y, z;
};

CObjPointCloud* MakeCloud(const std::vector<P3>& points)
{
    auto* cloud = new CObjPointCloud(0, 1);
    for (const P3& p : points)
        cloud->AddNewPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    return cloud;
}

// A ring of 40 points at each of 5 heights: a stand-in stump.
std::vector<P3> Stump()
{
    std::vector<P3> points;
    for (int h = 0; h < 5; ++h)
        for (int i = 0; i < 40; ++i) {
            const double a = 2.0 * M_PI * i / 40.0;
            points.push_back(
                {static_cast<float>(3.0 * std::cos(a)), static_cast<float>(3.0 * std::sin(a)), static_cast<float>(h)});
        }
    return points;
}

// The profile across a fillet of radius r between the lines x = 0 (from
// y = 10 down) and y = 0 (out to x = 10), points about 0.1 apart; the
// theoretical edge is the origin.
std::vector<P3> FilletProfile(double r = 1.0)
{
    std::vector<P3> points;
    for (double y = 10.0; y > r + 1e-9; y -= 0.1)
        points.push_back({0.0f, static_cast<float>(y), 0.0f});
    const int arc = static_cast<int>(std::ceil(0.5 * M_PI * r / 0.1));
    for (int i = 0; i < arc; ++i) {
        const double a = M_PI + 0.5 * M_PI * i / arc;
        points.push_back({static_cast<float>(r + r * std::cos(a)), static_cast<float>(r + r * std::sin(a)), 0.0f});
    }
    for (double x = r; x <= 10.0 + 1e-9; x += 0.1)
        points.push_back({static_cast<float>(x), 0.0f, 0.0f});
    return points;
}

std::vector<std::string> Lines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class FeatureDetectionTest : public ::testing::Test {
public:
    FeatureDetectionTest() : m_override(&doc, nullptr, nullptr)
    {
        // Files written into the working folder would land here.
        std::filesystem::create_directories(workFolder);
        std::filesystem::current_path(workFolder);
    }
    ~FeatureDetectionTest() override
    {
        std::filesystem::current_path(m_savedFolder);
        CORVAFeatureDetection::SetPrepLineFinder({});
        CORVAFeatureDetection::SetSharpEdgeTools({});
    }

    CObjPointCloud* AddCloud(const std::vector<P3>& points, const char* name)
    {
        CObjPointCloud* cloud = MakeCloud(points);
        cloud->SetName(name);
        cloud->SetStatus("Scanned");
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    std::vector<CORVAObject*> Objects()
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    std::filesystem::path DataFile(const char* name) const { return capture.services.env.UserDataFolder() / name; }

    orvena::test::MonitorCapture capture;
    CORVADoc doc;
    std::filesystem::path workFolder = capture.services.env.root / "work";

private:
    std::filesystem::path m_savedFolder = std::filesystem::current_path();
    CORVAAfxObject::ScopedOverride m_override;
};

// What the stand-in finder saw.
struct FinderCall {
    int inputPoints = 0;
    float inputBox[6] = {0, 0, 0, 0, 0, 0};
    float firstPoint[3] = {0, 0, 0};
    float parameters[6] = {0, 0, 0, 0, 0, 0};   // box avg, neighbourhood, sections, separation, box approx, z cut
};

Finder Recording(std::vector<FinderCall>& calls, bool result, int cutPoints, int linePoints)
{
    return [&calls, result, cutPoints, linePoints](CKP_PointCloud& input, CKP_PointCloud& cut, CKP_PointCloud& line,
                                                   float boxAverage, float neighbourhood, int sections,
                                                   float separation, float boxApprox, float zCut, int& tracked) {
        FinderCall call;
        call.inputPoints = input.GetNumPoints();
        float* b = call.inputBox;
        input.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        input.GetPoint(0, call.firstPoint[0], call.firstPoint[1], call.firstPoint[2]);
        const float p[6] = {boxAverage, neighbourhood, static_cast<float>(sections), separation, boxApprox, zCut};
        std::copy(p, p + 6, call.parameters);
        calls.push_back(call);
        for (int i = 0; i < cutPoints; ++i)
            cut.AddPoint(static_cast<float>(i), 1.0f, 2.0f);
        cut.SetBoundingBox(0.0f, static_cast<float>(cutPoints), 1.0f, 1.0f, 2.0f, 2.0f);
        for (int i = 0; i < linePoints; ++i)
            line.AddPoint(10.0f + static_cast<float>(i), -1.0f, 0.5f * static_cast<float>(i));
        line.SetBoundingBox(10.0f, 10.0f + static_cast<float>(linePoints), -1.0f, -1.0f, 0.0f, 2.0f);
        tracked = linePoints;
        return result;
    };
}

}   // namespace

// The dialog's presets reach the finder in its argument order, with the
// cloud's points and box; the cut and the prep line come beside the cloud.
TEST_F(FeatureDetectionTest, DetectPreplineAddsTheCutAndThePrepline)
{
    CObjPointCloud* stump = AddCloud(Stump(), "Stump");
    std::vector<FinderCall> calls;
    CORVAFeatureDetection::SetPrepLineFinder(Recording(calls, true, 3, 4));
    capture.services.ui.ExpectDialog(CDetectPreplineDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Detect Prepline");
        EXPECT_FLOAT_EQ(m.GetFloat(CDetectPreplineDlg::IDC_BOX_SIZE_AVERAGE), 6.0f);
        EXPECT_FLOAT_EQ(m.GetFloat(CDetectPreplineDlg::IDC_NEIGHBOURHOOD), 1.0f);
        EXPECT_EQ(m.GetInt(CDetectPreplineDlg::IDC_SECTIONS), 200);
        EXPECT_FLOAT_EQ(m.GetFloat(CDetectPreplineDlg::IDC_SEPARATION), 14.0f);
        EXPECT_FLOAT_EQ(m.GetFloat(CDetectPreplineDlg::IDC_BOX_SIZE_APPROX), 4.5f);
        EXPECT_FLOAT_EQ(m.GetFloat(CDetectPreplineDlg::IDC_Z_CUT_HEIGHT), 0.75f);
        EXPECT_FALSE(m.GetBool(CDetectPreplineDlg::IDC_USE_ALL_POINTS));
        EXPECT_FALSE(m.Field(CDetectPreplineDlg::IDC_USE_ALL_POINTS).enabled);
        m.SetInt(CDetectPreplineDlg::IDC_SECTIONS, 150);
        m.SetFloat(CDetectPreplineDlg::IDC_Z_CUT_HEIGHT, 0.5);
        return true;
    });
    CORVAFeatureDetection().DetectPrepline(*stump);
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(capture.services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Prepline");

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].inputPoints, 200);
    const float expected[6] = {6.0f, 1.0f, 150.0f, 14.0f, 4.5f, 0.5f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(calls[0].parameters[k], expected[k]) << k;
    float box[6];
    stump->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(calls[0].inputBox[k], box[k]) << k;
    EXPECT_FLOAT_EQ(calls[0].firstPoint[0], 3.0f);

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], stump);
    struct Expected {
        const char* status;
        uint32_t colour;
        int displayMode;
        int points;
        float boxXMax;
    };
    const Expected results[] = {{"Cut", 0x0000FFu, 3, 3, 3.0f}, {"Prepline", 0x00FFFFu, 5, 4, 14.0f}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(results[k].status);
        auto* cloud = dynamic_cast<CObjPointCloud*>(objects[static_cast<size_t>(k) + 1]);
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetName(), "Stump");
        EXPECT_EQ(cloud->GetStatus(), results[k].status);
        EXPECT_EQ(cloud->GetColor(), results[k].colour);
        EXPECT_EQ(cloud->GetDisplayMode(), results[k].displayMode);
        EXPECT_EQ(cloud->OwnsPoints(), 1);
        ASSERT_EQ(cloud->GetNumPoints(), results[k].points);
        float b[6];
        cloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_FLOAT_EQ(b[1], results[k].boxXMax);
    }
    // The prep line keeps the finder's order.
    auto* line = static_cast<CObjPointCloud*>(objects[2]);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(line->GetPoint(i)->x, 10.0f + static_cast<float>(i));
    EXPECT_EQ(stump->GetStatus(), "Scanned");

    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stump});
}

// A failed search, and a success without a single prep-line point, add
// nothing and leave the cloud as it was and selected; the undo step stays
// open, empty.
TEST_F(FeatureDetectionTest, DetectPreplineThatFindsNoLineAddsNothing)
{
    struct Case {
        const char* name;
        bool result;
        int cutPoints;
        int linePoints;
    };
    const Case cases[] = {{"finder fails", false, 5, 5}, {"success without prep-line points", true, 5, 0}};
    CObjPointCloud* stump = AddCloud(Stump(), "Stump");
    doc.m_Selection1 = {stump};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FinderCall> calls;
        CORVAFeatureDetection::SetPrepLineFinder(Recording(calls, c.result, c.cutPoints, c.linePoints));
        capture.services.ui.ExpectDialog(CDetectPreplineDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
        capture.services.ui.ExpectMessage("No closed PL could be found!!!");
        CORVAFeatureDetection().DetectPrepline(*stump);
        EXPECT_TRUE(capture.services.ui.Done());
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stump});
        EXPECT_EQ(stump->GetNumPoints(), 200);
        EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{stump});
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Prepline");
        EXPECT_EQ(capture.services.status.WaitCursorDepth(), 0);
    }
}

// Cancel starts no undo step and runs no finder; with no finder installed
// no dialog opens at all.
TEST_F(FeatureDetectionTest, DetectPreplineCancelledOrWithoutFinderChangesNothing)
{
    CObjPointCloud* stump = AddCloud(Stump(), "Stump");
    doc.BeginUndoStep("Earlier");
    std::vector<FinderCall> calls;
    CORVAFeatureDetection::SetPrepLineFinder(Recording(calls, true, 3, 4));
    capture.services.ui.ExpectDialog(CDetectPreplineDlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    CORVAFeatureDetection().DetectPrepline(*stump);
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");

    CORVAFeatureDetection::SetPrepLineFinder({});
    CORVAFeatureDetection().DetectPrepline(*stump);
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_TRUE(capture.Contains("Prep-line finder: not installed"));
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stump});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
}

// Each indexed cloud of the selection in turn, each with its own dialog;
// a point cloud of the other kind is passed by.
TEST_F(FeatureDetectionTest, DetectPreplinesRunsOnEachIndexedCloudInSelectionOrder)
{
    std::vector<P3> shifted = Stump();
    for (P3& p : shifted)
        p.x += 20.0f;
    CObjPointCloud* second = AddCloud(shifted, "Second");
    CObjPointCloud* first = AddCloud(Stump(), "First");
    auto* other = new CObjPtCloud;
    doc.AddObject(nullptr, other, 1);
    std::vector<FinderCall> calls;
    CORVAFeatureDetection::SetPrepLineFinder(Recording(calls, true, 2, 2));
    for (int k = 0; k < 2; ++k)
        capture.services.ui.ExpectDialog(CDetectPreplineDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    CORVAFeatureDetection().DetectPreplines({second, other, nullptr, first});
    EXPECT_TRUE(capture.services.ui.Done());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[0].firstPoint[0], 23.0f);
    EXPECT_FLOAT_EQ(calls[1].firstPoint[0], 3.0f);
    EXPECT_EQ(Objects().size(), 3u + 4u);
}

// The installed finder through the dispatcher: the margin stump's part above
// the line and the line itself, one point per slice on the margin.
TEST_F(FeatureDetectionTest, DetectPreplineCommandRunsTheMatchingLibraryFinder)
{
    orvena::test::StumpShape shape;
    shape.centreX = 4.0f;
    shape.marginTilt = 1.0f;
    std::vector<P3> points;
    for (const CORVAPt& p : orvena::test::MakeMarginStumpCloud(shape, 0.05f).m_vPoints)
        points.push_back({p.x, p.y, p.z});
    CObjPointCloud* stump = AddCloud(points, "Stump");
    orvena::registration::RegisterPrepLineFinder();
    capture.services.ui.ExpectDialog(CDetectPreplineDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    doc.m_nCommandId = orvena::document::cmd::DetectPrepline;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({stump});
    DispatchCommand(&doc);
    CORVADispatcher::Unregister(orvena::document::cmd::DetectPrepline);
    orvena::mesh::SetSlicePrepLineFinderFactory({});
    EXPECT_TRUE(capture.services.ui.Done());

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    auto* cut = dynamic_cast<CObjPointCloud*>(objects[1]);
    auto* line = dynamic_cast<CObjPointCloud*>(objects[2]);
    ASSERT_TRUE(cut && line);
    EXPECT_EQ(cut->GetStatus(), "Cut");
    EXPECT_EQ(line->GetStatus(), "Prepline");
    ASSERT_EQ(line->GetNumPoints(), 200);
    for (int i = 0; i < line->GetNumPoints(); ++i) {
        const auto* p = line->GetPoint(i);
        const float a = std::atan2(p->y - shape.centreY, p->x - shape.centreX);
        // The dialog's cuts keep the line within 0.2 mm of a sharp margin
        // (CKP_PrepLineFinder_test's table says why not closer).
        EXPECT_NEAR(p->z, shape.MarginHeight(a), 0.2f) << i;
    }
    EXPECT_GT(cut->GetNumPoints(), stump->GetNumPoints() / 2);
    EXPECT_LT(cut->GetNumPoints(), stump->GetNumPoints());
    for (int i = 0; i < cut->GetNumPoints(); ++i) {
        const auto* p = cut->GetPoint(i);
        const float a = std::atan2(p->y - shape.centreY, p->x - shape.centreX);
        ASSERT_GE(p->z, shape.MarginHeight(a) - 0.2f) << i;
    }
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stump});
}

// Sharp edges opens the detection tool on the first selected object; the
// older launcher opens its own tool; empty slots open nothing and say so.
TEST_F(FeatureDetectionTest, SharpEdgeLaunchersOpenTheInstalledTools)
{
    CObjPointCloud* a = AddCloud(Stump(), "A");
    CObjPointCloud* b = AddCloud(Stump(), "B");
    std::vector<CORVAObject*> detected;
    int sharpEdges = 0;
    CORVAFeatureDetection::SetSharpEdgeTools(
        {[&](CORVAObject& object) { detected.push_back(&object); }, [&] { ++sharpEdges; }});
    CORVAFeatureDetection().DetectSharpEdgesCommand({b, a});
    CORVAFeatureDetection().DetectSharpEdgesCommand({});
    CORVAFeatureDetection().ShowSharpEdgesTool();
    EXPECT_EQ(detected, std::vector<CORVAObject*>{b});
    EXPECT_EQ(sharpEdges, 1);

    CORVAFeatureDetection::SetSharpEdgeTools({});
    CORVAFeatureDetection().DetectSharpEdges(*a);
    CORVAFeatureDetection().ShowSharpEdgesTool();
    EXPECT_TRUE(capture.Contains("Sharp-edge detection tool: not installed"));
    EXPECT_TRUE(capture.Contains("Sharp-edges tool: not installed"));
    EXPECT_EQ(detected.size(), 1u);
    EXPECT_EQ(Objects().size(), 2u);
}

// The theoretical edge of a right-angled fillet of 1 mm lies on its
// diagonal between the arc and the corner (the smoothed curve's end points
// sit a little inside the fillet, so their tangents meet short of the
// corner). It is appended to "theoedge.xyz" in the user's data folder, never
// in the working folder, and lies between the end points in the result
// cloud.
TEST_F(FeatureDetectionTest, FitTheoreticalEdgeWritesTheCornerToTheDataFolder)
{
    CObjPointCloud* profile = AddCloud(FilletProfile(), "Profile");
    CORVAFeatureDetection().FitTheoreticalEdge(*profile, 0.01f);
    CORVAFeatureDetection().FitTheoreticalEdge(*profile, 0.01f);

    EXPECT_FALSE(std::filesystem::exists(workFolder / "theoedge.xyz"));
    const std::vector<std::string> lines = Lines(DataFile("theoedge.xyz"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    double edge[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf  %lf  %lf", &edge[0], &edge[1], &edge[2]), 3);
    EXPECT_NEAR(edge[0], edge[1], 1e-4);
    EXPECT_GT(edge[0], 0.0);
    EXPECT_LT(edge[0], 0.2);   // the arc's midpoint is at 1 - 1/√2 = 0.29
    EXPECT_NEAR(edge[2], 0.0, 1e-6);

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u + 2u * 6u);
    const char* statuses[] = {"Fitted B-Spline curve (sampling)",
                              "Sample Cloud",
                              "Fitted B-Spline curve (analyze)",
                              "Tangent1",
                              "Tangent2",
                              "Fillet End Points"};
    const int kinds[] = {kindSplineCurve, kindPointCloud, kindSplineCurve, kindLine, kindLine, kindPointCloud};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(statuses[k]);
        EXPECT_EQ(objects[static_cast<size_t>(k) + 1]->GetStatus(), statuses[k]);
        EXPECT_EQ(objects[static_cast<size_t>(k) + 1]->GetKind(), kinds[k]);
        EXPECT_EQ(objects[static_cast<size_t>(k) + 1]->GetName(), "Profile");
    }
    EXPECT_EQ(static_cast<CObjPointCloud*>(objects[2])->GetNumPoints(), 100);
    auto* ends = static_cast<CObjPointCloud*>(objects[6]);
    EXPECT_EQ(ends->GetPointSize(), 8.0f);
    EXPECT_EQ(ends->GetDisplayMode(), 5);
    ASSERT_EQ(ends->GetNumPoints(), 3);
    EXPECT_NEAR(ends->GetPoint(1)->x, edge[0], 1e-5);
    EXPECT_NEAR(ends->GetPoint(1)->y, edge[1], 1e-5);
    // The fillet ends: near the vertical leg's end of the arc, then near
    // the horizontal one's, mirror images of each other.
    EXPECT_LT(ends->GetPoint(0)->x, 0.05);
    EXPECT_GT(ends->GetPoint(0)->y, 0.7);
    EXPECT_LT(ends->GetPoint(0)->y, 1.1);
    EXPECT_NEAR(ends->GetPoint(2)->x, ends->GetPoint(0)->y, 1e-4);
    EXPECT_NEAR(ends->GetPoint(2)->y, ends->GetPoint(0)->x, 1e-4);
    EXPECT_EQ(profile->GetStatus(), "Scanned");
}

// The experiments stop where their analysis cannot go on: a profile too
// short to fit, and one whose curvature peaks at an end of the curve (the
// first of equal values counts).
TEST_F(FeatureDetectionTest, FilletExperimentsStopWithoutAFitOrAnInnerPeak)
{
    std::vector<P3> straight;
    for (int i = 0; i <= 60; ++i)
        straight.push_back({0.1f * static_cast<float>(i), 0.0f, 0.0f});
    struct Case {
        const char* name;
        std::vector<P3> points;
        size_t addedByTheoreticalEdge;
        size_t addedByFilletEndPoints;
    };
    const Case cases[] = {
        {"five points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {3, 2, 0}}, 0, 0},
        {"a straight profile, its curvature 0 from the first sample on", straight, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.m_Objects.DeleteAll();
        CObjPointCloud* profile = AddCloud(c.points, "Profile");
        CORVAFeatureDetection().FitTheoreticalEdge(*profile, 0.05f);
        EXPECT_EQ(Objects().size(), 1u + c.addedByTheoreticalEdge);
        CORVAFeatureDetection().FindFilletEndPoints(*profile, 3, 0.1f);
        EXPECT_EQ(Objects().size(), 1u + c.addedByTheoreticalEdge + c.addedByFilletEndPoints);
    }
    for (const char* name : {"theoedge.xyz", "sigma.dat", "t1.dat"}) {
        EXPECT_FALSE(std::filesystem::exists(DataFile(name))) << name;
        EXPECT_FALSE(std::filesystem::exists(workFolder / name)) << name;
    }
}

// The end points of a fillet from one smoothing fit, σ and the first end
// point's chord parameter appended to their files, and the working curve's
// normal equations: all in the user's data folder, made for a user who has
// none yet.
TEST_F(FeatureDetectionTest, FindFilletEndPointsAppendsSigmaAndTheChordParameter)
{
    CObjPointCloud* profile = AddCloud(FilletProfile(), "Profile");
    std::filesystem::remove_all(capture.services.env.UserDataFolder());
    CORVAFeatureDetection().FindFilletEndPoints(*profile, 3, 0.1f);

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1]->GetStatus(), "Fitted B-Spline curve");
    EXPECT_EQ(objects[1]->GetKind(), kindSplineCurve);
    EXPECT_EQ(objects[2]->GetStatus(), "Fillet End Points");
    auto* ends = static_cast<CObjPointCloud*>(objects[2]);
    EXPECT_EQ(ends->GetPointSize(), 8.0f);
    ASSERT_EQ(ends->GetNumPoints(), 2);

    EXPECT_EQ(Lines(DataFile("sigma.dat")), std::vector<std::string>{"0.100000"});
    const std::vector<std::string> t1 = Lines(DataFile("t1.dat"));
    ASSERT_EQ(t1.size(), 1u);
    // The first end point lies on the vertical leg near the fillet: its
    // chord parameter is its way down the 10 mm leg over the profile's
    // length of about 9 + π/2 + 9 mm.
    const double length = 18.0 + 0.5 * M_PI;
    const double t = std::stod(t1[0]);
    EXPECT_NEAR(t, (10.0 - ends->GetPoint(0)->y) / length, 0.01);
    EXPECT_GT(t, 0.3);
    EXPECT_LT(t, 0.5);
    for (const char* name : {"AtA.dat", "DtGD.dat", "AtP.dat"})
        EXPECT_TRUE(std::filesystem::exists(DataFile(name))) << name;
    for (const char* name : {"sigma.dat", "t1.dat", "AtA.dat", "DtGD.dat", "AtP.dat"})
        EXPECT_FALSE(std::filesystem::exists(workFolder / name)) << name;
}

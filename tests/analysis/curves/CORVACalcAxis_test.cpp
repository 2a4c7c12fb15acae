// The stump axis from horizontal sections: the synthetic stump's axis from
// its cloud and its mesh, the median-area rule and the line fit through the
// section centres, the tilt limit, and "Calc Axis" through the dispatcher.

#include "analysis/curves/CORVACalcAxis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/StumpAxisCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/MonitorCapture.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::BulgeStumpShape;
using Section = CORVACalcAxis::AxisSection;

constexpr float Pi = 3.14159265f;

float AngleDegrees(const float* a, const float* b)
{
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::clamp(dot / (la * lb), -1.0f, 1.0f)) * 180.0f / Pi;
}

// Distance of p from the line through q along the unit direction d.
float DistanceToLine(const float* p, const float* q, const float* d)
{
    const float v[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const float t = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
    return std::sqrt(std::max(0.0f, v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - t * t));
}

// Rings of a cylinder of radius r about the vertical through (cx, cy).
CObjPtCloud CylinderCloud(float cx, float cy, float r, float height, float step)
{
    CObjPtCloud cloud;
    const int around = static_cast<int>(std::ceil(2.0f * Pi * r / step));
    for (float z = 0.0f; z <= height + 1e-4f; z += step)
        for (int i = 0; i < around; ++i) {
            const float a = 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(around);
            CORVAPt p;
            p.x = cx + r * std::cos(a);
            p.y = cy + r * std::sin(a);
            p.z = z;
            cloud.m_vPoints.push_back(p);
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CORVACalcAxis, TheSyntheticStumpsAxisFromItsCloudAndItsMeshLiesWithinOneDegree)
{
    struct Case {
        float cx, cy, tilt;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{12.5f, -3.0f, 0.0f}}) {
        SCOPED_TRACE(c.tilt);
        BulgeStumpShape shape;
        shape.centreX = c.cx;
        shape.centreY = c.cy;
        shape.tilt = c.tilt;
        float axis[3], onAxis[3];
        shape.Axis(axis);
        shape.AxisPoint(5.0f, onAxis);
        CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.15f);
        CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 120, 0.15f);
        for (const bool isMesh : {false, true}) {
            SCOPED_TRACE(isMesh ? "mesh" : "cloud");
            CORVACalcAxis calc;
            float point[3], direction[3];
            const int rc = isMesh ? calc.FindAxisOfMesh(mesh, point, direction)
                                  : calc.FindAxisOfCloud(cloud, point, direction);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(calc.Sections().size(), 20u);
            EXPECT_LT(AngleDegrees(direction, axis), 1.0f);
            EXPECT_NEAR(std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]),
                        1.0f, 1e-5f);
            EXPECT_LT(DistanceToLine(point, onAxis, axis), 0.1f);
        }
    }
}

TEST(CORVACalcAxis, ACleanCylinderKeepsTheTenCentresClosestToTheFirstLine)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = CylinderCloud(1.0f, 2.0f, 3.0f, 10.0f, 0.2f);
    CORVACalcAxis calc;
    float point[3], direction[3];
    ASSERT_EQ(calc.FindAxisOfCloud(cloud, point, direction), 0);
    ASSERT_EQ(calc.Sections().size(), 20u);
    // Sections from half the height to 88 % of it, 2 % apart.
    EXPECT_NEAR(calc.Sections().front().z, 5.0f, 0.05f);
    EXPECT_NEAR(calc.Sections().back().z, 8.8f, 0.05f);
    EXPECT_TRUE(log.Contains("10 out of 20 sections\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Dists:\n1: "));
    EXPECT_NEAR(point[0], 1.0f, 0.02f);
    EXPECT_NEAR(point[1], 2.0f, 0.02f);
    EXPECT_GT(direction[2], 0.9999f);
}

TEST(CORVACalcAxis, SectionsOutsideTwentyPercentOfTheMedianAreaAreDropped)
{
    // A margin or a neighbouring tooth widens one section's rectangle: it is
    // left out, and its far-off centre does not pull the axis.
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = CylinderCloud(0.0f, 0.0f, 3.0f, 10.0f, 0.2f);
    for (const float z : {4.95f, 5.05f})
        for (int i = 0; i < 160; ++i) {
            const float a = 2.0f * Pi * static_cast<float>(i) / 160.0f;
            CORVAPt p;
            p.x = 5.0f * std::cos(a);
            p.y = 5.0f * std::sin(a);
            p.z = z;
            cloud.m_vPoints.push_back(p);
        }
    cloud.ComputeBoundingBox();
    CORVACalcAxis calc;
    float point[3], direction[3];
    ASSERT_EQ(calc.FindAxisOfCloud(cloud, point, direction), 0);
    ASSERT_EQ(calc.Sections().size(), 20u);
    // The wide section sorts last; it is the only one not accepted.
    // 19 accepted: the 19 / 2 = 9 centres closest to the first line are kept.
    EXPECT_TRUE(log.Contains("9 out of 19 sections\n")) << log.Text();
    EXPECT_EQ(std::count(log.Text().begin(), log.Text().end(), 'K'), 19);
    EXPECT_NEAR(point[0], 0.0f, 0.02f);
    EXPECT_GT(direction[2], 0.9999f);

    // The rule on its own: the median is the upper middle of the sorted areas.
    struct Case {
        std::vector<float> areas;
        int accepted;
    };
    for (const Case& c : {Case{{10.0f, 12.0f, 12.1f, 50.0f}, 3},   // median 12.1: 10 is inside 9.68 .. 14.52
                          Case{{10.0f, 30.0f}, 1}, Case{{9.0f, 10.0f, 12.0f, 12.5f}, 3}}) {
        std::vector<Section> sections;
        for (size_t i = 0; i < c.areas.size(); ++i)
            sections.push_back({0.0f, 0.0f, static_cast<float>(i), c.areas[i]});
        CORVACalcAxis fit;
        fit.SetSections(sections);
        log.Clear();
        ASSERT_EQ(fit.FitAxisToSections(point, direction), 0);
        int ok = 0;
        for (size_t at = log.Text().find("  OK"); at != std::string::npos; at = log.Text().find("  OK", at + 1))
            ++ok;
        EXPECT_EQ(ok, c.accepted) << log.Text();
    }
}

TEST(CORVACalcAxis, OneAcceptedSectionGivesTheVerticalThroughItsCentreAndNoneFails)
{
    CORVACalcAxis calc;
    float point[3] = {9, 9, 9}, direction[3] = {9, 9, 9};
    calc.SetSections({{1.5f, -2.0f, 4.0f, 20.0f}});
    ASSERT_EQ(calc.FitAxisToSections(point, direction), 0);
    EXPECT_FLOAT_EQ(point[0], 1.5f);
    EXPECT_FLOAT_EQ(point[1], -2.0f);
    EXPECT_FLOAT_EQ(point[2], 4.0f);
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[1], 0.0f);
    EXPECT_EQ(direction[2], 1.0f);
    calc.SetSections({});
    EXPECT_EQ(calc.FitAxisToSections(point, direction), -1);
    // An empty object has no sections at all; a mesh's direction is preset.
    CObjPtCloud empty;
    EXPECT_EQ(calc.FindAxisOfCloud(empty, point, direction), -1);
    CObjTriMesh noMesh;
    direction[2] = 5.0f;
    EXPECT_EQ(calc.FindAxisOfMesh(noMesh, point, direction), -1);
    EXPECT_EQ(direction[2], 1.0f);
    // Sections whose centres cannot carry a line fail the search.
    const float nan = std::nanf("");
    calc.SetSections({{nan, 0.0f, 1.0f, 20.0f}, {nan, 0.0f, 2.0f, 20.0f}, {nan, 0.0f, 3.0f, 20.0f}});
    EXPECT_EQ(calc.FitAxisToSections(point, direction), -1);
}

TEST(CORVACalcAxis, TheTiltIsLimitedToExactlyFifteenDegreesWhicheverWayTheLinePoints)
{
    CORVACalcAxis calc;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    struct Case {
        float angleDegrees;   // from +z, in the y-z plane
        float expected;
    };
    for (const Case c : {Case{30.0f, 15.0f}, Case{15.0f, 15.0f}, Case{10.0f, 10.0f}, Case{120.0f, 15.0f},
                         Case{170.0f, 15.0f}, Case{90.0f, 15.0f}}) {
        SCOPED_TRACE(c.angleDegrees);
        const float a = c.angleDegrees * Pi / 180.0f;
        const float d[3] = {0.0f, std::sin(a), std::cos(a)};
        float out[3];
        calc.LimitTilt(d, out);
        EXPECT_NEAR(AngleDegrees(out, up), c.expected, 1e-3f);
        // Turned in the plane of the direction and +z.
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    }
    // Exactly opposite to +z: no plane to turn in, the direction is negated.
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float out[3];
    calc.LimitTilt(down, out);
    EXPECT_EQ(out[2], 1.0f);
    // Centres on a line 30 degrees off the vertical, listed upward or
    // downward: both give the 15-degree axis tilted toward +y.
    for (const float sign : {1.0f, -1.0f}) {
        std::vector<Section> sections;
        for (int i = 0; i < 20; ++i) {
            const float t = sign * 0.2f * static_cast<float>(i);
            sections.push_back({0.0f, t * std::sin(Pi / 6.0f), t * std::cos(Pi / 6.0f), 30.0f});
        }
        calc.SetSections(sections);
        float point[3], direction[3];
        ASSERT_EQ(calc.FitAxisToSections(point, direction), 0);
        EXPECT_NEAR(AngleDegrees(direction, up), 15.0f, 1e-3f);
        EXPECT_GT(direction[1], 0.0f);
    }
}

TEST(CORVACalcAxis, ANearlyVerticalLineStaysNearlyVerticalWhateverSenseTheFitGivesIt)
{
    // The fitted line has no sense of its own: a stump 4 degrees off +z keeps
    // its 4 degrees, whether its centres are listed upward or downward.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float a = 4.0f * Pi / 180.0f;
    for (const float sign : {1.0f, -1.0f}) {
        std::vector<Section> sections;
        for (int i = 0; i < 8; ++i) {
            const float t = sign * 0.3f * static_cast<float>(i);
            sections.push_back({t * std::sin(a), 0.0f, t * std::cos(a), 30.0f});
        }
        CORVACalcAxis calc;
        calc.SetSections(sections);
        float point[3], direction[3];
        ASSERT_EQ(calc.FitAxisToSections(point, direction), 0);
        EXPECT_NEAR(AngleDegrees(direction, up), 4.0f, 1e-2f);
        EXPECT_GT(direction[2], 0.0f);
    }
}

TEST(CORVACalcAxis, CalcAxisAddsOneLinePerStumpNamesTheOthersAndUndoesInOneStep)
{
    orvena::test::ToolDocument tools;
    BulgeStumpShape left, right;
    left.centreX = -8.0f;
    right.centreX = 8.0f;
    right.centreY = 3.0f;
    auto* cloud = new CObjPtCloud(orvena::test::MakeBulgeStumpCloud(left, 0.2f));
    cloud->SetName("Left");
    auto* plane = new CObjPlane(0);
    plane->SetName("Plane");
    auto* mesh = new CObjTriMesh(orvena::test::MakeBulgeStumpMesh(right, 96, 0.2f));
    mesh->SetName("Right");
    tools.doc.AddObject(nullptr, cloud, 0);
    tools.doc.AddObject(nullptr, plane, 0);
    tools.doc.AddObject(nullptr, mesh, 0);
    orvena::analysis::RegisterStumpAxisCommands();
    tools.services.ui.ExpectMessage("Could not find axis in object Plane");
    tools.doc.m_Selection1 = {cloud, plane, mesh};
    tools.doc.m_nCommandId = orvena::document::cmd::CalcAxis;
    DispatchCommand(&tools.doc);
    EXPECT_TRUE(tools.services.ui.Done());
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 5);
    std::vector<CObjLine*> lines;
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (auto* line = dynamic_cast<CObjLine*>(o))
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    const BulgeStumpShape* shapes[2] = {&left, &right};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        CObjLine& line = *lines[static_cast<size_t>(k)];
        EXPECT_EQ(line.GetStatus(), "Axis");
        EXPECT_EQ(line.GetColor(), 0x80FF80u);
        EXPECT_EQ(line.GetPointSize(), 2.0f);
        float s[3], e[3], axis[3], onAxis[3];
        line.GetStartPoint(s[0], s[1], s[2]);
        line.GetEndPoint(e[0], e[1], e[2]);
        shapes[k]->Axis(axis);
        shapes[k]->AxisPoint(5.0f, onAxis);
        const float d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
        // 20 below and 10 above the axis point, along the stump's own axis.
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 30.0f, 1e-3f);
        EXPECT_LT(AngleDegrees(d, axis), 1.0f);
        EXPECT_LT(DistanceToLine(s, onAxis, axis), 0.2f);
        // The point lies 2/3 of the way from the start, in the stump's sections.
        const float p[3] = {s[0] + d[0] * 2.0f / 3.0f, s[1] + d[1] * 2.0f / 3.0f, s[2] + d[2] * 2.0f / 3.0f};
        EXPECT_GT(p[2], 4.0f);
        EXPECT_LT(p[2], 8.5f);
    }
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Calc Axis");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
    CORVADispatcher::Unregister(orvena::document::cmd::CalcAxis);
}

}   // namespace

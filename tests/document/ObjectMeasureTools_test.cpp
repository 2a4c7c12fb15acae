// The object angle and distance tools: picks go in pairs, every second pick
// measures against the object picked just before it.

#include <gtest/gtest.h>

#include <string>

#include "document/CObjAngleDlg.h"
#include "document/CObjDistanceMeasureDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjSphere.h"
#include "support/ToolTestSupport.h"

namespace {

// Feeds picks straight into the two measuring tools and reads the results from their banner, log
// text and public fields. The picked objects live on the stack and are not added to the document;
// the tools work on the pointers they are handed. A tool keeps its state from pick to pick, so the
// order of the calls decides which objects form a pair, and the test closes the tool at the end.
const float kHit[3] = {0.0f, 0.0f, 0.0f};

TEST(ObjectAngle, PicksGoInPairsAndMeasureTheAngleBetweenTheAxes)
{
    orvena::test::ToolDocument tools;
    tools.CaptureLog();
    CObjPlane plane(1);
    plane.SetName("Occlusal");
    plane.SetNormal(0.0f, 0.0f, 1.0f);
    CObjCylinder cylinder(2);
    cylinder.SetName("Implant");
    // An unscaled axis of length 4, 30 degrees off the normal.
    cylinder.SetBaseCenter(0.0f, 0.0f, 0.0f);
    // The cosine is 3.4641016 / 4 = 0.866, which gives 30 degrees. Without dividing by the length
    // 4 the value would be 3.46, outside the range of an arc cosine.
    cylinder.SetTopCenter(2.0f, 0.0f, 3.4641016f);
    CObjLine line(3);
    line.SetName("Axis");
    line.SetStartPoint(0.0f, 0.0f, 0.0f);
    line.SetEndPoint(1.0f, 0.0f, 0.0f);
    CObjSphere sphere(4);

    auto* tool = new CObjAngleDlg;
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->OnObjectPicked(&plane, -1, -1, kHit, MouseKeyLeft);
    EXPECT_EQ(tool->pickCount, 1);
    EXPECT_EQ(tool->bannerText, "Object name: Occlusal");
    tool->OnObjectPicked(&cylinder, -1, -1, kHit, MouseKeyLeft);
    EXPECT_EQ(tool->pickCount, 2);
    EXPECT_EQ(tool->firstObject, &plane);
    // The value in brackets is the supplement, 180 - 30 = 150, since the direction of an axis has
    // no preferred sign.
    EXPECT_EQ(tool->bannerText, "Angle: 30.00° (150.00°)");
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("*** Angle between objects\n*Object1: Occlusal\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The angle is: 30.00°\n\n"), std::string::npos) << log;

    // A, B, C, D measure A with B, then C with D; after C only C is held.
    tool->OnObjectPicked(&line, -1, -1, kHit, MouseKeyLeft);
    // The count goes back to 1 and not on to 3. The newest pick sits in secondObject, and once a
    // pair is complete its earlier pick is in firstObject.
    EXPECT_EQ(tool->pickCount, 1);
    EXPECT_EQ(tool->secondObject, &line);
    tool->OnObjectPicked(&plane, -1, -1, kHit, MouseKeyLeft);
    EXPECT_EQ(tool->bannerText, "Angle: 90.00° (90.00°)");
    // An object without a direction is not measured.
    tool->OnObjectPicked(&sphere, -1, -1, kHit, MouseKeyLeft);
    tool->OnObjectPicked(&line, -1, -1, kHit, MouseKeyLeft);
    // The result -1 marks a pair that cannot be measured and passes through the same format, so
    // the supplement reads 180 - (-1) = 181.
    EXPECT_EQ(tool->bannerText, "Angle: -1.00° (181.00°)");
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST(ObjectDistance, SpheresAndAxesAreMeasuredOtherPairsAreNot)
{
    orvena::test::ToolDocument tools;
    CObjSphere s1(1), s2(2);
    s1.SetCenter(0.0f, 0.0f, 0.0f);
    s2.SetCenter(3.0f, 4.0f, 0.0f);
    CObjLine line(3), other(4);
    line.SetStartPoint(10.0f, -5.0f, 0.0f);
    line.SetEndPoint(10.0f, 5.0f, 0.0f);
    other.SetStartPoint(0.0f, 0.0f, 1.0f);
    other.SetEndPoint(1.0f, 0.0f, 1.0f);
    CObjPlane plane(5);

    auto* tool = new CObjDistanceMeasureDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    struct Case {
        CORVAObject* first;
        CORVAObject* second;
        const char* banner;
    };
    // The spheres give sqrt(9 + 16) = 5. The line runs along x = 10 past the origin, so its
    // distance to s1 is 10 in either pick order. Two lines yield -1 and a pair with a plane yields
    // -2, shown in the banner like distances.
    const Case cases[] = {
        {&s1, &s2, "Points distance: 5.00000"},     {&line, &s1, "Points distance: 10.00000"},
        {&s1, &line, "Points distance: 10.00000"},  {&line, &other, "Points distance: -1.00000"},
        {&plane, &s1, "Points distance: -2.00000"},
    };
    // One tool serves all cases. Two picks per case keep the pairs in step; an odd pick would
    // shift every later pair.
    for (const Case& c : cases) {
        tool->OnObjectPicked(c.first, -1, -1, kHit, MouseKeyLeft);
        tool->OnObjectPicked(c.second, -1, -1, kHit, MouseKeyLeft);
        EXPECT_EQ(tool->bannerText, c.banner);
    }
    // The closest points of the sphere and the line: the centre and its foot.
    tool->OnObjectPicked(&s1, -1, -1, kHit, MouseKeyLeft);
    tool->OnObjectPicked(&line, -1, -1, kHit, MouseKeyLeft);
    EXPECT_FLOAT_EQ(tool->closestPoint1[0], 0.0f);
    EXPECT_FLOAT_EQ(tool->closestPoint2[0], 10.0f);
    EXPECT_FLOAT_EQ(tool->closestPoint2[1], 0.0f);
    tool->OnCancel();
    EXPECT_TRUE(tools.views.selected.empty());
}

}   // namespace

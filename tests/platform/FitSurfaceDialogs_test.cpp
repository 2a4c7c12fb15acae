/*
 * Sends the B-spline surface and Bezier patch requests through scripted dialogs and checks what
 * each model shows and what each request gets back. It also pins down the order of the fields and
 * their numeric control ids. Handlers are used up in the order they were queued, so the Ask calls
 * must follow that order. A request changes only after a handler returns true, and negative
 * answers then arrive as zero.
 */
#include "platform/FitSurfaceDialogs.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/testing/TestDoubles.h"

namespace {

using namespace orvena::platform;
using orvena::platform::testing::TestServices;

TEST(FitSurfaceDialogs, DefaultsAreTheDialogsOwn)
{
    const FitBSplineSurfRequest surf;
    EXPECT_EQ(surf.degreeU, 3u);
    EXPECT_EQ(surf.degreeV, 3u);
    EXPECT_EQ(surf.controlPointsU, 0u);
    EXPECT_EQ(surf.controlPointsV, 0u);
    const FitBezierRequest bezier;
    EXPECT_EQ(bezier.degreeU, 3u);
    EXPECT_EQ(bezier.degreeV, 3u);
}

TEST(FitSurfaceDialogs, EachRequestTravelsThroughItsTemplateInTableOrder)
{
    TestServices t;
    t.ui.ExpectDialog(dlg::FitBSplineSurfTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting Surface...");
        EXPECT_EQ(m.Fields().size(), 4u);
        // EXPECT_EQ reports a wrong count but does not stop the handler. Leaving here keeps the
        // loop from indexing past the fields, and the false result makes the ASSERT_TRUE on the
        // Ask call end the test.
        if (m.Fields().size() != 4u)
            return false;
        // The ids are written as plain numbers instead of dlg names, so renumbering a constant
        // makes the test fail. The presets 3, 2, 10 and 12 all differ, which exposes swapped u and
        // v fields.
        const struct {
            int id;
            const char* label;
            int preset;
        } fields[] = {{1017, "Degree u:", 3},
                      {1018, "Degree v:", 2},
                      {1019, "Number of control points u:", 10},
                      {1020, "Number of control points v:", 12}};
        for (size_t k = 0; k < 4; ++k) {
            // Fields() is indexed by position and so checks the order, while the lookups below go
            // by control id and would pass in any order.
            EXPECT_EQ(m.Fields()[k].controlId, fields[k].id);
            EXPECT_EQ(m.Field(fields[k].id).label, fields[k].label);
            EXPECT_EQ(m.GetInt(fields[k].id), fields[k].preset);
            EXPECT_TRUE(m.Field(fields[k].id).hasRange);
            EXPECT_EQ(m.Field(fields[k].id).minimum, 0.0);
        }
        // Four different answers, 2, 4, 7 and 9, make a value read back into the wrong member
        // visible.
        m.SetInt(1017, 2);
        m.SetInt(1018, 4);
        m.SetInt(1019, 7);
        m.SetInt(1020, 9);
        return true;
    });
    t.ui.ExpectDialog(dlg::FitBezierTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Bezier Patch...");
        EXPECT_EQ(m.Fields().size(), 2u);
        // The ids 1017 and 1018 also occur in the B-spline surface dialog, so a control id
        // identifies a field only within its own model.
        EXPECT_EQ(m.Fields()[0].controlId, 1017);
        EXPECT_EQ(m.Field(1017).label, "Degree u:");
        EXPECT_EQ(m.Field(1018).label, "Degree v:");
        EXPECT_EQ(m.GetInt(1017), 3);
        EXPECT_EQ(m.GetInt(1018), 3);
        m.SetInt(1017, 1);
        m.SetInt(1018, 5);
        return true;
    });

    FitBSplineSurfRequest surf;
    // degreeU is left at its default of 3, which the handler's table expects in its first row; the
    // other three presets are set here.
    surf.degreeV = 2;
    surf.controlPointsU = 10;
    surf.controlPointsV = 12;
    ASSERT_TRUE(AskFitBSplineSurf(surf));
    EXPECT_EQ(surf.degreeU, 2u);
    EXPECT_EQ(surf.degreeV, 4u);
    EXPECT_EQ(surf.controlPointsU, 7u);
    EXPECT_EQ(surf.controlPointsV, 9u);
    FitBezierRequest bezier;
    ASSERT_TRUE(AskFitBezier(bezier));
    EXPECT_EQ(bezier.degreeU, 1u);
    EXPECT_EQ(bezier.degreeV, 5u);
    EXPECT_TRUE(t.ui.Done());
}

TEST(FitSurfaceDialogs, CancelKeepsTheRequestAndWholeNumbersStayUnsigned)
{
    TestServices t;
    // Queue order is cancelled surface, cancelled patch, accepted surface. The two surface
    // handlers share a template, so only their order decides which one answers which call.
    t.ui.ExpectDialog(dlg::FitBSplineSurfTemplate, [](DialogModel& m) {
        m.SetInt(dlg::FitBSplineSurfControlPointsU, 99);
        return false;
    });
    t.ui.ExpectDialog(dlg::FitBezierTemplate, [](DialogModel& m) {
        m.SetInt(dlg::FitBezierDegreeU, 4);
        return false;
    });
    t.ui.ExpectDialog(dlg::FitBSplineSurfTemplate, [](DialogModel& m) {
        m.SetInt(dlg::FitBSplineSurfDegreeU, -2);
        m.SetInt(dlg::FitBSplineSurfControlPointsV, -1);
        return true;
    });
    FitBSplineSurfRequest surf;
    surf.controlPointsU = 10;
    EXPECT_FALSE(AskFitBSplineSurf(surf));
    // The 99 typed before Cancel is dropped, and the same request then goes into the accepted call
    // further down with its 10 intact.
    EXPECT_EQ(surf.controlPointsU, 10u);
    FitBezierRequest bezier;
    EXPECT_FALSE(AskFitBezier(bezier));
    EXPECT_EQ(bezier.degreeU, 3u);
    // A negative answer never wraps to a huge degree or count.
    ASSERT_TRUE(AskFitBSplineSurf(surf));
    // Converted directly to a 32-bit unsigned, -2 would be 4294967294 and the -1 for the other
    // field 4294967295.
    EXPECT_EQ(surf.degreeU, 0u);
    EXPECT_EQ(surf.controlPointsV, 0u);
    // A count beyond the signed range is shown clamped.
    FitBSplineSurfRequest huge;
    huge.controlPointsV = 4000000000u;
    EXPECT_EQ(MakeModel(huge).GetInt(dlg::FitBSplineSurfControlPointsV), INT_MAX);
    EXPECT_TRUE(t.ui.Done());
}

}   // namespace

// "Principal Curvature" (32985) through the dispatcher with the computer that
// the start-up registration installs: the tool opens on the selection, a pick
// on the sphere of radius 5 shows curvatures within 5 % of 1/R, and a pick
// on another object is computed on that object.

#include "analysis/curves/PrincCurvatureTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/CORVADispatcher.h"
#include "document/CPrincCurvDlg.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
constexpr float kPi = 3.14159265358979f;

// Spreads n points evenly on a sphere about the origin. Equal steps in z cut bands of equal area,
// and the golden angle, about 137.5 degrees, turns each point away from the one before.
void AddSphere(CObjPointCloud& cloud, int n, float R)
{
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // The half step keeps the points off the poles: with n = 4000 the first z is 0.99975, so
        // the root below never gets a negative value.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float rho = std::sqrt(1.0f - z * z);
        const float phi = golden * static_cast<float>(i);
        cloud.AddNewPoint(R * rho * std::cos(phi), R * rho * std::sin(phi), R * z);
    }
    cloud.ComputeBoundingBox();
}

class PrincCurvatureToolTest : public ::testing::Test {
protected:
    // The installed function is saved and replaced by an empty one before the registration runs,
    // so a curvature function left by other code cannot make the test pass.
    PrincCurvatureToolTest() : previous(CPrincCurvDlg::SetCurvatureFunction({}))
    {
        orvena::analysis::RegisterPrincipalCurvatureTool();
    }
    // Puts back the function saved by the constructor, so that later tests find the state from
    // before this fixture.
    ~PrincCurvatureToolTest() override
    {
        CORVADispatcher::Unregister(cmd::PrincipalCurvature);
        CPrincCurvDlg::SetCurvatureFunction(previous);
    }

    CPrincCurvDlg::CurvatureFunction previous;
    orvena::test::ToolDocument tools;
};

TEST_F(PrincCurvatureToolTest, OpensThroughTheDispatcherAndShowsTheSphereCurvatures)
{
    // The context is made current before the tool opens, because Draw() is called on the tool
    // further down.
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::PrincipalCurvature));
    // Both clouds are locals that are selected by address and not added to the document. The tool
    // has to be cancelled before they go out of scope.
    CObjPointCloud sphere(1, 1), small(2, 1);
    AddSphere(sphere, 4000, 5.0f);
    AddSphere(small, 2000, 2.0f);
    tools.doc.m_nCommandId = cmd::PrincipalCurvature;
    tools.doc.m_Selection1 = {&sphere};
    DispatchCommand(&tools.doc);
    auto* tool = dynamic_cast<CPrincCurvDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetWindow()->GetItemText(CPrincCurvDlg::IDC_SEARCH_FACTOR), "3.5");

    const float hit[3] = {0.0f, 0.0f, 5.0f};
    for (int index : {10, 2000, 3333}) {
        tool->OnObjectPicked(&sphere, index, -1, hit, 0);
        ASSERT_TRUE(tool->succeeded) << index;
        // The magnitude is compared, so the result does not depend on which way the normals point.
        // For R = 5 the value is 1/5 = 0.2, and 5 % of it is 0.01.
        EXPECT_NEAR(std::fabs(tool->kmax), 0.2f, 0.01f) << index;
        EXPECT_NEAR(std::fabs(tool->kmin), 0.2f, 0.01f) << index;
        EXPECT_NEAR(std::fabs(tool->kavg), 0.2f, 0.01f) << index;
        EXPECT_GT(tool->neighbourhood->GetNumPoints(), 20);
        tool->Draw();
        char expected[160];
        std::snprintf(expected, sizeof expected, "Idx: %d, kmin = %f, kmax = %f, kavg = %f", index,
                      static_cast<double>(tool->kmin), static_cast<double>(tool->kmax),
                      static_cast<double>(tool->kavg));
        EXPECT_EQ(tools.services.status.GetText(0), expected);
    }
    // The smaller sphere is computed on its own points.
    tool->OnObjectPicked(&small, 100, -1, hit, 0);
    ASSERT_TRUE(tool->succeeded);
    // For R = 2 the value is 1/2 = 0.5 with a tolerance of 0.025. A result still taken from the
    // first sphere would be near 0.2 and fail.
    EXPECT_NEAR(std::fabs(tool->kmax), 0.5f, 0.025f);
    EXPECT_NEAR(std::fabs(tool->kmin), 0.5f, 0.025f);
    tool->OnCancel();
}

}   // namespace

// "Principal Curvature" (32985) in the running program: the dispatcher opens
// the tool on a sphere cloud of radius 5 with its panel, a pick shows kmin,
// kmax and kavg within 5 % of 1/R in the status bar, and Cancel ends it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <cmath>
#include <cstdio>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "document/CPrincCurvDlg.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(PrincipalCurvatureTool, PickOnTheSphereShowsTheInverseRadius)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);
    auto* sphere = new CObjPointCloud(0, 1);
    const int n = 8000;
    // The golden angle, about 2.4 radians. Turning by it from point to point spreads the points
    // along a spiral without lining them up in columns, so each neighbourhood is covered about
    // evenly.
    const float R = 5.0f, golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // Takes the middle of n equal slices in z, which have equal areas on a sphere. The first
        // point gets 1 - 2 * 0.5 / 8000 = 0.999875 and the last -0.999875, so the poles are never
        // hit and rho stays above 0.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float rho = std::sqrt(1.0f - z * z);
        const float phi = golden * static_cast<float>(i);
        sphere->AddNewPoint(R * rho * std::cos(phi), R * rho * std::sin(phi), R * z);
    }
    sphere->ComputeBoundingBox();
    sphere->SetName("Sphere");
    doc->AddObject(nullptr, sphere, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    doc->m_Selection1 = {sphere};
    doc->m_nCommandId = 32985;
    DispatchCommand(doc);
    orvena::test::Settle(50);
    auto* tool = dynamic_cast<CPrincCurvDlg*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    ASSERT_NE(tool, nullptr);

    // A point on the sphere's equator.
    const int index = n / 2;
    float hit[3];
    sphere->GetPoint(index)->GetCoords(hit[0], hit[1], hit[2]);
    // The pick is handed to the tool directly, with the point's own coordinates as the hit, so the
    // result does not depend on camera or mouse position.
    tool->OnObjectPicked(sphere, index, -1, hit, 0);
    ASSERT_TRUE(tool->succeeded);
    doc->UpdateAllViews(0);
    orvena::test::Settle(80);

    // Restricted to direct children, so that labels nested inside other widgets of the status bar
    // cannot take the first place.
    const auto labels = frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());
    const std::string text = labels[0]->text().toStdString();
    int shown = -1;
    float kmin = 0.0f, kmax = 0.0f, kavg = 0.0f;
    // sscanf returns the number of values it has read. Anything but 4 means that the text has
    // another form, and the numbers below would then still be their start values.
    ASSERT_EQ(std::sscanf(text.c_str(), "Idx: %d, kmin = %f, kmax = %f, kavg = %f", &shown, &kmin, &kmax, &kavg), 4)
        << text;
    EXPECT_EQ(shown, index);
    // The sign of a curvature depends on the side the normal points to, so the magnitudes are
    // compared. With R = 5 the expected value is 0.2 and the tolerance 0.01, which accepts 0.19 to
    // 0.21.
    EXPECT_NEAR(std::fabs(kmin), 1.0f / R, 0.05f / R) << text;
    EXPECT_NEAR(std::fabs(kmax), 1.0f / R, 0.05f / R) << text;
    EXPECT_NEAR(std::fabs(kavg), 1.0f / R, 0.05f / R) << text;
    orvena::test::ShootScreen("principal-curvature", frame);

    tool->OnCancel();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement(), nullptr);
    // The tool leaves no helper object behind: the sphere is still the only one.
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
}

}   // namespace

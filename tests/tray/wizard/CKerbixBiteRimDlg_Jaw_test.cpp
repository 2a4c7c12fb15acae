// The occlusal rim on the synthetic jaw's initial tray: an arch over the
// ridge, the occlusal plane across the insertion direction above it. The
// preview's floor follows the tray 2 mm below its surface; the finished solid
// (remeshed, smoothed, reduced) has its top at the occlusal distance above
// the plane and the widths set.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"

namespace {

using Tool = CKerbixBiteRimDlg;
using Vec = std::array<float, 3>;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

class BiteRimOnTheInitialTray : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        orvena::platform::testing::TestServices services;
        orvena::test::TrayOrder order(orvena::test::TrayOrderOptions{});
        if (!order.RunTo(7))
            return;
        if (auto* tray = order.Find<CObjTriMesh>("InitialTray"))
            s_tray = std::make_unique<CObjTriMesh>(*tray);
        if (auto* noGo = order.Find<CObjTriMesh>("NoGoArea"))
            s_noGo = std::make_unique<CObjTriMesh>(*noGo);
        if (auto* workModel = order.Find<CObjTriMesh>("WorkModel"))
            s_workModel = std::make_unique<CObjTriMesh>(*workModel);
    }
    static void TearDownTestSuite()
    {
        s_tray.reset();
        s_noGo.reset();
        s_workModel.reset();
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_tray) << "the order did not reach the initial tray";
        tray = *s_tray;
        tray.ComputeBoundingBox();
        tray.GetMeshGrid(tray.GetAverageEdgeLength());
        // The jaw stands tilted 12° about x; its own +z is the plane's normal.
        const Vec origin = orvena::test::JawArchPoint(0.0, 0.0);
        const Vec up = orvena::test::JawArchPoint(0.0, 1.0);
        normal = {up[0] - origin[0], up[1] - origin[1], up[2] - origin[2]};
        planePoint = orvena::test::JawArchPoint(0.0, kPlaneHeight);
        for (int i = 0; i < 150; ++i) {
            const Vec p = orvena::test::JawArchPoint(-1.1 + 2.2 * i / 149.0, kPlaneHeight - 4.0);
            curve.AddPoint(CORVAPt::At(p.data()));
        }
        curve.ComputeBoundingBox();

        tool = new Tool;
        tool->Create(Tool::Template);
        // Level ends: the top lies at the distance all along.
        tool->GetWindow()->SetCheck(Tool::IdLeftDecrease, 0);
        tool->GetWindow()->SetCheck(Tool::IdRightDecrease, 0);
        tool->m_pBaseMesh = &tray;
        tool->m_pRimCurve = &curve;
        orvena::core::Copy3(normal.data(), tool->m_fOcclusalNormal);
        orvena::core::Copy3(planePoint.data(), tool->m_fOcclusalPlanePoint);
        tool->m_fOcclusalDistance = kDistance;
        tool->m_fFrontWidth = 6.0f;
        tool->m_fLeftWidth = 9.0f;
        tool->m_fRightWidth = 9.0f;
        tool->m_fNotchDistance = -10.0f;
        tool->MoveCurveToRimPlane();
        tool->FindBasePoint();
        ASSERT_EQ(tool->InitRim(), 0);
    }
    void TearDown() override
    {
        if (tool)
            tool->DestroyWindow();
    }

    // The document as the curve tool leaves it for the rim tool: the initial
    // tray, its no-go area, the rim curve and the occlusal plane (the
    // fixture's tool closed). Returns the tray.
    CObjTriMesh* OpenOnDocument()
    {
        tool->DestroyWindow();
        tool = nullptr;
        auto* base = new CObjTriMesh(*s_tray);
        td.doc.AddObject(nullptr, base, 0);
        base->SetName("InitialTray");
        if (s_noGo) {
            auto* noGo = new CObjTriMesh(*s_noGo);
            td.doc.AddObject(nullptr, noGo, 0);
            noGo->SetName("NoGoArea");
        }
        auto* rimCurve = new CObjPtCloud(curve);
        td.doc.AddObject(nullptr, rimCurve, 0);
        rimCurve->SetName("BiteRimCurve");
        auto* plane = new CObjTriMesh;
        CORVAPt p = CORVAPt::At(planePoint.data(), 0, normal.data());
        plane->AddVertex(p);
        td.doc.AddObject(nullptr, plane, 0);
        plane->SetName("OccPlane");
        return base;
    }

    float Height(const float* p) const
    {
        return Dot({p[0] - planePoint[0], p[1] - planePoint[1], p[2] - planePoint[2]}, normal);
    }

    // Ridge top about 22 above the jaw's base; the plane 8 mm above it.
    static constexpr double kPlaneHeight = 30.0;
    static constexpr float kDistance = 1.5f;
    static std::unique_ptr<CObjTriMesh> s_tray;
    static std::unique_ptr<CObjTriMesh> s_noGo;
    // The order's work model: the merge takes its seams' resolution from it.
    static std::unique_ptr<CObjTriMesh> s_workModel;
    orvena::test::ToolDocument td;
    CObjTriMesh tray;
    CObjPtCloud curve;
    Vec normal{}, planePoint{};
    Tool* tool = nullptr;
};

std::unique_ptr<CObjTriMesh> BiteRimOnTheInitialTray::s_tray;
std::unique_ptr<CObjTriMesh> BiteRimOnTheInitialTray::s_noGo;
std::unique_ptr<CObjTriMesh> BiteRimOnTheInitialTray::s_workModel;

// The wizard as the rim tool sees it: the hand-back and the autosave.
class RecordingWizard : public orvena::test::RecordingStepWizard {
public:
    RecordingWizard() : RecordingStepWizard(7) {}
};

TEST_F(BiteRimOnTheInitialTray, PreviewFloorLiesTwoBelowTheTraySurface)
{
    ASSERT_FALSE(tool->m_bReversed);
    const CORVAMeshGrid* grid = tray.m_pMeshGrid.get();
    const float down[3] = {-normal[0], -normal[1], -normal[2]};
    int hits = 0;
    for (int i = 0; i < 216; ++i) {
        const float* top = &tool->m_RimOutline.m_vPoints[static_cast<size_t>(i)].x;
        const float* floor = &tool->m_FloorOutline.m_vPoints[static_cast<size_t>(i)].x;
        EXPECT_NEAR(Height(top), kDistance, 1e-3f);
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(top, down, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        ++hits;
        EXPECT_NEAR(Height(hit) - Height(floor), 2.0f, 1e-3f) << i;
    }
    EXPECT_GT(hits, 200);
}

TEST_F(BiteRimOnTheInitialTray, FinishedSolidHasItsTopAtTheDistanceAndItsWidths)
{
    CObjTriMesh element;
    ASSERT_EQ(tool->BuildRimSolid(element), 0);
    ASSERT_GT(element.GetNumTriangles(), 1000);
    float top = -1e9f;
    for (const CORVAPt& p : element.m_vPoints)
        top = std::max(top, Height(&p.x));
    EXPECT_NEAR(top, kDistance, 0.1f);

    // Across the middle (tangent along the jaw's x): the front width; near
    // the ends the end widths (t = 0.2 and 1.8: 8.4 wide).
    struct Station {
        double phi;
        float width;
    };
    for (const Station& s : {Station{0.0, 6.0f}, Station{-0.88, 8.4f}, Station{0.88, 8.4f}}) {
        const Vec c = orvena::test::JawArchPoint(s.phi, kPlaneHeight + kDistance);
        const Vec ahead = orvena::test::JawArchPoint(s.phi + 0.01, kPlaneHeight + kDistance);
        Vec t = {ahead[0] - c[0], ahead[1] - c[1], ahead[2] - c[2]};
        const float tl = std::sqrt(Dot(t, t));
        for (float& v : t)
            v /= tl;
        const Vec lateral = {t[1] * normal[2] - t[2] * normal[1], t[2] * normal[0] - t[0] * normal[2],
                             t[0] * normal[1] - t[1] * normal[0]};
        float lo = 1e9f, hi = -1e9f;
        for (const CORVAPt& p : element.m_vPoints) {
            const Vec d = {p.x - c[0], p.y - c[1], p.z - c[2]};
            const float h = Height(&p.x);
            if (std::fabs(Dot(d, t)) > 0.3f || h > kDistance - 1.0f || h < kDistance - 4.0f)
                continue;
            lo = std::min(lo, Dot(d, lateral));
            hi = std::max(hi, Dot(d, lateral));
        }
        EXPECT_NEAR(hi - lo, s.width, 0.3f) << s.phi;
    }
}

// The finished solid on its own, with the tool's defaults of lowered ends
// and cone notches every 10 mm, is a sound solid: no crossing, no fold, no
// material thinner than 0.45 mm (the dual contour's remeshing left fins of
// 0.02 to 0.03 mm at the notches here).
TEST_F(BiteRimOnTheInitialTray, FinishedSolidWithNotchesIsSound)
{
    {
        tool->GetWindow()->SetCheck(Tool::IdLeftDecrease, 1);
        tool->GetWindow()->SetCheck(Tool::IdRightDecrease, 1);
        tool->m_fNotchDistance = 10.0f;
        CObjTriMesh element;
        ASSERT_EQ(tool->BuildRimSolid(element), 0);
        EXPECT_EQ(orvena::test::SolidFaults(element, "rim_notched"), "");
        const TrayFlaws flaws = InspectTray(element, 0);
        ASSERT_FALSE(flaws.failed);
        const TrayFlaw& thin = flaws.Get(TrayFlawKind::ThinMaterial);
        EXPECT_TRUE(flaws.Clean()) << "thin: " << thin.count << " vertices in " << thin.places << " places, thinnest "
                                   << thin.measure << " at " << thin.where[0] << " " << thin.where[1] << " "
                                   << thin.where[2] << "; crossings " << flaws.Get(TrayFlawKind::Crossings).count
                                   << ", folds " << flaws.Get(TrayFlawKind::Folds).count << ", handles "
                                   << flaws.handles;
    }
}

TEST_F(BiteRimOnTheInitialTray, OkFinishesTheRimIntoAnAttachmentAndHandsBack)
{
    CObjTriMesh* base = OpenOnDocument();
    CORVASettings& s = td.app.m_Settings;
    s.m_nStoreDimensions = 1;
    s.m_fBiteRimOccDistance = kDistance;
    s.m_fBiteRimFrontWidth = 6.0f;
    s.m_fBiteRimLeftWidth = 9.0f;
    s.m_fBiteRimRightWidth = 9.0f;
    s.m_nBiteRimLeftDecrease = 1;
    s.m_nBiteRimRightDecrease = 1;
    s.m_fBiteRimNotchDistance = 10.0f;
    s.m_nBiteRimNotchType = 0;

    // Heap-made: a tool deletes itself when its window goes.
    auto* owner = new RecordingWizard;
    RecordingWizard& wizard = *owner;
    wizard.Create(CInteractionDlg::EmptyTemplate);
    td.doc.m_pWorkflowDlg = &wizard;
    auto* rim = new Tool;
    rim->SetObjectList({base});
    rim->parentTool = &wizard;
    rim->Create(Tool::Template);
    ASSERT_EQ(rim->m_cRimValid, 1);
    ASSERT_FALSE(rim->m_bReversed);
    const std::string text;
    rim->OnWizardMessage(1, const_cast<std::string*>(&text));

    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{29, 1}}));
    EXPECT_EQ(wizard.autosaves, (std::vector<int>{0}));
    EXPECT_EQ(td.doc.GetObjects().FindByName("BiteRimCurve"), nullptr);
    auto* element = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("Attachment"));
    ASSERT_NE(element, nullptr);
    EXPECT_GT(element->GetNumTriangles(), 1000);
    float top = -1e9f;
    for (const CORVAPt& v : element->m_vPoints)
        top = std::max(top, Height(&v.x));
    EXPECT_NEAR(top, kDistance, 0.1f);
    EXPECT_FLOAT_EQ(s.m_fBiteRimNotchDistance, 10.0f);
    EXPECT_EQ(s.m_nBiteRimLeftDecrease, 1);
    td.doc.m_pWorkflowDlg = nullptr;
    owner->DestroyWindow();
}

TEST_F(BiteRimOnTheInitialTray, RimAlongTheOuterWallMergesWithoutThinMaterial)
{
    // As a technician clicks it on the tray seen from above: along the outer
    // edge of the arch, its ends behind the last molars, in an occlusal plane
    // through three points of the ridge; the rim with the default values
    // (distance 0, widths 10 / 5 / 10, both ends lowered, cone notches every
    // 10 mm) hangs over the outer wall.
    static constexpr float kClicks[][3] = {{-26.67f, -2.33f, 26.66f}, {-25.55f, 5.49f, 27.56f},
                                           {-24.28f, 14.16f, 28.55f}, {-22.22f, 24.36f, 29.71f},
                                           {-12.92f, 32.91f, 30.57f}, {-1.56f, 37.84f, 30.99f},
                                           {11.17f, 35.70f, 30.56f},  {19.39f, 25.97f, 29.30f},
                                           {25.04f, 16.76f, 28.15f},  {26.55f, 5.80f, 26.85f},
                                           {26.22f, -2.25f, 25.92f}};
    CObjPtCloud clicks;
    for (const auto& click : kClicks)
        clicks.AddPoint(CORVAPt::At(click));
    curve.Clear();
    CORVASmoother().ResamplePolylineBySplineSpacing(clicks, nullptr, nullptr, 0.5f, curve);
    curve.ComputeBoundingBox();
    planePoint = {40.43f, 49.40f, 31.74f};
    normal = {0.01415f, -0.11589f, 0.99316f};
    CObjTriMesh* base = OpenOnDocument();
    CORVASettings& s = td.app.m_Settings;
    s.m_nStoreDimensions = 0;
    s.m_fBiteRimOccDistance = 0.0f;
    s.m_fBiteRimFrontWidth = 5.0f;
    s.m_fBiteRimLeftWidth = 10.0f;
    s.m_fBiteRimRightWidth = 10.0f;
    s.m_nBiteRimLeftDecrease = 1;
    s.m_nBiteRimRightDecrease = 1;
    s.m_fBiteRimNotchDistance = 10.0f;
    s.m_nBiteRimNotchType = 0;
    auto* owner = new RecordingWizard;
    owner->Create(CInteractionDlg::EmptyTemplate);
    td.doc.m_pWorkflowDlg = owner;
    auto* rim = new Tool;
    rim->SetObjectList({base});
    rim->parentTool = owner;
    rim->Create(Tool::Template);
    ASSERT_EQ(rim->m_cRimValid, 1);
    const std::string text;
    rim->OnWizardMessage(1, const_cast<std::string*>(&text));
    td.doc.m_pWorkflowDlg = nullptr;
    owner->DestroyWindow();
    auto* element = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("Attachment"));
    ASSERT_NE(element, nullptr) << "the rim was not finished";

    CORVAKerbixCore core;
    CObjTriMesh initial = *s_tray;
    CObjTriMesh merged;
    ASSERT_TRUE(s_workModel);
    ASSERT_EQ(core.MergeTrayParts(s_workModel.get(), initial, {element}, merged), CORVAKerbixCore::Success);
    // The rim stands on the tray: most of its volume is added, and its flat
    // top lies in the occlusal plane.
    EXPECT_GT(orvena::test::SignedVolume(merged),
              orvena::test::SignedVolume(*s_tray) + 0.8 * orvena::test::SignedVolume(*element));
    const auto onTop = std::count_if(merged.m_vPoints.begin(), merged.m_vPoints.end(),
                                     [this](const CORVAPt& v) { return std::fabs(Height(&v.x)) < 0.05f; });
    EXPECT_GT(onTop, 100);

    // The initial tray's own flaws may stay; the rim adds none.
    const TrayFlaws before = InspectTray(*s_tray, 0);
    const TrayFlaws after = InspectTray(merged, 0);
    ASSERT_FALSE(after.failed);
    const TrayFlaw& thin = after.Get(TrayFlawKind::ThinMaterial);
    EXPECT_TRUE(before.WorseIn(after).empty())
        << "thin: " << thin.count << " vertices in " << thin.places << " places, thinnest " << thin.measure << " at "
        << thin.where[0] << " " << thin.where[1] << " " << thin.where[2] << "; crossings "
        << after.Get(TrayFlawKind::Crossings).count << ", folds " << after.Get(TrayFlawKind::Folds).count << ", parts "
        << after.parts;
    EXPECT_LE(thin.count, before.Get(TrayFlawKind::ThinMaterial).count);
}

}   // namespace

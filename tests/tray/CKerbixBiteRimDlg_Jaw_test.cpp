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

#include "core/Vec3.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/ToolTestSupport.h"
#include "tray/CKerbixBiteRimDlg.h"
#include "tray/TrayStepDriver.h"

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
    }
    static void TearDownTestSuite() { s_tray.reset(); }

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

    float Height(const float* p) const
    {
        return Dot({p[0] - planePoint[0], p[1] - planePoint[1], p[2] - planePoint[2]}, normal);
    }

    // Ridge top about 22 above the jaw's base; the plane 8 mm above it.
    static constexpr double kPlaneHeight = 30.0;
    static constexpr float kDistance = 1.5f;
    static std::unique_ptr<CObjTriMesh> s_tray;
    orvena::test::ToolDocument td;
    CObjTriMesh tray;
    CObjPtCloud curve;
    Vec normal{}, planePoint{};
    Tool* tool = nullptr;
};

std::unique_ptr<CObjTriMesh> BiteRimOnTheInitialTray::s_tray;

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

}   // namespace

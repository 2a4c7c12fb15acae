// The camera of a view: its matrices and pixel-world conversions against
// OpenGL's own glOrtho, gluLookAt, gluProject and gluUnProject, the navigation
// steps, the predefined orientations and the fit to the document.

#include "objects/document/COpenGLFunc.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CStorableVP.h"
#include "support/GLContext.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CameraCase {
    const char* name;
    int width;
    int height;
    std::function<void(COpenGLFunc&)> setup;
};

// The camera as OpenGL builds it from the camera values: glOrtho of the
// shorter side spanning zoom x radius, depth 4 radius (times the zoom above
// 1), and gluLookAt from 2 radius along the toward-eye vector.
void BuildWithGL(const COpenGLFunc& f, double modelview[16], double projection[16])
{
    float radius, width, height, ax, ay, zoom;
    f.GetViewParameters(radius, width, height, ax, ay, zoom);
    const double m = static_cast<double>(zoom) * radius / 2.0;
    const double g = 4.0 * radius * (zoom > 1.0f ? zoom : 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ax * m, ax * m, -ay * m, ay * m, -g, g);
    float c[3], e[3], u[3];
    f.GetViewCenter(c);
    f.GetViewDirection(e);
    f.GetUpVector(u);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c[0] + 2.0 * radius * e[0], c[1] + 2.0 * radius * e[1], c[2] + 2.0 * radius * e[2], c[0], c[1], c[2],
              u[0], u[1], u[2]);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
}

double Scale(const double m[16])
{
    double s = 0.0;
    for (int i = 0; i < 16; ++i)
        s = std::max(s, std::fabs(m[i]));
    return s;
}

const std::vector<CameraCase>& Cases()
{
    static const std::vector<CameraCase> cases = {
        {"default", 100, 100, [](COpenGLFunc&) {}},
        {"wide window", 400, 150, [](COpenGLFunc& f) { f.SetOrientationIsometric(); }},
        {"tall window, zoomed in", 120, 300,
         [](COpenGLFunc& f) {
             const float c[3] = {12.0f, -4.0f, 30.0f};
             f.SetCentreAndRadius(c, c, 55.0f, 0.2f);
             f.SetOrientationFront();
         }},
        {"zoomed out beyond 1", 200, 200,
         [](COpenGLFunc& f) {
             f.SetZoom(3.5f, true);
             f.SetOrientationBottom();
         }},
        {"turned about an off-centre rotation centre", 320, 240,
         [](COpenGLFunc& f) {
             const float c[3] = {5.0f, 5.0f, 5.0f}, r[3] = {-20.0f, 8.0f, 3.0f};
             f.SetCentreAndRadius(c, r, 80.0f, 0.7f);
             f.RotateFree(37, -52);
             f.RotateFree(-11, 90);
         }},
        {"panned and rotated about the screen axes", 256, 192,
         [](COpenGLFunc& f) {
             f.Pan(31, -17);
             f.RotateAboutScreenX(40);
             f.RotateAboutScreenY(-25);
             f.RotateAboutScreenZ(10, 60);
             f.Zoom(0, 120);
         }},
        {"right side", 90, 210, [](COpenGLFunc& f) { f.SetOrientationRight(); }},
    };
    return cases;
}

using COpenGLFuncGL = orvena::test::GLTest;

TEST_F(COpenGLFuncGL, CameraMathsAgreesWithGLU)
{
    const float probes[][3] = {{0, 0, 0}, {7.5f, -3.0f, 12.0f}, {-30.0f, 22.0f, -8.0f}, {1.0f, 1.0f, 1.0f}};
    for (const CameraCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        COpenGLFunc f;
        f.Resize(c.width, c.height);
        c.setup(f);

        // The matrices are those of glOrtho and gluLookAt.
        double mv[16], proj[16];
        BuildWithGL(f, mv, proj);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(f.GetModelview()[i], mv[i], 1e-5 * Scale(mv)) << "model-view " << i;
            EXPECT_NEAR(f.GetProjection()[i], proj[i], 1e-5 * Scale(proj)) << "projection " << i;
        }
        // ApplyCamera loads them.
        f.ApplyCamera();
        double loaded[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, loaded);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(loaded[i]), static_cast<float>(f.GetModelview()[i])) << i;

        const int* viewport = f.GetViewport();
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        for (const auto& p : probes) {
            double expected[3], got[3];
            ASSERT_TRUE(gluProject(p[0], p[1], p[2], mv, proj, viewport, &expected[0], &expected[1], &expected[2]));
            const double world[3] = {p[0], p[1], p[2]};
            ASSERT_TRUE(f.WorldToWindow(world, got));
            // OpenGL keeps its matrices in single precision.
            EXPECT_NEAR(got[0], expected[0], 1e-3);
            EXPECT_NEAR(got[1], expected[1], 1e-3);
            EXPECT_NEAR(got[2], expected[2], 1e-5);
            int cx = 0, cy = 0;
            ASSERT_TRUE(f.WorldToClient(p[0], p[1], p[2], cx, cy));
            EXPECT_EQ(cx, static_cast<int>(got[0]));
            EXPECT_EQ(cy, static_cast<int>(c.height - got[1]));
            EXPECT_NEAR(cx, expected[0], 1.001);
            EXPECT_NEAR(cy, c.height - expected[1], 1.001);
        }
        // Client points back to the world at the depths tools use.
        for (const auto& [x, y, depth] : {std::tuple{0, 0, 0.1}, std::tuple{c.width / 3, c.height / 2, 0.5},
                                          std::tuple{c.width - 1, c.height - 1, 0.9}}) {
            double expected[3];
            ASSERT_TRUE(
                gluUnProject(x, c.height - y, depth, mv, proj, viewport, &expected[0], &expected[1], &expected[2]));
            float got[3];
            ASSERT_TRUE(f.ClientToWorld(x, y, depth, got));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], expected[k], 1e-4 * std::max(1.0, std::fabs(expected[k])));
        }
        // Pixels to world length: 7 pixels across at depth 0.1.
        double a[3], b[3];
        gluUnProject(0, 0, 0.1, mv, proj, viewport, &a[0], &a[1], &a[2]);
        gluUnProject(7, 0, 0.1, mv, proj, viewport, &b[0], &b[1], &b[2]);
        EXPECT_NEAR(f.PixelsToWorldLength(7), std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 1e-4);
        // The view direction points from the far plane to the near one.
        gluUnProject(10, 10, 1.0, mv, proj, viewport, &a[0], &a[1], &a[2]);
        gluUnProject(10, 10, 0.0, mv, proj, viewport, &b[0], &b[1], &b[2]);
        const double l = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        float e[3];
        f.GetViewDirection(e);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(e[k], (b[k] - a[k]) / l, 1e-5);
        // A point at the same window depth comes back where it was.
        const float p[3] = {3.0f, -2.0f, 4.0f};
        double w[3];
        gluProject(p[0], p[1], p[2], mv, proj, viewport, &w[0], &w[1], &w[2]);
        float back[3];
        ASSERT_TRUE(f.ClientToWorldAtPointDepth(p, w[0], c.height - w[1], back));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], p[k], 1e-3);
    }
}

TEST_F(COpenGLFuncGL, FreeRotationKeepsTheRotationCentreOnItsPixel)
{
    COpenGLFunc f;
    f.Resize(300, 200);
    const float centre[3] = {0, 0, 0}, pivot[3] = {14.0f, -6.0f, 3.0f};
    f.SetCentreAndRadius(centre, pivot, 60.0f, 0.8f);
    double before[3], after[3];
    const double p[3] = {pivot[0], pivot[1], pivot[2]};
    ASSERT_TRUE(f.WorldToWindow(p, before));
    for (int step = 0; step < 5; ++step) {
        f.RotateFree(23, -14);
        ASSERT_TRUE(f.WorldToWindow(p, after));
        EXPECT_NEAR(after[0], before[0], 1e-3) << step;
        EXPECT_NEAR(after[1], before[1], 1e-3) << step;
        // It also stays at its depth: the centre turns with the frame.
        EXPECT_NEAR(after[2], before[2], 1e-5) << step;
    }
    // The screen-axis rotations keep the view centre instead.
    float c0[3], c1[3];
    f.GetViewCenter(c0);
    f.RotateAboutScreenZ(30, 0);
    f.RotateAboutScreenX(12);
    f.GetViewCenter(c1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(c0[k], c1[k]);
}

}   // namespace

namespace {

void ExpectVector(const float v[3], float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v[0], x, 1e-5f) << what;
    EXPECT_NEAR(v[1], y, 1e-5f) << what;
    EXPECT_NEAR(v[2], z, 1e-5f) << what;
}

TEST(COpenGLFunc, PredefinedOrientationsKeepZoomAndCentre)
{
    const float h = std::sqrt(2.0f) / 2.0f;
    struct Row {
        void (COpenGLFunc::*set)();
        float r[3], u[3], e[3];
    };
    const Row rows[] = {
        {&COpenGLFunc::SetOrientationXY, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {&COpenGLFunc::SetOrientationXZ, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {&COpenGLFunc::SetOrientationYZ, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {&COpenGLFunc::SetOrientationBottom, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {&COpenGLFunc::SetOrientationRight, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {&COpenGLFunc::SetOrientationFront, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {&COpenGLFunc::SetOrientationIsometric, {-h, h, 0}, {-0.5f, -0.5f, h}, {0.5f, 0.5f, h}},
    };
    for (const Row& row : rows) {
        COpenGLFunc f;
        const float c[3] = {1, 2, 3};
        f.SetCentreAndRadius(c, c, 40.0f, 0.5f);
        f.RotateFree(40, 40);
        float centre[3];
        f.GetViewCenter(centre);
        (f.*row.set)();
        float r[3], u[3], e[3], after[3];
        f.GetRightVector(r);
        f.GetUpVector(u);
        f.GetViewDirection(e);
        f.GetViewCenter(after);
        ExpectVector(r, row.r[0], row.r[1], row.r[2], "right");
        ExpectVector(u, row.u[0], row.u[1], row.u[2], "up");
        ExpectVector(e, row.e[0], row.e[1], row.e[2], "toward eye");
        EXPECT_EQ(f.GetZoom(), 0.5f);
        ExpectVector(after, centre[0], centre[1], centre[2], "centre");
    }
}

TEST(COpenGLFunc, NavigationStepsFollowThePixels)
{
    COpenGLFunc f;
    f.Resize(200, 100);
    const float zero[3] = {0, 0, 0};
    f.SetCentreAndRadius(zero, zero, 50.0f, 1.0f);

    // A free rotation by the shorter side turns the right vector into its opposite.
    f.RotateFree(100, 0);
    float r[3];
    f.GetRightVector(r);
    ExpectVector(r, -1, 0, 0, "half turn");

    // A pan of n pixels moves the centre by n zoom radius / min(width, height).
    f.SetOrientationXY();
    f.Pan(10, 0);
    float c[3];
    f.GetViewCenter(c);
    ExpectVector(c, -10.0f * 50.0f / 100.0f, 0, 0, "pan");
    f.Pan(0, 4);   // downward on the screen: the scene follows, the centre goes up
    f.GetViewCenter(c);
    EXPECT_NEAR(c[1], 4.0f * 50.0f / 100.0f, 1e-5f);

    // A wheel notch (dx 30) magnifies by 1.06, the other way shrinks.
    f.Zoom(30, 0);
    EXPECT_NEAR(f.GetZoom(), 1.0f / 1.06f, 1e-6f);
    f.Zoom(-30, 0);
    EXPECT_NEAR(f.GetZoom(), 1.0f, 1e-6f);
    // Limits: zooming in stops once at or below 0.005, out at or above 30.
    for (int i = 0; i < 400; ++i)
        f.Zoom(30, 0);
    const float smallest = f.GetZoom();
    EXPECT_LE(smallest, 0.005f);
    EXPECT_GT(smallest, 0.005f / 1.06f - 1e-6f);
    f.Zoom(30, 0);
    EXPECT_EQ(f.GetZoom(), smallest);
    for (int i = 0; i < 400; ++i)
        f.Zoom(0, 30);
    EXPECT_GE(f.GetZoom(), 30.0f);
    EXPECT_LT(f.GetZoom(), 30.0f * 1.06f + 1e-3f);

    // The navigation lock holds every step.
    CStorableVP before, after;
    f.GetViewpoint(before);
    f.m_bNavigationLock = true;
    f.RotateFree(5, 5);
    f.Pan(5, 5);
    f.Zoom(5, 5);
    f.RotateAboutScreenX(5);
    f.RotateAboutScreenY(5);
    f.RotateAboutScreenZ(5, 5);
    f.GetViewpoint(after);
    EXPECT_EQ(std::memcmp(before.m_fRight, after.m_fRight, sizeof before.m_fRight), 0);
    EXPECT_EQ(before.m_fZoom, after.m_fZoom);
    EXPECT_EQ(std::memcmp(before.m_fViewCenter, after.m_fViewCenter, sizeof before.m_fViewCenter), 0);
}

TEST(COpenGLFunc, ScreenAxisRotationsTurnByHalfATurnPerWindowSide)
{
    COpenGLFunc f;
    f.Resize(100, 200);
    // A drag by the window height about the right axis turns the view over.
    f.RotateAboutScreenX(200);
    float e[3], u[3];
    f.GetViewDirection(e);
    f.GetUpVector(u);
    ExpectVector(e, 0, 0, -1, "eye after X");
    ExpectVector(u, 0, -1, 0, "up after X");
    f.SetOrientationXY();
    // Half the width about the up axis: a quarter turn, right to +z.
    f.RotateAboutScreenY(50);
    float r[3];
    f.GetRightVector(r);
    ExpectVector(r, 0, 0, 1, "right after Y");
    f.SetOrientationXY();
    // About the viewing axis, the larger of the two angles counts.
    f.RotateAboutScreenZ(50, 10);
    f.GetRightVector(r);
    ExpectVector(r, 0, 1, 0, "right after Z");
}

TEST(COpenGLFunc, ViewpointsRoundTripAndRefuseDamage)
{
    COpenGLFunc f;
    f.Resize(300, 200);
    f.RotateFree(31, 12);
    f.Pan(4, 9);
    f.Zoom(0, 70);
    CStorableVP stored;
    stored.m_nStored = 5;
    f.GetViewpoint(stored);
    EXPECT_EQ(stored.m_nStored, 5);
    f.RotateFree(-50, 3);
    f.Zoom(40, 0);
    ASSERT_TRUE(f.SetViewpoint(stored));
    CStorableVP back;
    f.GetViewpoint(back);
    EXPECT_EQ(std::memcmp(&back.m_fRight, &stored.m_fRight, sizeof(float) * 17), 0);

    CStorableVP damaged = stored;
    damaged.m_fUp[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(f.SetViewpoint(damaged));
    const float inf[3] = {std::numeric_limits<float>::infinity(), 0, 0}, one[3] = {0, 1, 0};
    EXPECT_FALSE(f.SetAxes(inf, one, one));
    f.GetViewpoint(back);
    EXPECT_EQ(std::memcmp(&back.m_fRight, &stored.m_fRight, sizeof(float) * 17), 0);

    // A zero-length eye vector is repaired before it reaches the look-at.
    const float r[3] = {1, 0, 0}, u[3] = {0, 0, -1}, zeroEye[3] = {0, 1e-7f, 0};
    ASSERT_TRUE(f.SetAxes(r, u, zeroEye));
    float e[3], uu[3];
    f.GetViewDirection(e);
    f.GetUpVector(uu);
    ExpectVector(e, 0, 1, 0, "repaired eye");
    ExpectVector(uu, 0, 0, -1, "repaired up");
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(f.GetModelview()[i])) << i;
}

TEST(COpenGLFunc, FitSeedsWithTheElementAndWidensByVisibleObjects)
{
    CORVADoc doc;
    COpenGLFunc f;
    f.Zoom(0, 200);
    f.FitToDocument(&doc, nullptr);
    float c[3];
    f.GetViewCenter(c);
    ExpectVector(c, 0, 0, 0, "empty centre");
    EXPECT_NEAR(f.GetSceneRadius(), 20.0f * std::sqrt(3.0f), 1e-4f);
    EXPECT_EQ(f.GetZoom(), 1.0f);

    auto* mesh = new CObjTriMesh;
    mesh->SetBoundingBox(0, 10, 0, 4, 0, 2);
    doc.AddObject(nullptr, mesh, 0);
    auto* hidden = new CObjTriMesh;
    hidden->SetBoundingBox(-100, -90, 0, 1, 0, 1);
    doc.AddObject(nullptr, hidden, 0);
    hidden->SetVisible(0);

    struct Extent : CORVAInteractionElement {
        bool GetExtent(float& x0, float& x1, float& y0, float& y1, float& z0, float& z1) override
        {
            x0 = -10;
            x1 = -6;
            y0 = y1 = 0;
            z0 = z1 = 0;
            return true;
        }
    } element;
    f.FitToDocument(&doc, &element);
    f.GetViewCenter(c);
    ExpectVector(c, 0, 2, 1, "centre of -10..10 x 0..4 x 0..2");
    float rc[3];
    f.GetRotationCenter(rc);
    ExpectVector(rc, 0, 2, 1, "rotation centre");
    EXPECT_NEAR(f.GetSceneRadius(), std::sqrt(400.0f + 16.0f + 4.0f), 1e-4f);
}

// The part of the window the logo, the step bar and a docked panel leave free, and a fit
// into it: every corner of the document's box projects inside the part, in
// any orientation, while the rotation centre stays the box's centre.
TEST(COpenGLFunc, FitKeepsTheBoxInThePartTheLogoAndTheStepBarLeaveFree)
{
    struct Case {
        const char* name;
        int width, height;
        bool logo, stepBar;
        PixelRect expected;
        int panelWidth = 0, panelHeight = 0;   // docked at the bottom left
    };
    // The logo is 200 x 159 pixels, 20 from the right and bottom edges; the
    // step icons are 64 high, 40 above the bottom edge.
    const Case cases[] = {
        {"neither shown", 800, 600, false, false, {0, 0, 800, 600}},
        {"step bar only: above it", 800, 600, false, true, {0, 114, 800, 600}},
        {"logo and step bar: above the logo", 800, 600, true, true, {0, 189, 800, 600}},
        {"logo in a low wide view: left of it", 1000, 300, true, false, {0, 0, 770, 300}},
        {"logo in a tall view: above it", 500, 900, true, false, {0, 189, 500, 900}},
        {"a small view: above the logo", 360, 360, true, false, {0, 189, 360, 360}},
        {"too small to keep them clear: the whole view", 260, 260, true, true, {0, 0, 260, 260}},
        {"a tall panel: right of it, above the logo", 780, 727, true, true, {269, 189, 780, 727}, 259, 509},
        {"a narrow view: above the panel", 400, 600, false, true, {0, 410, 400, 600}, 250, 400},
        {"low and wide: between the panel and the logo", 1000, 300, true, false, {260, 0, 770, 300}, 250, 200},
        {"a panel wider than the view: above it", 500, 900, false, true, {0, 410, 500, 900}, 600, 400},
    };
    const std::vector<std::array<float, 9>> orientations = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},                                                          // from above
        {1, 0, 0, 0, 0, 1, 0, -1, 0},                                                         // from the front
        {-0.70710677f, 0.70710677f, 0, -0.5f, -0.5f, 0.70710677f, 0.5f, 0.5f, 0.70710677f},   // isometric
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVADoc doc;
        auto* mesh = new CObjTriMesh;
        mesh->SetBoundingBox(-30, 35, -20, 28, 0, 12);   // a jaw's size (mm)
        doc.AddObject(nullptr, mesh, 0);
        COpenGLFunc f;
        if (c.logo) {
            COpenGLImage logo;
            logo.width = 200;
            logo.height = 159;
            logo.bgra.assign(200u * 159u * 4u, 0xFF);
            f.SetLogo(std::move(logo));
        }
        f.Resize(c.width, c.height);
        const PixelRect area = f.FreeArea(c.logo, c.stepBar, c.panelWidth, c.panelHeight);
        EXPECT_EQ(std::tie(area.left, area.bottom, area.right, area.top),
                  std::tie(c.expected.left, c.expected.bottom, c.expected.right, c.expected.top));
        for (const auto& o : orientations) {
            ASSERT_TRUE(f.SetAxes(&o[0], &o[3], &o[6]));
            f.FitToDocument(&doc, nullptr, &area);
            EXPECT_EQ(f.GetZoom(), 1.0f);
            float rc[3];
            f.GetRotationCenter(rc);
            ExpectVector(rc, 2.5f, 4, 6, "rotation centre");
            for (int corner = 0; corner < 8; ++corner) {
                const double world[3] = {corner & 1 ? 35.0 : -30.0, corner & 2 ? 28.0 : -20.0, corner & 4 ? 12.0 : 0.0};
                double window[3];
                ASSERT_TRUE(f.WorldToWindow(world, window));
                EXPECT_GE(window[0], area.left - 0.5) << corner;
                EXPECT_LE(window[0], area.right + 0.5) << corner;
                EXPECT_GE(window[1], area.bottom - 0.5) << corner;
                EXPECT_LE(window[1], area.top + 0.5) << corner;
            }
        }
        // Without a part the fit is the plain one: the box's diagonal.
        f.FitToDocument(&doc, nullptr);
        EXPECT_NEAR(f.GetSceneRadius(), std::sqrt(65.0f * 65.0f + 48.0f * 48.0f + 12.0f * 12.0f), 1e-3f);
    }
}

TEST(COpenGLFunc, NearestPointToTheViewLineSearchesCloudsAfterAMesh)
{
    CORVADoc doc;
    auto* mesh = new CObjTriMesh;
    mesh->SetBoundingBox(0, 1, 0, 1, 0, 1);
    doc.AddObject(nullptr, mesh, 0);
    auto* cloud = new CObjPointCloud(0, 1);
    cloud->m_vPoints.push_back(new CORVAPoint(5.0f, 5.0f, -3.0f));
    cloud->m_vPoints.push_back(new CORVAPoint(1.2f, 0.9f, 40.0f));   // nearest to the line, far in depth
    cloud->m_vPoints.push_back(new CORVAPoint(1.2f, 0.9f, -2.0f));   // as near: the earlier one stays
    doc.AddObject(nullptr, cloud, 0);

    COpenGLFunc f;
    const float line[3] = {1.0f, 1.0f, 0.0f};
    CORVAObject* found = nullptr;
    int index = -1;
    float point[3] = {0, 0, 0};
    f.NearestDocumentPointToViewLine(&doc, line, found, index, point);
    EXPECT_EQ(found, cloud);
    EXPECT_EQ(index, 1);
    ExpectVector(point, 1.2f, 0.9f, 40.0f, "nearest point");

    int i = -1;
    float d = 0;
    EXPECT_FALSE(f.NearestObjectPointToViewLine(*mesh, line, i, point, d));
}

TEST_F(COpenGLFuncGL, StepBarHitTestUsesStrictIconBounds)
{
    COpenGLFunc f;
    f.Resize(1000, 500);
    // Before the first drawing nothing is hit.
    EXPECT_EQ(f.HitTestStepBar(100, 500 - 50), -1);
    // The positions the drawing computes: centred, 74 pixels apart, step 0 left.
    // Without icons nothing is drawn, but the positions are kept.
    f.DrawStepBar(false, 2);
    const std::vector<int>& x = f.GetStepPositions();
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(x[static_cast<size_t>(k)] - x[static_cast<size_t>(k - 1)], 74) << k;
    // The outer two icons sit 8 pixels closer to their neighbours.
    EXPECT_EQ(x[1] - x[0], 66);
    EXPECT_EQ(x[8] - x[7], 66);
    const int y = 500 - 60;   // 60 pixels above the bottom: inside the bar
    EXPECT_EQ(f.HitTestStepBar(x[3] + 1, y), 3);
    EXPECT_EQ(f.HitTestStepBar(x[3], y), -1);        // on the left edge
    EXPECT_EQ(f.HitTestStepBar(x[3] + 64, y), -1);   // on the right edge
    EXPECT_EQ(f.HitTestStepBar(x[3] + 10, 500 - 39), -1);
    EXPECT_EQ(f.HitTestStepBar(x[3] + 10, 500 - 105), -1);
}

// A step icon of one colour: step k's red is 30 + 25 k, opaque.
COpenGLImage StepIcon(int k, int size = 64)
{
    COpenGLImage icon;
    icon.width = icon.height = size;
    for (int i = 0; i < size * size; ++i)
        icon.bgra.insert(icon.bgra.end(),
                         {90, static_cast<uint8_t>(200 - 20 * k), static_cast<uint8_t>(30 + 25 * k), 255});
    return icon;
}

// The step bar in views from wide to far too narrow for it, with and without
// a logo 200 pixels wide beside it. Every icon is drawn whole (as many
// columns of its colour on the bar's row as the icon is wide, all its own),
// no icon covers another, the bar stays in the view left of the logo, and
// the hit test finds each step on its icon. Where the bar fits as it is, it
// keeps its look: full-size icons, 74 pixels apart, the outer two 66.
TEST(COpenGLFuncStepBar, EveryStepIconStaysWholeAndApartAtAnyWidth)
{
    struct Row {
        int width;
        bool logo;
        bool asDesigned;   // the bar at its size and spacing
        bool fullSize;     // icons at their size (the gaps may shrink)
        int cover = 0;     // pixels a panel docked at the bottom left covers
        int begin = 0;     // where the bar may begin
    };
    const Row rows[] = {
        {1200, true, true, true},
        {1000, false, true, true},
        {780, false, true, true},
        {780, true, false, false},
        {650, false, false, true},
        {500, false, false, false},
        {300, false, false, false},
        {300, true, false, false},
        // A wizard panel 300 pixels wide: the bar stays as it is where it
        // begins right of the panel, else it begins at the panel's edge.
        {1400, false, true, true, 300, 300},
        {1200, false, false, true, 300, 300},
        {1000, false, false, false, 300, 300},
        // A panel that would leave the icons too small is not kept clear of.
        {500, false, false, false, 400, 0},
    };
    constexpr int kHeight = 160;
    std::array<COpenGLImage, 9> current, normal;
    for (int k = 0; k <= 8; ++k)
        current[static_cast<size_t>(k)] = normal[static_cast<size_t>(k)] = StepIcon(k);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + (row.logo ? " with the logo" : " without the logo") + ", cover " +
                     std::to_string(row.cover));
        orvena::test::GLContext gl(row.width, kHeight);
        ASSERT_TRUE(gl.IsValid()) << "no headless OpenGL context: " << gl.Error();
        gl.SetupOrtho(0.0, 1.0, 0.0, 1.0);
        COpenGLFunc f;
        f.Resize(row.width, kHeight, true);
        f.SetStepIcons(current, normal);
        COpenGLImage logo;
        logo.width = 200;
        logo.height = 30;
        logo.bgra.assign(static_cast<size_t>(logo.width * logo.height * 4), 255);
        f.SetLogo(logo);
        f.SetStepBarLeftCover(row.cover);
        f.DrawStepBar(row.logo, 4);
        glFinish();

        const std::vector<int>& x = f.GetStepPositions();
        const auto [w, h] = f.GetStepIconSize();
        const int free = row.logo ? row.width - logo.width : row.width;
        EXPECT_EQ(w == 64 && h == 64, row.fullSize) << w << " x " << h;
        EXPECT_GE(w, 1);
        EXPECT_GE(x[0], row.begin);
        EXPECT_LE(x[8] + w, free - 30);
        for (int k = 1; k <= 8; ++k)
            EXPECT_LE(x[static_cast<size_t>(k - 1)] + w, x[static_cast<size_t>(k)])
                << "step " << k - 1 << " covers " << k;
        if (row.asDesigned) {
            for (int k = 2; k < 8; ++k)
                EXPECT_EQ(x[static_cast<size_t>(k)] - x[static_cast<size_t>(k - 1)], 74) << k;
            EXPECT_EQ(x[1] - x[0], 66);
            EXPECT_EQ(x[8] - x[7], 66);
        }

        // The bar's row, two pixels above its bottom (40 above the view's).
        std::vector<uint8_t> rgba(static_cast<size_t>(row.width) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 42, row.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int k = 0; k <= 8; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const int left = x[static_cast<size_t>(k)];
            int own = 0, inside = 0;
            for (int px = 0; px < row.width; ++px) {
                const uint8_t* p = &rgba[static_cast<size_t>(px) * 4];
                if (p[0] == 30 + 25 * k && p[1] == 200 - 20 * k && p[2] == 90) {
                    ++own;
                    inside += px >= left && px < left + w ? 1 : 0;
                }
            }
            EXPECT_EQ(own, w);
            EXPECT_EQ(inside, own);
            EXPECT_EQ(f.HitTestStepBar(left + w / 2, kHeight - 40 - h / 2), k);
        }
    }
}

}   // namespace

namespace {

// The logo sits in the lower right corner unless that covers text the tool
// keeps clear; then in the first free corner of upper right, upper left and
// lower left; when none is free, the first corner moved towards the middle
// past what it covers, and the lower right when that fails too. Windows over
// the view (a tool's panel) are kept off the same way where a corner allows,
// text first.
TEST(COpenGLFuncLogo, TakesTheFirstCornerThatCoversNoText)
{
    COpenGLFunc f;
    COpenGLImage logo;
    logo.width = 200;
    logo.height = 159;
    logo.bgra.assign(200u * 159u * 4u, 0xFF);
    f.SetLogo(std::move(logo));
    f.Resize(1000, 800);
    const PixelRect lowerRight{780, 20, 980, 179}, upperRight{780, 621, 980, 780}, upperLeft{20, 621, 220, 780},
        lowerLeft{20, 20, 220, 179};
    // A right-edge legend from 5 % to 95 % of the height, a banner along the
    // bottom, text in the upper left.
    const PixelRect legend{850, 36, 980, 764}, banner{0, 0, 1000, 36}, note{0, 700, 300, 800};
    // A tool's panel docked at the upper left.
    const PixelRect panel{0, 500, 260, 800};
    struct Row {
        const char* name;
        std::vector<PixelRect> keepClear;
        PixelRect expected;
        std::vector<PixelRect> rather = {};
    };
    const std::vector<Row> rows = {
        {"nothing to keep clear", {}, lowerRight},
        {"a legend at the right edge", {legend}, upperLeft},
        {"a legend and the banner", {legend, banner}, upperLeft},
        {"the upper left taken too", {legend, note}, lowerLeft},
        {"only the banner", {banner}, upperRight},
        {"every corner taken: the upper left moved below the note",
         {legend, banner, note, {0, 0, 300, 200}},
         {20, 521, 220, 680}},
        {"every corner taken, none can move", {legend, {0, 0, 1000, 400}, {0, 450, 1000, 800}}, lowerRight},
        {"touching edges do not overlap", {{0, 0, 780, 20}}, lowerRight},
        {"a panel over the upper left, a banner", {legend, banner}, {20, 56, 220, 215}, {panel}},
        {"a panel over the lower right only", {}, upperRight, {{700, 0, 1000, 300}}},
        {"panels over every free corner", {legend, banner}, upperLeft, {panel, {0, 0, 400, 300}}},
        {"a panel and text elsewhere", {legend}, lowerLeft, {panel}},
        {"a short panel: the upper left moved down", {legend, banner}, {20, 421, 220, 580}, {{0, 600, 260, 800}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PixelRect r = f.LogoRect(row.keepClear, row.rather);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.bottom, row.expected.bottom);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.top, row.expected.top);
    }
}

}   // namespace

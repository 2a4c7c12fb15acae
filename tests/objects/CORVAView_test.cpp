/*
 * Checks the static palette, camera arithmetic, temporary drawing lists and side-view registration
 * of the view class. The camera tests either pass matrices and a viewport straight to the view or
 * load them into OpenGL and let the view read them back; both then compare pixel lengths and world
 * points with values worked out by hand. The list tests add markers, meshes and clouds, inspect
 * what the view recorded and clear it again. The side-view pointers are static, so they are shared
 * by the tests in one process, and the test for them expects to start with none registered.
 */
#include "objects/document/CORVAView.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"

namespace {

TEST(CORVAView, PaletteByTheSignedRemainder)
{
    // Shifts bind tighter than the bitwise or, so no brackets are needed: rgb(0, 0, 255) is
    // 0x00FF0000.
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; };
    // Red in bits 0-7.
    EXPECT_EQ(CORVAView::GetPaletteColor(0), rgb(255, 0, 0));
    EXPECT_EQ(CORVAView::GetPaletteColor(1), rgb(0, 0, 255));
    EXPECT_EQ(CORVAView::GetPaletteColor(2), rgb(0, 255, 0));
    EXPECT_EQ(CORVAView::GetPaletteColor(3), rgb(255, 255, 0));
    EXPECT_EQ(CORVAView::GetPaletteColor(12), rgb(0, 255, 255));
    EXPECT_EQ(CORVAView::GetPaletteColor(15), rgb(255, 255, 255));
    // The index is taken modulo 16; negative remainders give white.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(CORVAView::GetPaletteColor(i + 16), CORVAView::GetPaletteColor(i)) << i;
        EXPECT_EQ(CORVAView::GetPaletteColor(i + 160), CORVAView::GetPaletteColor(i)) << i;
    }
    // C++ remainders take the sign of the dividend, but -16 % 16 is exactly 0 and so picks entry
    // 0, not white. The smallest int is also a multiple of 16; it is written as a subtraction
    // because 2147483648 does not fit an int literal.
    EXPECT_EQ(CORVAView::GetPaletteColor(-16), CORVAView::GetPaletteColor(0));
    EXPECT_EQ(CORVAView::GetPaletteColor(-2147483647 - 1), CORVAView::GetPaletteColor(0));
    // These all leave a nonzero negative remainder: -17 gives -1 and -2147483647 gives -15.
    for (int i : {-1, -5, -15, -17, -2147483647})
        EXPECT_EQ(CORVAView::GetPaletteColor(i), rgb(255, 255, 255)) << i;
    // Sixteen distinct colours.
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            EXPECT_NE(CORVAView::GetPaletteColor(i), CORVAView::GetPaletteColor(j)) << i << " " << j;
}

TEST(CORVAView, PixelsToWorldLengthFollowsTheCamera)
{
    // The diagonal is 20 * sqrt(3), about 34.64, so one pixel is 0.3464 and seven pixels are about
    // 2.425.
    CORVAView view;
    // A new view shows the box from -10 to 10: its diagonal spans the 100
    // pixels of the shorter side.
    EXPECT_NEAR(view.PixelsToWorldLength(7), 7.0f * 20.0f * std::sqrt(3.0f) / 100.0f, 1e-4f);
    EXPECT_EQ(view.PixelsToWorldLength(0), 0.0f);

    // Orthographic 200 mm over 400 pixels, with a rotated and zoomed model-view.
    const double proj[16] = {2.0 / 200, 0, 0, 0, 0, 2.0 / 100, 0, 0, 0, 0, -2.0 / 200, 0, 0, 0, 0, 1};
    const double c = std::cos(0.3), s = std::sin(0.3);
    // The matrix is stored column by column: a turn of 0.3 about z times a scale of 2, with the
    // translation in elements 12 to 14. Only the scale may influence a length.
    const double mv[16] = {2 * c, 2 * s, 0, 0, -2 * s, 2 * c, 0, 0, 0, 0, 2, 0, 5, -3, 1, 1};
    const int viewport[4] = {0, 0, 400, 300};
    // The model-view matrix comes first, then the projection. Horizontally a pixel is 200 / 400 =
    // 0.5 units, vertically 100 / 300, so the expected values below pin the horizontal scale.
    view.SetCamera(mv, proj, viewport);
    // 0.5 mm per pixel, halved by the zoom of 2.
    EXPECT_NEAR(view.PixelsToWorldLength(1), 0.25f, 1e-6f);
    EXPECT_NEAR(view.PixelsToWorldLength(40), 10.0f, 1e-5f);

    // A singular camera gives 0 instead of garbage.
    const double zero[16] = {};
    // Only the model-view matrix is zeroed; the projection stays valid, yet the product can no
    // longer be inverted.
    view.SetCamera(zero, proj, viewport);
    EXPECT_EQ(view.PixelsToWorldLength(10), 0.0f);
}

using CORVAViewGL = orvena::test::GLTest;

TEST_F(CORVAViewGL, CameraCapturedFromGLMatchesGluUnProjectGeometry)
{
    // Matrix calls act on the matrix selected last, so each mode is chosen before its matrix is
    // reset and filled.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.0, 0.0, -10.0);
    CORVAView view;
    // The camera is a snapshot of the GL state, so both matrices must be loaded before this call.
    view.CaptureCameraFromGL();
    // Window depth 0.1 of this frustum lies at eye distance 1/(1 - 0.1*0.99);
    // a pixel there spans 2 * d / 64 units.
    const double d = 1.0 / (1.0 - 0.1 * (1.0 - 1.0 / 100.0));
    // The frustum's half width equals the distance, so all 64 pixels span 2 * d, with d about
    // 1.110.
    EXPECT_NEAR(view.PixelsToWorldLength(64), 2.0 * d, 1e-5);
    double world[3];
    // Pixel (32, 32) is the centre of the 64-pixel window and so lies on the axis. The eye stands
    // at world z = 10, which puts the point at about 8.890.
    ASSERT_TRUE(view.UnProject(32.0, 32.0, 0.1, world));
    EXPECT_NEAR(world[0], 0.0, 1e-9);
    EXPECT_NEAR(world[2], 10.0 - d, 1e-5);
}

TEST(CORVAView, ViewDirectionAndClientPointsFollowTheCamera)
{
    CORVAView view;
    float dir[3];
    view.GetViewDirection(dir);
    EXPECT_EQ(dir[2], 1.0f);

    // Camera turned 90 degrees about y (world +x toward the eye), zoomed 2x,
    // moved; orthographic over 100 x 100 pixels.
    const double mv[16] = {0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 1, 2, 3, 1};
    const double proj[16] = {0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 100, 100};
    view.SetCamera(mv, proj, viewport);
    // The direction toward the eye is the third row of the model-view matrix, here (2, 0, 0); the
    // zoom must be divided out to reach length 1.
    view.GetViewDirection(dir);
    EXPECT_NEAR(dir[0], 1.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[2], 0.0f, 1e-6f);

    // The client origin is the top left corner: eye (-10, 10, z).
    float a[3], b[3];
    ASSERT_TRUE(view.ClientToWorld(0.0, 0.0, 0.1, a));
    // Client y grows downward, so y = 100 is the bottom edge. Eye y of 10 and -10 become world y
    // (10 - 2) / 2 = 4 and (-10 - 2) / 2 = -6.
    ASSERT_TRUE(view.ClientToWorld(0.0, 100.0, 0.1, b));
    EXPECT_NEAR(a[1] - b[1], 10.0f, 1e-5f);   // 20 eye units, halved by the zoom
}

TEST(CORVAView, MarkersAreRecordedAndCleared)
{
    CORVAView view;
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
    view.AddMarkerTriangle(a, b, c, 3);
    view.AddMarkerPoint(b, 4.0f, 1);
    ASSERT_EQ(view.GetMarkerTriangles().size(), 1u);
    // The nine floats hold the corners one after another, so index 8 is the z of the third corner.
    EXPECT_EQ(view.GetMarkerTriangles()[0].corners[8], 9.0f);
    EXPECT_EQ(view.GetMarkerTriangles()[0].colour, CORVAView::GetPaletteColor(3));
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints()[0].pointSize, 4.0f);

    CObjTriMesh mesh;
    mesh.m_vPoints.resize(3);
    mesh.m_vPoints[1].x = 1.0f;
    mesh.m_vPoints[2].y = 1.0f;
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    view.AddTemporaryMesh(mesh, dispWireframe, 2);
    mesh.m_vTriangles.clear();   // the view keeps its own copy
    ASSERT_EQ(view.GetTemporaryMeshes().size(), 1u);
    // The view owns this object, so the pointer must not be used after the temporary objects are
    // cleared.
    const CObjTriMesh* copy = view.GetTemporaryMeshes()[0].get();
    EXPECT_EQ(copy->GetNumTriangles(), 1);
    EXPECT_EQ(copy->GetDisplayMode(), dispWireframe);
    EXPECT_EQ(copy->GetColor(), CORVAView::GetPaletteColor(2));

    view.ClearTemporaryObjects();
    EXPECT_TRUE(view.GetTemporaryMeshes().empty());
    EXPECT_TRUE(view.GetMarkerTriangles().empty());
    EXPECT_TRUE(view.GetMarkerPoints().empty());
}

TEST(CORVAView, SideViewsUnregisterThemselves)
{
    EXPECT_EQ(CORVAView::GetUpperSideView(), nullptr);
    {
        // Both views are destroyed at the end of this block, and their static registrations have
        // to go with them or the getters would return dangling pointers.
        CORVAView upper, lower;
        CORVAView::SetSideViews(&upper, &lower);
        EXPECT_EQ(CORVAView::GetUpperSideView(), &upper);
        EXPECT_EQ(CORVAView::GetLowerSideView(), &lower);
    }
    EXPECT_EQ(CORVAView::GetUpperSideView(), nullptr);
    EXPECT_EQ(CORVAView::GetLowerSideView(), nullptr);

    CORVAView view;
    view.SetTextDraw(nullptr);
    ASSERT_NE(view.GetTextDraw(), nullptr);   // never null
}

}   // namespace

namespace {

TEST(CORVAViewTemporary, CloudCopiesKeepOrReplaceLook)
{
    CObjPtCloud cloud;
    CORVAPt p;
    cloud.m_vPoints.push_back(p);
    p.x = 1.0f;
    cloud.m_vPoints.push_back(p);
    cloud.SetPointSize(4.0f);
    cloud.SetColor(0x00123456u);

    CORVAView view;
    // A size and colour of -1 keep the look of the source cloud. The second call sets size 2 and
    // palette entry 3, and its last argument turns the copy into a closed polyline.
    view.AddTemporaryCloud(cloud, -1, -1, 0);
    view.AddTemporaryCloud(cloud, 2, 3, 2);
    ASSERT_EQ(view.GetTemporaryClouds().size(), 2u);
    const CORVAObject& same = *view.GetTemporaryClouds()[0];
    EXPECT_EQ(same.GetPointSize(), 4.0f);
    EXPECT_EQ(same.GetColor(), 0x00123456u);
    EXPECT_EQ(same.GetDisplayMode(), dispPoints);
    const CORVAObject& styled = *view.GetTemporaryClouds()[1];
    EXPECT_EQ(styled.GetPointSize(), 2.0f);
    EXPECT_EQ(styled.GetColor(), CORVAView::GetPaletteColor(3));
    EXPECT_EQ(styled.GetDisplayMode(), dispPolyline);
    EXPECT_TRUE(styled.m_cDrawFlags & CObjPtCloud::drawClosed);

    const float a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    view.AddMarkerLine(a, b, 1.0f, 7);
    view.AddMarkerLineAt(cloud.m_vPoints[0], cloud.m_vPoints[1], 2.0f, 1);
    ASSERT_EQ(view.GetMarkerLines().size(), 2u);
    // Six floats hold the start point and then the end point: index 5 is the z of the end, index 3
    // its x.
    EXPECT_EQ(view.GetMarkerLines()[0].ends[5], 3.0f);
    EXPECT_EQ(view.GetMarkerLines()[1].ends[3], 1.0f);
    view.ClearMarkerLines();
    EXPECT_TRUE(view.GetMarkerLines().empty());
    view.ClearTemporaryObjects();
    EXPECT_TRUE(view.GetTemporaryClouds().empty());
}

}   // namespace

// Drawing of the primitive and curve objects in a headless GL context, judged
// by the pixels a user would see. The camera looks down −z with an
// orthographic projection; lit surfaces facing +z show, the background is
// black.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrimitiveTestSupport.h"
#include "core/CMathVector.h"
#include "objects/CCalcBSplineSurface.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjSplineCurve.h"
#include "support/GLContext.h"

namespace {

using orvena::test::RecordingTextDraw;

class PrimitiveDrawing : public orvena::test::GLTest {
protected:
    // World rectangle shown by the 64 x 64 viewport.
    void Ortho(double x0, double x1, double y0, double y1)
    {
        m_x0 = x0;
        m_x1 = x1;
        m_y0 = y0;
        m_y1 = y1;
        m_gl->SetupOrtho(x0, x1, y0, y1);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    int Px(double x) const { return static_cast<int>(std::floor((x - m_x0) / (m_x1 - m_x0) * kSize)); }
    int Py(double y) const { return static_cast<int>(std::floor((y - m_y0) / (m_y1 - m_y0) * kSize)); }
    static bool IsLit(const std::array<uint8_t, 4>& p) { return p[0] + p[1] + p[2] > 40; }
    bool LitAt(double x, double y) const { return IsLit(m_gl->ReadPixel(Px(x), Py(y))); }
    // Lit anywhere within `r` pixels of the world point (lines are thin).
    bool LitNear(double x, double y, int r = 1) const
    {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = Px(x) + dx, py = Py(y) + dy;
                if (px >= 0 && py >= 0 && px < kSize && py < kSize && IsLit(m_gl->ReadPixel(px, py)))
                    return true;
            }
        return false;
    }
    int LitCount() const
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize * kSize * 4));
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 40;
        return n;
    }
    static float LineWidth()
    {
        GLfloat w = 0;
        glGetFloatv(GL_LINE_WIDTH, &w);
        return w;
    }

    double m_x0 = 0, m_x1 = 1, m_y0 = 0, m_y1 = 1;
};

TEST_F(PrimitiveDrawing, ShadedSphereCoversItsCentreAndNotTheCorners)
{
    CObjSphere s(0);
    s.SetRadius(10);
    s.SetDisplayMode(6);
    Ortho(-20, 20, -20, 20);
    s.Draw(1, 0);
    EXPECT_TRUE(LitAt(0, 0));
    EXPECT_TRUE(LitAt(7, -6));
    EXPECT_FALSE(LitAt(-19, -19));
    EXPECT_FALSE(LitAt(19, 19));
    EXPECT_FALSE(LitAt(0, 12));
    // The lighting bracket leaves the depth test as it found it.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glEnable(GL_DEPTH_TEST);
    s.Draw(1, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PrimitiveDrawing, PassesAndModesSelectWhatIsDrawn)
{
    CObjSphere s(0);
    s.SetRadius(10);
    s.SetPointSize(3);
    Ortho(-20, 20, -20, 20);
    s.Draw(3, 0);   // not a drawing pass
    EXPECT_EQ(LitCount(), 0);
    s.SetDisplayMode(5);   // neither outline nor shaded
    s.Draw(1, 0);
    EXPECT_EQ(LitCount(), 0);
    s.SetDisplayMode(13);
    s.Draw(1, 0);
    const int wire = LitCount();
    EXPECT_GT(wire, 0);
    EXPECT_FALSE(LitAt(19, 19));
    EXPECT_EQ(LineWidth(), 1.0f);

    // Pass 7 draws the outline in the highlight colour whatever the view set.
    Ortho(-20, 20, -20, 20);
    glColor3f(0, 1, 0);
    s.Draw(7, 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(kSize * kSize * 4));
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int pink = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] > 200 && rgba[i + 2] > 120 && rgba[i + 1] < 80)
            ++pink;
    EXPECT_GT(pink, 0);
}

TEST_F(PrimitiveDrawing, CylindersAreDrawnAlongTheirAxisWhicheverWayItPoints)
{
    struct Case {
        float base[3], top[3];
    } cases[] = {
        {{0, -10, 0}, {0, 10, 0}},    // +y
        {{0, 10, 0}, {0, -10, 0}},    // −y
        {{-3, -10, 0}, {3, 10, 0}},   // slanted in the xy plane
    };
    for (const Case& c : cases) {
        CObjCylinder cyl(0);
        cyl.SetBaseCenter(c.base[0], c.base[1], c.base[2]);
        cyl.SetTopCenter(c.top[0], c.top[1], c.top[2]);
        cyl.SetRadius(4);
        cyl.SetDisplayMode(6);
        Ortho(-20, 20, -20, 20);
        cyl.Draw(1, 0);
        EXPECT_TRUE(LitAt(0, 0)) << c.top[1];
        // On the axis near the y = 8 end.
        const double along = (8.0 - c.base[1]) / (c.top[1] - c.base[1]);
        EXPECT_TRUE(LitAt(c.base[0] + along * (c.top[0] - c.base[0]), 8)) << c.top[1];
        EXPECT_FALSE(LitAt(0, 14)) << c.top[1];
        EXPECT_FALSE(LitAt(10, 0)) << c.top[1];
    }
    // An axis along −z is seen end-on: the two rims of the wire mantle.
    CObjCylinder down(0);
    down.SetBaseCenter(0, 0, 5);
    down.SetTopCenter(0, 0, -5);
    down.SetRadius(12);
    Ortho(-20, 20, -20, 20);
    down.Draw(1, 0);
    EXPECT_TRUE(LitNear(12, 0));
    EXPECT_TRUE(LitNear(0, -12));
    EXPECT_FALSE(LitAt(6, 6));
    EXPECT_EQ(LineWidth(), 1.0f);
}

TEST_F(PrimitiveDrawing, CylinderRangesShowOnlyTheCoveredSectors)
{
    // Axis +y: the drawing frame's x is world x and its y is world −z, so the
    // angle θ (sin θ along x) puts θ = π/2 at +x and θ = 3π/2 at −x.
    CObjCylinder cyl(0);
    cyl.SetBaseCenter(0, -10, 0);
    cyl.SetTopCenter(0, 10, 0);
    cyl.SetRadius(8);
    cyl.SetDisplayMode(6);
    cyl.AppendValuePair(0.0f, 3.1415927f);   // the half of the mantle on the +x side
    Ortho(-20, 20, -20, 20);
    cyl.Draw(1, 0);
    EXPECT_TRUE(LitAt(4, 0) || LitAt(7, 0));
    EXPECT_FALSE(LitAt(-4, 0));
    EXPECT_FALSE(LitAt(-7, 0));
}

TEST_F(PrimitiveDrawing, ConeBoxQuadricAndPlaneShaded)
{
    CObjCone cone(0);
    cone.SetBaseCenter(-10, 0, 0);
    cone.SetBaseRadius(8);
    cone.SetTopCenter(10, 0, 0);
    cone.SetTopRadius(2);
    cone.SetDisplayMode(6);
    Ortho(-20, 20, -20, 20);
    cone.Draw(1, 0);
    EXPECT_TRUE(LitAt(-8, 5));
    EXPECT_FALSE(LitAt(8, 5));   // narrower there
    EXPECT_TRUE(LitAt(8, 0));

    CObjBox box(0);   // 1 x 2 x 3 at the origin
    Ortho(-2, 2, -2, 2);
    box.Draw(1, 0);
    EXPECT_TRUE(LitAt(0, 0));
    EXPECT_TRUE(LitAt(0.3, 0.8));
    EXPECT_FALSE(LitAt(0.8, 0));
    EXPECT_FALSE(LitAt(0, 1.5));

    CObjQuadric bowl(0);
    bowl.m_fCoefficients[0] = 0.1f;
    bowl.m_fCoefficients[2] = 0.1f;
    bowl.m_fSize[0] = 10;
    bowl.m_fSize[1] = 4;
    Ortho(-8, 8, -8, 8);
    bowl.Draw(1, 0);
    EXPECT_TRUE(LitAt(0, 0));
    EXPECT_TRUE(LitAt(4, 1.5));
    EXPECT_FALSE(LitAt(0, 3));
    EXPECT_FALSE(LitAt(6, 0));

    CObjPlane plane(0);
    plane.SetDir1Length(10);
    plane.SetDir2Length(6);
    plane.SetDisplayMode(6);
    Ortho(-8, 8, -8, 8);
    plane.Draw(1, 0);
    EXPECT_TRUE(LitAt(0, 0));
    EXPECT_TRUE(LitAt(4.5, 2.5));
    EXPECT_FALSE(LitAt(0, 4));
    EXPECT_FALSE(LitAt(6, 0));
}

TEST_F(PrimitiveDrawing, OutlinesOfPlaneQuadricAndBox)
{
    CObjPlane plane(0);
    plane.SetDir1Length(10);
    plane.SetDir2Length(6);
    plane.SetPointSize(2);
    Ortho(-8, 8, -8, 8);
    plane.Draw(1, 0);
    EXPECT_TRUE(LitNear(5, 1));
    EXPECT_TRUE(LitNear(-2, -3));
    EXPECT_FALSE(LitAt(2, 1.5));
    EXPECT_EQ(LineWidth(), 1.0f);

    // Mode 11 draws the rectangle and builds the mesh for the transparent pass.
    plane.SetDisplayMode(11);
    Ortho(-8, 8, -8, 8);
    plane.Draw(1, 0);
    EXPECT_TRUE(LitNear(5, 1));
    EXPECT_EQ(plane.GetDisplayMesh().GetNumTriangles(), 19602);

    CObjQuadric patch(0);
    patch.m_fSize[0] = 10;
    patch.m_fSize[1] = 6;
    patch.SetDisplayMode(13);
    Ortho(-8, 8, -8, 8);
    patch.Draw(1, 0);
    EXPECT_TRUE(LitNear(5, 1.2));
    EXPECT_TRUE(LitNear(1.2, -3));
    EXPECT_FALSE(LitAt(2.5, 1.5));

    CObjBox box(0);
    box.SetDisplayMode(13);
    Ortho(-2, 2, -2, 2);
    box.Draw(2, 0);
    EXPECT_TRUE(LitNear(0.5, 0.3));
    EXPECT_FALSE(LitAt(0, 0.3));
}

TEST_F(PrimitiveDrawing, CirclesAndEllipsesDrawTheirCurveAndCentre)
{
    CObjCircle circle;
    circle.SetNormal(0, 0, 1);
    circle.SetRadius(15);
    Ortho(-20, 20, -20, 20);
    circle.Draw(1, 0);
    for (double a : {0.0, 1.0, 2.4, 4.4, 5.9})
        EXPECT_TRUE(LitNear(15 * std::cos(a), 15 * std::sin(a))) << a;
    EXPECT_TRUE(LitNear(0, 0));   // the centre dot
    EXPECT_FALSE(LitAt(6, 4));
    EXPECT_FALSE(LitAt(19, 19));

    CObjEllipse ellipse(0);
    ellipse.SetNormal(0, 0, 1);
    ellipse.SetAxes(15, 6);
    ellipse.SetAngle(0.0f);
    Ortho(-20, 20, -20, 20);
    ellipse.Draw(1, 0);
    EXPECT_TRUE(LitNear(15, 0));
    EXPECT_TRUE(LitNear(0, 6));
    EXPECT_TRUE(LitNear(-7, 0));   // on the A axis line
    EXPECT_TRUE(LitNear(0, -3));   // on the B axis line
    EXPECT_FALSE(LitAt(0, 10));
    EXPECT_FALSE(LitAt(7, 3));
}

TEST_F(PrimitiveDrawing, CurvesDrawPixelsAlongTheirPath)
{
    CObjSplineCurve spline;
    for (float k : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        spline.m_vKnots.push_back(k);
    const float P[4][2] = {{-15, -10}, {-5, 18}, {5, -18}, {15, 10}};
    for (const auto& p : P)
        spline.AddControlPoint(p[0], p[1], 0);
    Ortho(-20, 20, -20, 20);
    spline.Draw(1, 0);
    for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
        float x, y, z;
        spline.Evaluate(t, x, y, z);
        EXPECT_TRUE(LitNear(x, y)) << t;
    }
    EXPECT_FALSE(LitAt(-15, 15));
    EXPECT_FALSE(LitAt(15, -15));

    // The B-spline curve: the same shape; its samples carry the drawing.
    CObjBSplineCurve bspline(3, 3, 4, 8);
    for (int i = 4; i < 8; ++i)
        bspline.SetKnot(i, 1);
    for (int i = 0; i < 4; ++i) {
        bspline.SetControlValue(i, 0, P[i][0]);
        bspline.SetControlValue(i, 1, P[i][1]);
    }
    Ortho(-20, 20, -20, 20);
    bspline.Draw(1, 0);
    const CObjPtCloud& samples = bspline.GetSampleCloud();
    ASSERT_EQ(samples.GetNumPoints(), 12);
    for (const CORVAPt& q : samples.m_vPoints)
        EXPECT_TRUE(LitNear(q.x, q.y)) << q.x << ", " << q.y;
    EXPECT_FALSE(LitAt(-15, 15));

    CObjLine line(0);
    line.SetStartPoint(-12, -12, 0);
    line.SetEndPoint(12, 6, 0);
    Ortho(-20, 20, -20, 20);
    line.Draw(1, 0);
    EXPECT_TRUE(LitNear(-12, -12));
    EXPECT_TRUE(LitNear(12, 6));
    EXPECT_FALSE(LitAt(-12, 6));
}

// Points of the test patch, through its own iso-curve polygons.
void SurfacePoint(CObjBSplineSurface& s, double u, double v, float* p)
{
    std::vector<float> rows = s.GetCalculator().GetIsoCurveRows(v);
    CObjBSplineCurve curve(3, 3, 4, 8);
    for (int i = 4; i < 8; ++i)
        curve.SetKnot(i, 1);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            curve.SetControlValue(i, k, rows[static_cast<size_t>(3 * i + k)]);
    CMathVector q(3);
    curve.GetCalculator().Evaluate(u, q);
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<float>(q.data[k]);
}

TEST_F(PrimitiveDrawing, BSplineSurfaceIsoCurvesAndShadedPatch)
{
    CObjBSplineSurface s(0);
    s.FillTestSurface();
    s.SetPointSize(3);
    float corner[3], middle[3], inside[3];
    SurfacePoint(s, 0, 0, corner);
    SurfacePoint(s, 0.5, 0.5, middle);
    SurfacePoint(s, 0.25, 0.75, inside);
    const double x0 = -30, x1 = -7, y0 = 25, y1 = 48;

    Ortho(x0, x1, y0, y1);
    s.Draw(1, 0);   // mode 13: six iso curves
    EXPECT_TRUE(LitNear(corner[0], corner[1]));
    // GLU samples the curves with its default tolerance: a pixel or two off.
    EXPECT_TRUE(LitNear(middle[0], middle[1], 2));
    EXPECT_FALSE(LitAt(inside[0], inside[1]));
    EXPECT_FALSE(LitAt(x0 + 1, y0 + 1));
    EXPECT_EQ(LineWidth(), 1.0f);

    s.SetDisplayMode(6);
    Ortho(x0, x1, y0, y1);
    s.Draw(1, 0);
    EXPECT_TRUE(LitAt(inside[0], inside[1]));
    EXPECT_TRUE(LitAt(middle[0], middle[1]));
    EXPECT_FALSE(LitAt(x0 + 1, y0 + 1));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glEnable(GL_DEPTH_TEST);
    s.Draw(1, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // Pass 2 draws the iso curves even in mode 6.
    Ortho(x0, x1, y0, y1);
    s.Draw(2, 0);
    EXPECT_TRUE(LitNear(middle[0], middle[1], 2));
    EXPECT_FALSE(LitAt(inside[0], inside[1]));

    s.SetDisplayMode(5);
    Ortho(x0, x1, y0, y1);
    s.Draw(1, 0);
    EXPECT_EQ(LitCount(), 0);

    // Many redraws; no renderer or quadric is left behind to fail later.
    s.SetDisplayMode(6);
    for (int i = 0; i < 50; ++i)
        s.Draw(1, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PrimitiveDrawing, BSplineSurfaceWithoutConsistentDataDrawsNothing)
{
    CObjBSplineSurface empty(0);
    Ortho(-1, 1, -1, 1);
    empty.Draw(1, 0);
    empty.Draw(7, 0);
    EXPECT_EQ(LitCount(), 0);
    CObjBSplineSurface broken(0);
    broken.FillTestSurface();
    broken.SetKnotsU(new CMathVector(5));   // too few knots for 4 rows of degree 3
    Ortho(-30, -7, 25, 48);
    broken.Draw(1, 0);
    broken.SetDisplayMode(6);
    broken.Draw(1, 0);
    EXPECT_EQ(LitCount(), 0);
}

TEST_F(PrimitiveDrawing, LabelsAreDrawnByTheClassesThatHaveThem)
{
    CORVAView view;
    auto textDraw = std::make_unique<RecordingTextDraw>();
    RecordingTextDraw* recorder = textDraw.get();
    view.SetTextDraw(std::move(textDraw));

    struct Case {
        std::string name;
        std::function<std::unique_ptr<CORVAObject>()> make;
        bool drawsLabel;
    };
    const std::vector<Case> cases = {
        {"sphere", [] { return std::unique_ptr<CORVAObject>(new CObjSphere(0)); }, true},
        {"cylinder", [] { return std::unique_ptr<CORVAObject>(new CObjCylinder(0)); }, true},
        {"circle", [] { return std::unique_ptr<CORVAObject>(new CObjCircle()); }, true},
        {"ellipse", [] { return std::unique_ptr<CORVAObject>(new CObjEllipse(0)); }, true},
        {"line", [] { return std::unique_ptr<CORVAObject>(new CObjLine(0)); }, true},
        {"cone", [] { return std::unique_ptr<CORVAObject>(new CObjCone(0)); }, false},
        {"box", [] { return std::unique_ptr<CORVAObject>(new CObjBox(0)); }, false},
        {"quadric", [] { return std::unique_ptr<CORVAObject>(new CObjQuadric(0)); }, false},
        {"plane", [] { return std::unique_ptr<CORVAObject>(new CObjPlane(0)); }, false},
        {"spline", [] { return std::unique_ptr<CORVAObject>(new CObjSplineCurve()); }, false},
        {"b-spline curve", [] { return std::unique_ptr<CORVAObject>(new CObjBSplineCurve(0)); }, false},
        {"b-spline surface", [] { return std::unique_ptr<CORVAObject>(new CObjBSplineSurface(0)); }, false},
    };
    for (const Case& c : cases) {
        auto object = c.make();
        object->m_pView = &view;
        object->SetName("Feature");
        object->SetStatus("Fitted");
        recorder->texts.clear();
        recorder->fonts.clear();
        Ortho(-1, 1, -1, 1);
        object->Draw(1, 1);
        if (c.drawsLabel) {
            ASSERT_EQ(recorder->texts.size(), 1u) << c.name;
            EXPECT_EQ(recorder->texts[0], "Feature (Fitted)") << c.name;
            EXPECT_EQ(recorder->fonts[0], 0) << c.name;
        } else {
            EXPECT_TRUE(recorder->texts.empty()) << c.name;
        }
    }
}

}   // namespace

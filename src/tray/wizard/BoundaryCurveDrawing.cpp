/*
 * Paints closed point curves with OpenGL as chains of spheres and cylinders, either one marked run
 * with a value label or the whole loop. Both drawing functions set the colour first, turn the
 * point size from pixels into a world length of the given view, and step through the points modulo
 * their count, so that the last point joins the first. Nothing is kept between calls.
 */
#include "tray/wizard/BoundaryCurveDrawing.h"

#include <GL/gl.h>

#include <string>

#include "core/CORVAMathCore.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"

namespace {

constexpr int kLabelPixels = 80;

void SetColourWord(uint32_t colour)
{
    float rgb[3];
    orvena::objects::ObjectColourToRgb(colour, rgb);
    glColor3fv(rgb);
}

void PointAt(const CObjPtCloud& curve, int index, float xyz[3])
{
    const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(index)];
    xyz[0] = p.x;
    xyz[1] = p.y;
    xyz[2] = p.z;
}

}   // namespace

void DrawCurveRun(CORVAInteractionElement& element, CORVAView& view, CObjPtCloud& curve, int first, int end,
                  uint32_t colourWord)
{
    const int count = curve.GetNumPoints();
    // `end` is a point index, not a count: a run that includes the last point ends at 0, and an
    // `end` equal to the count draws nothing.
    if (count == 0 || first < 0 || first >= count || end < 0 || end >= count)
        return;
    SetColourWord(colourWord);
    const float radius = view.PixelsToWorldLength(static_cast<int>(curve.GetPointSize()));
    int n = 0;
    // With 10 points, first 8 and end 3 the loop visits 8, 9, 0, 1, 2, so n becomes 5 and the
    // label sits at point (8 + 2) % 10 = 0.
    for (int i = first; i != end; i = (i + 1) % count, ++n) {
        float p[3], q[3];
        PointAt(curve, i, p);
        PointAt(curve, (i + 1) % count, q);
        view.DrawSphere(p, radius, true);
        view.DrawCylinder(p, q, radius, true);
    }
    // The label stands out from the curve's centre at the run's middle point.
    const int m = (first + n / 2) % count;
    float p[3];
    PointAt(curve, m, p);
    float centre[3];
    curve.GetCenter(centre);
    float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    CORVAMathCore().Normalize(d[0], d[1], d[2]);
    const float length = view.PixelsToWorldLength(kLabelPixels);
    const float q[3] = {p[0] + length * d[0], p[1] + length * d[1], p[2] + length * d[2]};
    // The pushed group covers the depth state only; stipple and line width lie outside it and are
    // put back by hand.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    glVertex3fv(p);
    glVertex3fv(q);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);
    glRasterPos3fv(q);
    element.DrawText(NumericLocale::Format("%.2f", static_cast<double>(curve.m_vPoints[static_cast<size_t>(m)].nx)), 1);
    glPopAttrib();
}

void DrawClosedCurveChain(CORVAView& view, const CObjPtCloud& curve)
{
    const int count = curve.GetNumPoints();
    if (count == 0)
        return;
    SetColourWord(curve.GetColor());
    const float radius = view.PixelsToWorldLength(static_cast<int>(curve.GetPointSize()));
    for (int i = 0; i < count; ++i) {
        float p[3], q[3];
        PointAt(curve, i, p);
        PointAt(curve, (i + 1) % count, q);
        view.DrawSphere(p, radius, true);
        view.DrawCylinder(p, q, radius, true);
    }
}

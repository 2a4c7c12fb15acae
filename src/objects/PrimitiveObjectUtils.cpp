/*
 * Small helpers shared by objects built from points, axes and radii: locale-independent text,
 * number records in files, frames and transforms, picking distances, bounding boxes and
 * fixed-function OpenGL drawing. The geometry rests on GetFrameRows, which turns a direction into
 * three axes that the rim sampling and the twist angle both build on. Drawing a body of revolution
 * runs from outline to mantle to PlaceAlongAxis, which moves the matrix so that a GLU cylinder
 * along z lands on the object's axis. The drawing helpers work on the current GL context, and
 * several leave state behind for the calls that follow.
 */
#include "objects/PrimitiveObjectUtils.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/CFitMath.h"
#include "core/CORVAApp.h"
#include "core/CORVAFile.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAQTrafo.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"

namespace orvena::objects {

namespace {

// Initialisation of a function-local static is thread-safe, so parallel first calls still create
// one locale. The result is null if newlocale fails, and the caller must test for that.
locale_t CLocale()
{
    // Created once and never freed: it lives as long as the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}   // namespace

// Formats with a decimal point whatever the user's locale: 1.5 gives "1.5", never "1,5". Without a
// C locale the text is formatted in the thread's current one.
std::string StrPrintfC(const char* format, ...)
{
    // uselocale switches only this thread, so parallel loops that format
    // text elsewhere are not disturbed.
    const locale_t c = CLocale();
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    va_list args;
    va_start(args, format);
    std::string text = StrPrintfV(format, args);
    va_end(args);
    // The thread's former locale has to come back before returning, or later formatting on this
    // thread would stay in the C locale.
    if (c)
        uselocale(previous);
    return text;
}

// The number is right-aligned to eight characters, so 1.5 becomes three spaces and "1.500"; longer
// numbers widen the column and are not cut.
std::string InfoNumberLine(const char* label, float value)
{
    return std::string(label) + StrPrintfC("%8.3f", static_cast<double>(value)) + "\n";
}

std::string InfoPointLine(const char* label, float x, float y, float z)
{
    return std::string(label) +
           StrPrintfC("%8.3f %8.3f %8.3f", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)) +
           "\n";
}

std::string InfoPointLine(const char* label, const float* p) { return InfoPointLine(label, p[0], p[1], p[2]); }

void GetFrameRows(const float* direction, float* u, float* v, float* w)
{
    // Starting from the identity means that entries GetRotationToZ leaves unwritten still describe
    // the standard axes. R is read row by row here, unlike the column order of CORVAQTrafo.
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    CFitMath fitMath;
    fitMath.GetRotationToZ(direction, R);
    for (int k = 0; k < 3; ++k) {
        u[k] = R[k];
        v[k] = R[3 + k];
        w[k] = R[6 + k];
    }
}

void TransformPointByTrafo(const CORVAQTrafo& trafo, float* p)
{
    // CORVAQTrafo keeps its matrix column by column: R(row, col) = m_dR[row + 3·col].
    const double* M = trafo.m_dR;
    // All three coordinates are copied first because p is overwritten in place and each output
    // needs the old x, y and z.
    const double x = p[0], y = p[1], z = p[2];
    p[0] = static_cast<float>(M[0] * x + M[3] * y + M[6] * z + trafo.m_dTx);
    p[1] = static_cast<float>(M[1] * x + M[4] * y + M[7] * z + trafo.m_dTy);
    p[2] = static_cast<float>(M[2] * x + M[5] * y + M[8] * z + trafo.m_dTz);
}

// Leaves out the translation, as is right for directions and axes, which have no position.
void RotateVectorByTrafo(const CORVAQTrafo& trafo, float* v)
{
    const double* M = trafo.m_dR;
    const double x = v[0], y = v[1], z = v[2];
    v[0] = static_cast<float>(M[0] * x + M[3] * y + M[6] * z);
    v[1] = static_cast<float>(M[1] * x + M[4] * y + M[7] * z);
    v[2] = static_cast<float>(M[2] * x + M[5] * y + M[8] * z);
}

// Angle in radians, within -pi to pi, between the old frame carried along by the rotation and the
// frame built afresh from the turned direction. GetFrameRows depends on the direction alone, so a
// turn about the direction itself is lost in the new frame; this angle recovers it.
float FrameTwistAngle(const CORVAQTrafo& trafo, const float* direction)
{
    float u[3], v[3], w[3];
    GetFrameRows(direction, u, v, w);
    float turned[3] = {direction[0], direction[1], direction[2]};
    RotateVectorByTrafo(trafo, turned);
    float un[3], vn[3], wn[3];
    GetFrameRows(turned, un, vn, wn);
    float ru[3] = {u[0], u[1], u[2]};
    RotateVectorByTrafo(trafo, ru);
    // The carried u axis is split into its parts along the new u (cosine) and the new v (sine). If
    // it coincides with the new v, c = 0 and s = 1 give pi/2.
    const double c = static_cast<double>(ru[0]) * un[0] + static_cast<double>(ru[1]) * un[1] +
                     static_cast<double>(ru[2]) * un[2];
    const double s = static_cast<double>(ru[0]) * vn[0] + static_cast<double>(ru[1]) * vn[1] +
                     static_cast<double>(ru[2]) * vn[2];
    return static_cast<float>(std::atan2(s, c));
}

// Appends 2n points, alternating between the rims: even offsets lie on the base, odd ones on the
// top, each pair at the same angle. With n = 4 the angles are 0, 90, 180 and 270 degrees; the
// start point is not repeated at the end.
void SampleRevolutionRims(int n, const float* base, const float* top, float baseRadius, float topRadius,
                          CObjPtCloud& cloud)
{
    const float d[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    float u[3], v[3], w[3];
    GetFrameRows(d, u, v, w);
    for (int i = 0; i < n; ++i) {
        const float theta = static_cast<float>(i) * 2.0f * 3.1415927f / static_cast<float>(n);
        const float c = std::cos(theta), s = std::sin(theta);
        cloud.AddPoint(MakeSamplePoint(base[0] + baseRadius * c * u[0] + baseRadius * s * v[0],
                                       base[1] + baseRadius * c * u[1] + baseRadius * s * v[1],
                                       base[2] + baseRadius * c * u[2] + baseRadius * s * v[2]));
        cloud.AddPoint(MakeSamplePoint(top[0] + topRadius * c * u[0] + topRadius * s * v[0],
                                       top[1] + topRadius * c * u[1] + topRadius * s * v[1],
                                       top[2] + topRadius * c * u[2] + topRadius * s * v[2]));
    }
}

// Stops at the first failed read, and the floats before it are already in out. ReadFloatFields
// adds the all-or-nothing behaviour.
bool ReadFloats(CORVAFile& file, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        if (!file.ReadFloat(out[i]))
            return false;
    return true;
}

void WriteFloats(CORVAFile& file, const float* values, int n)
{
    for (int i = 0; i < n; ++i)
        file.WriteFloat(values[i]);
}

// Fields are filled in list order, which must match the order given to WriteFloatFields. Counts of
// 3 and 1 read four floats: the first three go to the first field, the last to the second.
bool ReadFloatFields(CORVAFile& file, std::initializer_list<FloatField> fields)
{
    int total = 0;
    for (const FloatField& f : fields)
        total += f.count;
    // Read aside first: a short record must not leave half-set fields.
    std::vector<float> values(static_cast<size_t>(total));
    if (!ReadFloats(file, values.data(), total))
        return false;
    const float* next = values.data();
    for (const FloatField& f : fields) {
        std::copy(next, next + f.count, f.values);
        next += f.count;
    }
    return true;
}

void WriteFloatFields(CORVAFile& file, std::initializer_list<FloatField> fields)
{
    for (const FloatField& f : fields)
        WriteFloats(file, f.values, f.count);
}

namespace {

float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

}   // namespace

// Returns the distance from S to the nearer crossing, or -1 with pHitPoint untouched when there is
// none. The second point is read only when crossings is at least 2, and it wins a tie.
float TakeNearerCrossing(const float* S, int crossings, const float* first, const float* second, float* pHitPoint)
{
    if (crossings < 1)
        return -1.0f;
    // Squared distances clamped at 0 before the comparison and the root.
    const float d1 = std::max(0.0f, SquaredDistance(first, S));
    const float* hit = first;
    float d = d1;
    if (crossings >= 2) {
        const float d2 = std::max(0.0f, SquaredDistance(second, S));
        if (d2 <= d1) {
            hit = second;
            d = d2;
        }
    }
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    return std::sqrt(d);
}

// The distance is measured between points, so D need not have unit length, and a negative t also
// gives a positive result.
float TakeCrossingAt(const float* S, const float* D, double t, float* pHitPoint)
{
    float hit[3];
    for (int k = 0; k < 3; ++k)
        hit[k] = static_cast<float>(S[k] + t * D[k]);
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    return std::sqrt(std::max(0.0f, SquaredDistance(hit, S)));
}

// The source's box is recomputed first so that the copied limits match its present content.
void AdoptBoundingBox(CORVAObject& object, CORVAObject& source)
{
    source.ComputeBoundingBox();
    float b[6];
    source.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    object.SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

// The first point seeds the box, so count must be at least 1. Points (1, 5, 0) and (3, 2, 0) give
// 1, 3, 2, 5, 0, 0: minimum and maximum for each axis in turn.
void SetBoundingBoxOfPoints(CORVAObject& object, const float (*points)[3], int count)
{
    float box[6] = {points[0][0], points[0][0], points[0][1], points[0][1], points[0][2], points[0][2]};
    for (int i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = std::min(box[2 * k], points[i][k]);
            box[2 * k + 1] = std::max(box[2 * k + 1], points[i][k]);
        }
    object.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}

// The source must belong to a document, since its m_pDoc is used without a test.
int AddDuplicateOfObject(CORVAObject& source, CORVAObject* copy, const std::string& status)
{
    // The document owns the copy from here on.
    source.m_pDoc->AddObject(&source, copy, 1);
    copy->SetStatus(status);
    copy->SetDisplayMode(source.GetDisplayMode());
    return 0;
}

float GetDefaultPointSize(const CORVAApp* app)
{
    if (!app)
        app = CORVAApp::GetCurrent();
    return app ? app->m_fDefaultPtSize : 0.0f;
}

// ---- GL helpers ------------------------------------------------------------------

void SetHighlightColour() { glColor3f(1.0f, 0.1f, 0.7f); }

// In pass 7 the optional box is drawn before the highlight colour is set; in other passes the
// curve takes the current GL colour. The samples keep the owner's point size afterwards.
void DrawSampleCurve(CORVAObject& owner, CORVAObject& samples, int pass, bool boxInHighlightPass)
{
    if (pass == 7) {
        if (boxInHighlightPass)
            owner.DrawBoundingBox();
        SetHighlightColour();
    }
    samples.SetPointSize(owner.GetPointSize());
    samples.Draw(1, 0);
}

void MarkClosedPolyline(CObjPtCloud& samples)
{
    samples.m_cDrawFlags |= CObjPtCloud::drawClosed;
    samples.SetDisplayMode(dispPolyline);
}

// The depth-test state is read before it is enabled, so the destructor can put it back. Light 0
// and lighting are not remembered: both are off once the scope ends.
ScopedLighting::ScopedLighting() : m_depthWasOn(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
}

ScopedLighting::~ScopedLighting()
{
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    if (!m_depthWasOn)
        glDisable(GL_DEPTH_TEST);
}

// Moves the origin to base and turns +z towards top, returning the axis length. It changes the
// current matrix, so callers wrap it in a push and pop. Coinciding points give only the
// translation and 0.
float PlaceAlongAxis(const float* base, const float* top)
{
    const float d[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    const float L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    glTranslatef(base[0], base[1], base[2]);
    if (!(L > 0.0f))
        return 0.0f;
    float c = d[2] / L;
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    const float angle = std::acos(c) * 180.0f / 3.1415927f;
    // The usual rotation axis is z cross d, which vanishes when d runs along z. For d = (0, 0, -5)
    // the angle is 180 and the substitute axis (5, 0, 0) flips +z to -z; for d = (1, 0, 0) the
    // other branch turns 90 degrees about y.
    if (std::fabs(d[0]) <= 1e-6f && std::fabs(d[1]) <= 1e-6f)
        glRotatef(angle, -d[2], 0.0f, d[0]);
    else
        glRotatef(angle, -d[1], d[0], 0.0f);
    return L;
}

void DrawDashedLine(const float* a, const float* b)
{
    // Each pattern bit covers three pixels, so dashes and gaps are 12 pixels long.
    glLineStipple(3, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    glVertex3f(a[0], a[1], a[2]);
    glVertex3f(b[0], b[1], b[2]);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void DrawQuadricSphere(float radius, int slices, int stacks, bool filled)
{
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluQuadricDrawStyle(quadric, filled ? GLU_FILL : GLU_LINE);
    gluSphere(quadric, radius, slices, stacks);
    gluDeleteQuadric(quadric);
}

void DrawQuadricCylinder(float baseRadius, float topRadius, float height, int slices, int stacks, bool filled)
{
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluQuadricDrawStyle(quadric, filled ? GLU_FILL : GLU_LINE);
    gluCylinder(quadric, baseRadius, topRadius, height, slices, stacks);
    gluDeleteQuadric(quadric);
}

void DrawRevolutionMantle(const float* base, const float* top, float baseRadius, float topRadius, int slices,
                          int stacks, bool filled)
{
    glPushMatrix();
    const float L = PlaceAlongAxis(base, top);
    DrawQuadricCylinder(baseRadius, topRadius, L, slices, stacks, filled);
    glPopMatrix();
}

// The dashed axis is drawn after the mantle has restored the matrix, so base and top are taken in
// the object's own coordinates. Line width returns to the GL default of 1.
void DrawRevolutionOutline(const CORVAObject& object, const float* base, const float* top, float baseRadius,
                           float topRadius, int slices, int stacks)
{
    glLineWidth(object.GetPointSize());
    DrawRevolutionMantle(base, top, baseRadius, topRadius, slices, stacks, false);
    DrawDashedLine(base, top);
    glLineWidth(1.0f);
}

void DrawNameLabel(CORVAObject& object, const float* anchor)
{
    // The raster position is transformed by the current matrix and latches the current colour, so
    // both must be set before this call.
    glRasterPos3f(anchor[0], anchor[1], anchor[2]);
    object.DrawText(object.GetDisplayName(), 0);
}

float PickSampleCloud(CObjPtCloud& cloud, const float* S, const float* D, float tolerance2, int* pnIndex,
                      int* pnElement, float* pHitPoint)
{
    return cloud.PickPolyline(S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

}   // namespace orvena::objects

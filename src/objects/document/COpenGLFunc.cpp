/*
 * Keeps an orthographic camera as three axis vectors, a view centre, a rotation centre, a scene
 * radius and a zoom factor, and derives model-view, projection and viewport values from them in
 * memory. Mouse moves, fits and stored viewpoints change the camera and rebuild those values in
 * UpdateCamera; ApplyCamera hands them to OpenGL. Conversions between world, window and client
 * coordinates read the stored matrices, so they make no OpenGL calls. Around the scene it draws
 * background, axes triad, logo and step bar, which need a current context; clicks on the bar are
 * matched against the places its last drawing stored.
 */
#include "objects/document/COpenGLFunc.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CStorableVP.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Ambient light of the light model and the front material's ambient
// reflectance: together the share of ambient light on a front face.
constexpr float kModelAmbient = 0.3f;
constexpr float kFrontAmbient = 0.1f;
// Width and height of the step icons when none is loaded.
constexpr int kIconSize = 64;
// The logo's distance from the right and bottom edges, the step bar's from
// the bottom edge, and the room a fit leaves above them (pixels).
constexpr int kLogoMargin = 20;
constexpr int kStepBarBottom = 40;
constexpr int kOverlayClearance = 10;

void SetIdentity(double m[16])
{
    // In a 4x4 matrix stored as 16 values the diagonal stands at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// Column-major 4x4 product a * b.
void Multiply(const double a[16], const double b[16], double out[16])
{
    // Row r of column c stands at c * 4 + r, the layout glLoadMatrixd reads. out is written while
    // a and b are still being read, so it must be a different array from both.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// Inverse of a 4x4 matrix by Gauss-Jordan elimination with partial pivoting.
bool Invert(const double m[16], double inv[16])
{
    // The left half takes m by rows, the right half the identity. The row steps that turn the left
    // half into the identity turn the right half into the inverse. inv is written at the very end,
    // so an answer of false leaves it untouched.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = (r == c) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // The pivot is the largest value left in the column, so zero here means that no row can
        // supply one: the matrix is singular. A pivot of NaN or infinity is refused too, before it
        // is divided by.
        if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col]))
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        // Copied first, because the loop below overwrites a[col][col] itself and the rest of the
        // row would then be divided by 1.
        const double d = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            // Copied for the same reason: the subtraction clears a[r][col] on its way through the
            // row.
            const double f = a[r][col];
            if (f != 0.0)
                for (int c = 0; c < 8; ++c)
                    a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv[c * 4 + r] = a[r][c + 4];
    return true;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void NormalizeD(double v[3])
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector of no length is left as it is instead of becoming NaN. In UpdateCamera this happens
    // to s when the up vector is parallel to the view; the model-view is then singular and
    // UnProject answers false.
    if (l > 0.0)
        for (int k = 0; k < 3; ++k)
            v[k] /= l;
}

void Set3(float v[3], float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}   // namespace

// ---- text --------------------------------------------------------------------------------------

COpenGLTextDraw::~COpenGLTextDraw() = default;

// The base class has no fonts and draws no text. It stands in until SetTextDraw brings a real
// drawer, so the drawing code can call it without a test.
bool COpenGLTextDraw::CreateFonts() { return false; }

void COpenGLTextDraw::DrawString(const std::string&, int) {}

// ---- context -----------------------------------------------------------------------------------

COpenGLFunc::COpenGLFunc() : m_pTextDraw(std::make_unique<COpenGLTextDraw>())
{
    SetIdentity(m_Modelview);
    SetIdentity(m_Projection);
    // Gives the conversions matrices that fit the initial camera before the first Resize or
    // ApplyCamera.
    UpdateCamera();
}

COpenGLFunc::~COpenGLFunc() = default;

void COpenGLFunc::SetTextDraw(std::unique_ptr<COpenGLTextDraw> textDraw)
{
    // Null puts the silent base class back, which keeps m_pTextDraw non-null for SetupContext and
    // DrawAxesTriad.
    m_pTextDraw = textDraw ? std::move(textDraw) : std::make_unique<COpenGLTextDraw>();
}

void COpenGLFunc::SetupContext(float reflection)
{
    // From here on a current OpenGL context is needed: fonts, materials and lights are state of
    // that context, so each new context has to go through this method once.
    m_pTextDraw->CreateFonts();
    const GLfloat frontDiffuse[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat frontAmbient[4] = {kFrontAmbient, kFrontAmbient, kFrontAmbient, 1.0f};
    const GLfloat backDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat backAmbient[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    const GLfloat modelAmbient[4] = {kModelAmbient, kModelAmbient, kModelAmbient, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, frontDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, frontAmbient);
    glMaterialf(GL_FRONT, GL_SHININESS, 64.0f);
    glMaterialfv(GL_BACK, GL_DIFFUSE, backDiffuse);
    glMaterialfv(GL_BACK, GL_AMBIENT, backAmbient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    // With two-sided lighting the back material above takes effect, with the normals reversed for
    // back faces. Without it the inside of an open surface would be lit with the front material.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // Normals must reach the lighting at unit length whatever a drawing
    // multiplies onto the model-view (object frames, scaled primitives).
    glEnable(GL_NORMALIZE);
    // LEQUAL lets a later drawing at exactly the same depth win, so the order of drawing decides
    // between coinciding faces.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    ApplyReflection(reflection);
}

void COpenGLFunc::ApplyReflection(float reflection)
{
    // The highlight takes its share of the light from the diffuse part: a
    // surface facing the light (and the viewer: the light comes from the eye)
    // then sums ambient, diffuse and highlight to at most full intensity.
    const float r = std::clamp(reflection, 0.0f, 1.0f);
    // The ambient share is 0.3 * 0.1 = 0.03. A reflection of 0.25 leaves 1 - 0.03 - 0.25 = 0.72
    // for the diffuse light; a reflection of 1 would give -0.03 and is cut to 0.
    const float diffuse = std::max(0.0f, 1.0f - kModelAmbient * kFrontAmbient - r);
    const GLfloat specular[4] = {reflection, reflection, reflection, reflection};
    const GLfloat lightDiffuse[4] = {diffuse, diffuse, diffuse, 1.0f};
    const GLfloat lightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular);
}

// ---- camera ------------------------------------------------------------------------------------

void COpenGLFunc::Resize(int width, int height, bool setViewport)
{
    // A window without area keeps the previous size, because the aspect factors below divide by
    // the width or the height.
    if (height <= 0 || width <= 0)
        return;
    m_nWidth = width;
    m_nHeight = height;
    // The shorter side gets the factor 1 and the longer one its ratio to it, so the scene's extent
    // is measured on the shorter side. A window of 1000 x 800 gives 1.25 and 1, one of 800 x 1000
    // gives 1 and 1.25.
    if (height < width) {
        m_fAspectX = static_cast<float>(width) / static_cast<float>(height);
        m_fAspectY = 1.0f;
    } else {
        m_fAspectX = 1.0f;
        m_fAspectY = static_cast<float>(height) / static_cast<float>(width);
    }
    // Without setViewport no OpenGL call is made, so the size can then be set without a current
    // context.
    if (setViewport)
        glViewport(0, 0, width, height);
    UpdateCamera();
}

void COpenGLFunc::RepairDegenerateCamera()
{
    // An eye vector of almost no length gives no direction to look along. The camera is then put
    // on the Y axis, on the side the remaining y value points to, with zero counting as negative.
    // Right and up are snapped to exact X and Z directions, keeping their signs, if right already
    // lay along X; otherwise they stay.
    if (std::sqrt(Dot(m_Eye, m_Eye)) > 1e-5f)
        return;
    const bool positive = m_Eye[1] > 0.0f;
    Set3(m_Eye, 0.0f, positive ? 1.0f : -1.0f, 0.0f);
    if (1.0f - std::fabs(m_Right[0]) <= 1e-5f) {
        Set3(m_Right, m_Right[0] < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
        Set3(m_Up, 0.0f, 0.0f, m_Up[2] < 0.0f ? -1.0f : 1.0f);
    }
}

void COpenGLFunc::UpdateCamera()
{
    RepairDegenerateCamera();
    const double r = m_fSceneRadius;
    const double z = m_fZoom;
    // z * r is the world length shown across the shorter window side, and m is half of it. With r
    // = 200, z = 1 and a window of 1000 x 800, m is 100 and the view spans 250 by 200. A smaller
    // zoom factor therefore shows the scene larger.
    const double m = z * r / 2.0;
    // The depth range reaches g to both sides of the eye, which stands 2r from the view centre.
    // For z up to 1 the centre has the normalised depth 2r / 4r = 0.5 and so the window depth (0.5
    // + 1) / 2 = 0.75. Zooming out beyond 1 deepens the range along with the wider view.
    const double g = 4.0 * r * (z > 1.0 ? z : 1.0);
    const double left = -m_fAspectX * m, right = m_fAspectX * m;
    const double bottom = -m_fAspectY * m, top = m_fAspectY * m;
    SetIdentity(m_Projection);
    m_Projection[0] = 2.0 / (right - left);
    m_Projection[5] = 2.0 / (top - bottom);
    m_Projection[10] = -2.0 / (2.0 * g);
    m_Projection[12] = -(right + left) / (right - left);
    m_Projection[13] = -(top + bottom) / (top - bottom);
    m_Projection[14] = 0.0;

    // Look from C + 2 r E at C with up U, as gluLookAt builds it.
    double f[3] = {-m_Eye[0], -m_Eye[1], -m_Eye[2]};
    NormalizeD(f);
    const double up[3] = {m_Up[0], m_Up[1], m_Up[2]};
    double s[3];
    // The screen's right is derived from the eye and up vectors; m_Right does not enter the
    // matrix, though pans, turns and shifted fits use it. Whoever sets the axes must keep right x
    // up = eye, or mouse moves would no longer agree with the picture.
    Cross(f, up, s);
    NormalizeD(s);
    double u[3];
    Cross(s, f, u);
    const double eye[3] = {m_ViewCenter[0] + 2.0 * r * m_Eye[0], m_ViewCenter[1] + 2.0 * r * m_Eye[1],
                           m_ViewCenter[2] + 2.0 * r * m_Eye[2]};
    // Written column by column: the rows of the rotation are s, u and -f. The translation set
    // below is this rotation applied to the negated eye position, which puts the eye at the
    // origin.
    const double mv[16] = {s[0], u[0], -f[0], 0.0, s[1], u[1], -f[1], 0.0, s[2], u[2], -f[2], 0.0, 0.0, 0.0, 0.0, 1.0};
    std::memcpy(m_Modelview, mv, sizeof m_Modelview);
    m_Modelview[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    m_Modelview[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    m_Modelview[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
    m_Viewport[0] = 0;
    m_Viewport[1] = 0;
    m_Viewport[2] = m_nWidth;
    m_Viewport[3] = m_nHeight;
}

void COpenGLFunc::ApplyCamera()
{
    // Repeated here because some setters, such as SetViewCenter, store their value without
    // rebuilding the matrices.
    UpdateCamera();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_Projection);
    glMatrixMode(GL_MODELVIEW);
    // Must come before the light is placed: OpenGL transforms a light position by the model-view
    // current at that moment, and the direction below is given in world coordinates.
    glLoadMatrixd(m_Modelview);
    // The light comes from the viewer, slightly from below the screen's up direction.
    const GLfloat light[4] = {1e6f * m_Eye[0] - 5e4f * m_Up[0], 1e6f * m_Eye[1] - 5e4f * m_Up[1],
                              1e6f * m_Eye[2] - 5e4f * m_Up[2], 0.0f};
    // The fourth component 0 makes this a direction, not a place. The share of up is 5e4 / 1e6 =
    // 0.05, a tilt of about 3 degrees.
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

// Multiplies onto the current matrix and loads nothing, so the caller can put a matrix of its own,
// such as a pick region, in front of the projection. The caller chooses the matrix mode and the
// starting matrix.
void COpenGLFunc::ApplyProjection() const { glMultMatrixd(m_Projection); }

void COpenGLFunc::RotateFree(int dx, int dy)
{
    if (Locked())
        return;
    // A drag across the shorter window side is half a turn, alike for both directions. max keeps
    // the divisor above zero.
    const float s = static_cast<float>(std::max(1, std::min(m_nWidth, m_nHeight)));
    const float pi = static_cast<float>(kPi);
    const float a = static_cast<float>(dx) * pi / s;
    const float b = static_cast<float>(dy) * pi / s;
    float R1[3], E1[3], E2[3], U2[3];
    for (int k = 0; k < 3; ++k) {
        // First a turn about the up vector, then below one about the already turned right vector.
        // With a shorter side of 800, dx = 400 gives a = 90 degrees: from the XY orientation right
        // becomes (0, 0, 1) and eye (-1, 0, 0), so the scene is seen from its negative X side.
        R1[k] = m_Right[k] * std::cos(a) + m_Eye[k] * std::sin(a);
        E1[k] = m_Eye[k] * std::cos(a) - m_Right[k] * std::sin(a);
    }
    for (int k = 0; k < 3; ++k) {
        E2[k] = E1[k] * std::cos(b) + m_Up[k] * std::sin(b);
        U2[k] = m_Up[k] * std::cos(b) - E1[k] * std::sin(b);
    }
    // The view centre keeps its coordinates relative to the rotation centre
    // in the turning frame.
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = m_ViewCenter[k] - m_RotationCenter[k];
    // The offset is split along the old axes and put together again along the new ones. This turns
    // the view centre about the rotation centre, so the rotation centre keeps its place on the
    // screen. All three values must be taken before the axes are overwritten below.
    const float cr = Dot(d, m_Right), cu = Dot(d, m_Up), ce = Dot(d, m_Eye);
    for (int k = 0; k < 3; ++k) {
        m_ViewCenter[k] = m_RotationCenter[k] + cr * R1[k] + cu * U2[k] + ce * E2[k];
        m_Right[k] = R1[k];
        m_Up[k] = U2[k];
        m_Eye[k] = E2[k];
    }
    UpdateCamera();
}

void COpenGLFunc::RotateVectors(const float axis[3], float t, float* a, float* b)
{
    // Rodrigues' formula: v' = v cos t + (k x v) sin t + k (k . v)(1 - cos t).
    float k[3] = {axis[0], axis[1], axis[2]};
    const float l = std::sqrt(Dot(k, k));
    // Written as a negated comparison so that a NaN length is turned away together with a zero
    // one; a and b then stay as they are.
    if (!(l > 0.0f))
        return;
    for (float& c : k)
        c /= l;
    const float c = std::cos(t), s = std::sin(t);
    for (float* v : {a, b}) {
        const float kv = Dot(k, v);
        const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = v[i] * c + cross[i] * s + k[i] * kv * (1.0f - c);
        std::memcpy(v, out, sizeof out);
    }
}

void COpenGLFunc::RotateAboutScreenX(int dy)
{
    if (Locked())
        return;
    // A drag over the full window height is half a turn. The view centre stays where it is and the
    // axes turn about it; the rotation centre plays no part, unlike in RotateFree.
    const float t = -static_cast<float>(dy) * static_cast<float>(kPi) / static_cast<float>(std::max(1, m_nHeight));
    // The axis of a turn does not change in it, so just the other two vectors are passed on to be
    // turned.
    const float axis[3] = {m_Right[0], m_Right[1], m_Right[2]};
    RotateVectors(axis, t, m_Eye, m_Up);
    UpdateCamera();
}

void COpenGLFunc::RotateAboutScreenY(int dx)
{
    if (Locked())
        return;
    const float t = -static_cast<float>(dx) * static_cast<float>(kPi) / static_cast<float>(std::max(1, m_nWidth));
    const float axis[3] = {m_Up[0], m_Up[1], m_Up[2]};
    RotateVectors(axis, t, m_Right, m_Eye);
    UpdateCamera();
}

void COpenGLFunc::RotateAboutScreenZ(int dx, int dy)
{
    if (Locked())
        return;
    const float pi = static_cast<float>(kPi);
    const float t1 = -static_cast<float>(dy) * pi / static_cast<float>(std::max(1, m_nHeight));
    const float t2 = static_cast<float>(dx) * pi / static_cast<float>(std::max(1, m_nWidth));
    // The larger of the two angles decides and the other is dropped, so a slanted drag does not
    // add up both. On a tie the horizontal one is taken.
    const float t = std::fabs(t1) > std::fabs(t2) ? t1 : t2;
    const float axis[3] = {m_Eye[0], m_Eye[1], m_Eye[2]};
    RotateVectors(axis, t, m_Right, m_Up);
    UpdateCamera();
}

void COpenGLFunc::Pan(int dx, int dy)
{
    if (Locked())
        return;
    const float s = static_cast<float>(std::max(1, std::min(m_nWidth, m_nHeight)));
    // World length of one pixel: z * r spans the shorter window side. With r = 200, zoom 1 and 800
    // pixels it is 0.25, so the scene moves exactly as far as the mouse. The view centre moves
    // against the drag, which is why dx enters with a minus sign.
    const float f = m_fZoom * m_fSceneRadius / s;
    // dy counts downward on the screen: the scene follows the mouse.
    for (int k = 0; k < 3; ++k)
        m_ViewCenter[k] += -f * static_cast<float>(dx) * m_Right[k] + f * static_cast<float>(dy) * m_Up[k];
    UpdateCamera();
}

void COpenGLFunc::Zoom(int dx, int dy)
{
    if (Locked())
        return;
    // The step grows with the length of the drag, whatever its direction: 50 pixels give 50 / 500
    // + 1 = 1.1.
    float d =
        std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy)) /
            500.0f +
        1.0f;
    // Down or left makes the scene smaller, up or right larger. From zoom 1, dy = -50 gives 1 /
    // 1.1 = 0.909 and dy = 50 gives 1.1, so opposite drags of equal length cancel each other.
    if (dy - dx > 0)
        d = 1.0f / d;
    // The limits are tested before the step, so one step may pass them.
    if ((d >= 1.0f && m_fZoom > 0.005f) || (d < 1.0f && m_fZoom < 30.0f)) {
        m_fZoom /= d;
        UpdateCamera();
    }
}

void COpenGLFunc::SetOrientationXY()
{
    // In each of these fixed orientations the axes are unit vectors at right angles with right x
    // up = eye; a changed one must keep to this. The centres, the radius and the zoom stay, and
    // the lock that stops mouse moves is not asked here.
    Set3(m_Right, 1, 0, 0);
    Set3(m_Up, 0, 1, 0);
    Set3(m_Eye, 0, 0, 1);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationXZ()
{
    // Seen from the negative Y side with Z upward.
    Set3(m_Right, 1, 0, 0);
    Set3(m_Up, 0, 0, 1);
    Set3(m_Eye, 0, -1, 0);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationYZ()
{
    Set3(m_Right, 0, 1, 0);
    Set3(m_Up, 0, 0, 1);
    Set3(m_Eye, 1, 0, 0);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationBottom()
{
    Set3(m_Right, 1, 0, 0);
    Set3(m_Up, 0, -1, 0);
    Set3(m_Eye, 0, 0, -1);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationRight()
{
    Set3(m_Right, 0, -1, 0);
    Set3(m_Up, 0, 0, 1);
    Set3(m_Eye, -1, 0, 0);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationFront()
{
    Set3(m_Right, -1, 0, 0);
    Set3(m_Up, 0, 0, 1);
    Set3(m_Eye, 0, 1, 0);
    UpdateCamera();
}

void COpenGLFunc::SetOrientationIsometric()
{
    // The eye vector has z = sin 45 degrees, so the view looks down at 45 degrees onto the XY
    // plane, from between the positive X and Y axes.
    const float h = std::sqrt(2.0f) / 2.0f;
    Set3(m_Right, -h, h, 0);
    Set3(m_Up, -0.5f, -0.5f, h);
    Set3(m_Eye, 0.5f, 0.5f, h);
    UpdateCamera();
}

void COpenGLFunc::ResetView(CORVADoc* doc, CORVAInteractionElement* element, const PixelRect* area)
{
    // The orientation goes first: a fit into a part of the window shifts the view centre along the
    // right and up vectors it finds.
    SetOrientationXY();
    FitToDocument(doc, element, area);
}

bool COpenGLFunc::GetSceneBox(CORVADoc* doc, CORVAInteractionElement* element, float box[6])
{
    float acc[6] = {0, 0, 0, 0, 0, 0};
    bool empty = true;
    auto extend = [&](const float b[6]) {
        // The first box is copied, not merged into the zeros of acc; otherwise the origin would
        // count as part of each scene.
        if (empty) {
            std::memcpy(acc, b, sizeof acc);
            empty = false;
            return;
        }
        for (int k = 0; k < 3; ++k) {
            acc[2 * k] = std::min(acc[2 * k], b[2 * k]);
            acc[2 * k + 1] = std::max(acc[2 * k + 1], b[2 * k + 1]);
        }
    };
    if (element) {
        float e[6];
        // The running tool's own extent counts as well, unless it answers that it has none.
        if (element->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]))
            extend(e);
    }
    if (doc)
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext()) {
            // Objects whose visibility is anything other than 1 are left out of the box.
            if (o->GetVisible() != 1)
                continue;
            float b[6];
            o->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            extend(b);
        }
    // Without anything to enclose box is not written; FitToDocument then puts a cube from -10 to
    // 10 in its place.
    if (empty)
        return false;
    std::memcpy(box, acc, sizeof acc);
    return true;
}

void COpenGLFunc::FitToDocument(CORVADoc* doc, CORVAInteractionElement* element, const PixelRect* area)
{
    m_fZoom = 1.0f;
    float box[6];
    if (!GetSceneBox(doc, element, box))
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = -10.0f;
            box[2 * k + 1] = 10.0f;
        }
    float d2 = 0.0f;
    float centre[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
        const float e = box[2 * k + 1] - box[2 * k];
        d2 += e * e;
    }
    // The diagonal of the box, hence the diameter of the sphere around it. As this length fills
    // the shorter window side at zoom 1, the box stays in view however it is turned.
    const float radius = std::sqrt(d2);
    // A box of one point, or one with a value that is not finite, would make
    // the projection singular: such a box keeps the previous camera size.
    if (!Finite3(centre) || !std::isfinite(radius))
        return;
    std::memcpy(m_ViewCenter, centre, sizeof centre);
    std::memcpy(m_RotationCenter, centre, sizeof centre);
    if (radius > 0.0f)
        m_fSceneRadius = radius;
    // The whole window keeps the plain fit, to the last bit.
    const bool whole = area && area->left == 0 && area->bottom == 0 && area->right == m_nWidth &&
                       area->top == m_nHeight;
    // Zero stands for the plain fit: no area was given, or it is the whole window.
    const int areaShorter = area && !whole ? std::min(area->Width(), area->Height()) : 0;
    if (areaShorter > 0 && radius > 0.0f) {
        const int shorter = std::min(m_nWidth, m_nHeight);
        // Enlarged so that the diagonal fills the shorter side of the part, not of the window. For
        // a window of 1000 x 800 and a part from 310 to 1000 over the full height, the factor is
        // 800 / 690 = 1.16.
        m_fSceneRadius = radius * static_cast<float>(shorter) / static_cast<float>(areaShorter);
        // From the window's centre to the part's, in mm along right and up.
        const float mmPerPixel = m_fSceneRadius / static_cast<float>(shorter);
        // In that example (310 + 1000 - 1000) / 2 = 155 pixels. The view centre moves left by this
        // much, so the box appears at column 500 + 155 = 655, the middle of the part. The rotation
        // centre stays at the box's centre.
        const float right = mmPerPixel * (0.5f * static_cast<float>(area->left + area->right - m_nWidth));
        const float up = mmPerPixel * (0.5f * static_cast<float>(area->bottom + area->top - m_nHeight));
        for (int k = 0; k < 3; ++k)
            m_ViewCenter[k] = centre[k] - right * m_Right[k] - up * m_Up[k];
    }
    UpdateCamera();
}

PixelRect COpenGLFunc::FreeArea(bool logoShown, bool stepBarShown, int panelWidth, int panelHeight) const
{
    // Pixel rows of these rectangles count from the bottom of the window, as in OpenGL.
    const PixelRect whole{0, 0, m_nWidth, m_nHeight};
    const bool logo = logoShown && IsLogoLoaded();
    const bool panel = panelWidth > 0 && panelHeight > 0;
    if (!logo && !stepBarShown && !panel)
        return whole;
    // What stands on the bottom edge: columns left to right, up to a height.
    struct Block {
        int left, right, height;
    };
    std::array<Block, 2> blocks{};
    int count = 0;
    // The step bar's row spans the window and takes the logo in.
    if (stepBarShown)
        blocks[static_cast<size_t>(count++)] = {0, m_nWidth,
                                                std::max(kStepBarBottom + IconHeight(),
                                                         logo ? kLogoMargin + m_Logo.height : 0)};
    else if (logo)
        blocks[static_cast<size_t>(count++)] = {m_nWidth - m_Logo.width - kLogoMargin, m_nWidth,
                                                kLogoMargin + m_Logo.height};
    // The panel is cut to the window, so its block never reaches past the right or top edge.
    if (panel)
        blocks[static_cast<size_t>(count++)] = {0, std::min(panelWidth, m_nWidth), std::min(panelHeight, m_nHeight)};
    // Left edges: the window's, then right of each block; right edges: the
    // window's, then left of each block. Each pair gives the part above
    // every block it meets.
    std::array<int, 3> lefts{0}, rights{m_nWidth};
    for (int k = 0; k < count; ++k) {
        lefts[static_cast<size_t>(k + 1)] = blocks[static_cast<size_t>(k)].right + kOverlayClearance;
        rights[static_cast<size_t>(k + 1)] = blocks[static_cast<size_t>(k)].left - kOverlayClearance;
    }
    PixelRect best{0, 0, 0, 0};
    bool found = false;
    auto shorter = [](const PixelRect& r) { return std::min(r.Width(), r.Height()); };
    // Example with a panel of 300 x 600 in a window of 1000 x 800: the left edges are 0 and 310,
    // the right edges 1000 and -10. The pair 0 to 1000 lies above the panel and is 190 high; the
    // pair 310 to 1000 misses it and is 690 x 800. The second has the longer shorter side and
    // wins.
    for (int i = 0; i <= count; ++i)
        for (int j = 0; j <= count; ++j) {
            const int left = lefts[static_cast<size_t>(i)], right = rights[static_cast<size_t>(j)];
            // Also drops pairs made from edges outside the window, such as the ones beside a step
            // bar that spans it.
            if (right <= left)
                continue;
            int bottom = 0;
            for (int k = 0; k < count; ++k) {
                const Block& b = blocks[static_cast<size_t>(k)];
                if (b.left < right && b.right > left)
                    bottom = std::max(bottom, b.height + kOverlayClearance);
            }
            const PixelRect part{left, bottom, right, m_nHeight};
            if (part.Height() <= 0)
                continue;
            // A fit is limited by the shorter side, so that is what is compared; among equals the
            // wider part wins.
            if (!found || shorter(part) > shorter(best) ||
                (shorter(part) == shorter(best) && part.Width() > best.Width())) {
                best = part;
                found = true;
            }
        }
    // A part whose shorter side is under a third of the window's would make the scene too small,
    // so the whole window is used and the overlays may cover some of it.
    if (!found || 3 * shorter(best) < std::min(m_nWidth, m_nHeight))
        return whole;
    return best;
}

void COpenGLFunc::ZoomToObject(const CORVAObject& object)
{
    SetOrientationXY();
    float b[6];
    object.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Both centres move to the middle of the object, so later free turns go about the object
        // itself.
        m_ViewCenter[k] = m_RotationCenter[k] = 0.5f * (b[2 * k] + b[2 * k + 1]);
        d2 += (b[2 * k + 1] - b[2 * k]) * (b[2 * k + 1] - b[2 * k]);
    }
    // An object of a single point keeps the former radius, because a radius of 0 would make the
    // projection singular.
    if (std::sqrt(d2) > 0.0f)
        m_fSceneRadius = std::sqrt(d2);
    UpdateCamera();
}

void COpenGLFunc::ZoomToRegion(const float centre[3], const float rotationCentre[3], float size)
{
    std::memcpy(m_ViewCenter, centre, sizeof m_ViewCenter);
    std::memcpy(m_RotationCenter, rotationCentre, sizeof m_RotationCenter);
    // The shorter window side shows zoom * radius, so this choice makes it show size: with a
    // radius of 200 and a size of 50 the zoom is 0.25. The scene radius stays, and the lower limit
    // keeps a size of 0 from giving a zoom of 0.
    m_fZoom = std::max(size / m_fSceneRadius, 0.005f);
    UpdateCamera();
}

void COpenGLFunc::SetCentreAndRadius(const float centre[3], const float rotationCentre[3], float radius, float zoom)
{
    std::memcpy(m_ViewCenter, centre, sizeof m_ViewCenter);
    std::memcpy(m_RotationCenter, rotationCentre, sizeof m_RotationCenter);
    if (radius > 0.0f)
        m_fSceneRadius = radius;
    if (zoom > 0.0f)
        m_fZoom = zoom;
    UpdateCamera();
}

void COpenGLFunc::ResetForPicture()
{
    Set3(m_Right, 1, 0, 0);
    Set3(m_Up, 0, 1, 0);
    Set3(m_Eye, 0, 0, 1);
    Set3(m_ViewCenter, 0, 0, 0);
    Set3(m_RotationCenter, 0, 0, 0);
    m_fZoom = 1.0f;
    // The diagonal of a square of side 100, the measure a fit would take from such a box. The
    // picture then shows about 141 units across its shorter side.
    m_fSceneRadius = 100.0f * std::sqrt(2.0f);
    UpdateCamera();
}

// ---- conversions -----------------------------------------------------------------------------

bool COpenGLFunc::WorldToWindow(const double world[3], double window[3]) const
{
    const double in[4] = {world[0], world[1], world[2], 1.0};
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = m_Modelview[r] * in[0] + m_Modelview[4 + r] * in[1] + m_Modelview[8 + r] * in[2] +
                 m_Modelview[12 + r] * in[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = m_Projection[r] * eye[0] + m_Projection[4 + r] * eye[1] + m_Projection[8 + r] * eye[2] +
                  m_Projection[12 + r] * eye[3];
    // The camera's own projection leaves this at 1; the test is for matrices that came in through
    // SetMatrices.
    if (clip[3] == 0.0)
        return false;
    for (int k = 0; k < 3; ++k)
        clip[k] /= clip[3];
    // From -1..1 to pixels counted from the lower left corner; depth goes to 0..1, with 0 nearest
    // to the viewer.
    window[0] = m_Viewport[0] + (clip[0] + 1.0) * m_Viewport[2] / 2.0;
    window[1] = m_Viewport[1] + (clip[1] + 1.0) * m_Viewport[3] / 2.0;
    window[2] = (clip[2] + 1.0) / 2.0;
    return std::isfinite(window[0]) && std::isfinite(window[1]) && std::isfinite(window[2]);
}

bool COpenGLFunc::WorldToClient(float x, float y, float z, int& clientX, int& clientY) const
{
    const double world[3] = {x, y, z};
    double window[3];
    if (!WorldToWindow(world, window))
        return false;
    // The casts cut off the fraction, so a point is assigned to a pixel by truncation and not by
    // rounding. The outputs are written on success alone.
    clientX = static_cast<int>(window[0]);
    clientY = static_cast<int>(m_Viewport[3] - window[1]);
    return true;
}

bool COpenGLFunc::UnProject(double winX, double winY, double winZ, double world[3]) const
{
    if (m_Viewport[2] == 0 || m_Viewport[3] == 0)
        return false;
    double pm[16], inv[16];
    // The product takes world to clip coordinates in one step, so its single inverse leads all the
    // way back.
    Multiply(m_Projection, m_Modelview, pm);
    if (!Invert(pm, inv))
        return false;
    // Undoes the last steps of WorldToWindow: pixels and depth go back to -1..1 before the inverse
    // is applied.
    const double in[4] = {(winX - m_Viewport[0]) / m_Viewport[2] * 2.0 - 1.0,
                          (winY - m_Viewport[1]) / m_Viewport[3] * 2.0 - 1.0, winZ * 2.0 - 1.0, 1.0};
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = inv[r] * in[0] + inv[4 + r] * in[1] + inv[8 + r] * in[2] + inv[12 + r] * in[3];
    if (out[3] == 0.0)
        return false;
    for (int k = 0; k < 3; ++k)
        world[k] = out[k] / out[3];
    return std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]);
}

bool COpenGLFunc::ClientToWorld(double clientX, double clientY, double depth, float world[3]) const
{
    double w[3];
    // Client rows count from the top, window rows from the bottom.
    if (!UnProject(clientX, static_cast<double>(m_Viewport[3]) - clientY, depth, w))
        return false;
    for (int k = 0; k < 3; ++k)
        world[k] = static_cast<float>(w[k]);
    return true;
}

bool COpenGLFunc::ClientToWorldAtPointDepth(const float point[3], double clientX, double clientY, float world[3]) const
{
    const double p[3] = {point[0], point[1], point[2]};
    double window[3];
    if (!WorldToWindow(p, window))
        return false;
    // The result lies under the given pixel in the plane through point parallel to the screen.
    // That lets a point follow the mouse without changing its distance from the viewer.
    return ClientToWorld(clientX, clientY, window[2], world);
}

float COpenGLFunc::PixelsToWorldLength(int pixels) const
{
    double a[3], b[3];
    // Two window points at the same depth, so their distance is measured parallel to the screen.
    // With a radius of 200, zoom 1 and a shorter side of 800, 40 pixels give 10. The depth itself
    // does not matter while the projection is orthographic. 0 reports a failed conversion.
    if (!UnProject(0.0, 0.0, 0.1, a) || !UnProject(static_cast<double>(pixels), 0.0, 0.1, b))
        return 0.0f;
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

bool COpenGLFunc::NearestObjectPointToViewLine(const CORVAObject& object, const float linePoint[3], int& index,
                                               float point[3], float& distance) const
{
    bool found = false;
    auto consider = [&](int i, float x, float y, float z) {
        const float d[3] = {x - linePoint[0], y - linePoint[1], z - linePoint[2]};
        // Taking away the part of d along the eye vector leaves the perpendicular from the view
        // line, whose length is the distance. This needs m_Eye at unit length. How far a point
        // lies before or behind linePoint does not count.
        const float along = Dot(d, m_Eye);
        const float p[3] = {d[0] - along * m_Eye[0], d[1] - along * m_Eye[1], d[2] - along * m_Eye[2]};
        const float dist = std::sqrt(Dot(p, p));
        // The strict comparison keeps the first of several equally near points.
        if (!found || dist < distance) {
            found = true;
            distance = dist;
            index = i;
            Set3(point, x, y, z);
        }
    };
    // Point clouds and triangle clouds have points to search. Other kinds, and empty clouds, give
    // false and leave the outputs unwritten.
    if (object.GetKind() == kindPointCloud) {
        const auto& cloud = static_cast<const CObjPointCloud&>(object);
        for (int i = 0; i < cloud.GetNumPoints(); ++i) {
            const CORVAPoint* p = cloud.GetPoint(i);
            consider(i, p->x, p->y, p->z);
        }
    } else if (object.GetKind() == kindTriangCloud) {
        const auto& cloud = static_cast<const CObjTriangCloud&>(object);
        for (int i = 0; i < cloud.GetNumPoints(); ++i) {
            const CSTLDuplexPoint* p = cloud.GetPoint(i);
            consider(i, p->x, p->y, p->z);
        }
    }
    return found;
}

void COpenGLFunc::NearestDocumentPointToViewLine(CORVADoc* doc, const float linePoint[3], CORVAObject*& object,
                                                 int& index, float point[3]) const
{
    // A null object is the sign that nothing was found; index and point are then left as the
    // caller had them.
    object = nullptr;
    if (!doc)
        return;
    float best = 0.0f;
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (o->GetVisible() != 1)
            continue;
        int i = -1;
        float p[3];
        float d = 0.0f;
        if (!NearestObjectPointToViewLine(*o, linePoint, i, p, d))
            continue;
        // distance values of different objects are compared with each other; on a tie the earlier
        // object in the document's list stays.
        if (!object || d < best) {
            object = o;
            best = d;
            index = i;
            std::memcpy(point, p, sizeof p);
        }
    }
}

// ---- camera values ------------------------------------------------------------------------------

void COpenGLFunc::GetRightVector(float v[3]) const { std::memcpy(v, m_Right, sizeof m_Right); }
void COpenGLFunc::GetUpVector(float v[3]) const { std::memcpy(v, m_Up, sizeof m_Up); }
void COpenGLFunc::GetViewDirection(float v[3]) const { std::memcpy(v, m_Eye, sizeof m_Eye); }

bool COpenGLFunc::SetAxes(const float right[3], const float up[3], const float towardEye[3])
{
    // One NaN would blank every later picture and conversion.
    if (!Finite3(right) || !Finite3(up) || !Finite3(towardEye))
        return false;
    // The values are tested for being finite, not for length or right angles; the caller supplies
    // perpendicular unit vectors.
    std::memcpy(m_Right, right, sizeof m_Right);
    std::memcpy(m_Up, up, sizeof m_Up);
    std::memcpy(m_Eye, towardEye, sizeof m_Eye);
    UpdateCamera();
    return true;
}

void COpenGLFunc::GetViewCenter(float c[3]) const { std::memcpy(c, m_ViewCenter, sizeof m_ViewCenter); }

void COpenGLFunc::SetViewCenter(const float c[3])
{
    // Stored without rebuilding the matrices: conversions go on with the old ones until
    // UpdateCamera runs, at the latest in ApplyCamera. A centre that is not finite is ignored.
    if (Finite3(c))
        std::memcpy(m_ViewCenter, c, sizeof m_ViewCenter);
}

void COpenGLFunc::GetRotationCenter(float c[3]) const { std::memcpy(c, m_RotationCenter, sizeof m_RotationCenter); }

void COpenGLFunc::SetRotationCenter(const float c[3])
{
    if (Finite3(c))
        std::memcpy(m_RotationCenter, c, sizeof m_RotationCenter);
}

void COpenGLFunc::SetZoom(float zoom, bool apply)
{
    // The negated comparison also refuses NaN. Infinity would pass it and needs the second test.
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        return;
    m_fZoom = zoom;
    // With apply false the matrices keep the old zoom until the next UpdateCamera, so several
    // values can be set before one rebuild.
    if (apply)
        UpdateCamera();
}

void COpenGLFunc::GetViewParameters(float& radius, float& width, float& height, float& aspectX, float& aspectY,
                                    float& zoom) const
{
    radius = m_fSceneRadius;
    width = static_cast<float>(m_nWidth);
    height = static_cast<float>(m_nHeight);
    aspectX = m_fAspectX;
    aspectY = m_fAspectY;
    zoom = m_fZoom;
}

void COpenGLFunc::GetSceneSize(float& radius, int& width, int& height) const
{
    radius = m_fSceneRadius;
    width = m_nWidth;
    height = m_nHeight;
}

void COpenGLFunc::SetSceneSize(float radius, int width, int height)
{
    // Radius and size are judged separately, so a bad one does not hold back the other. The
    // matrices follow with the next UpdateCamera, the aspect factors with the next Resize.
    if (radius > 0.0f && std::isfinite(radius))
        m_fSceneRadius = radius;
    if (width > 0 && height > 0) {
        m_nWidth = width;
        m_nHeight = height;
    }
}

void COpenGLFunc::GetViewpoint(CStorableVP& viewpoint) const
{
    for (int k = 0; k < 3; ++k) {
        viewpoint.m_fRight[k] = m_Right[k];
        viewpoint.m_fUp[k] = m_Up[k];
        viewpoint.m_fTowardEye[k] = m_Eye[k];
        viewpoint.m_fViewCenter[k] = m_ViewCenter[k];
        viewpoint.m_fRotationCenter[k] = m_RotationCenter[k];
    }
    viewpoint.m_fZoom = m_fZoom;
    viewpoint.m_fSceneRadius = m_fSceneRadius;
}

bool COpenGLFunc::SetViewpoint(const CStorableVP& viewpoint)
{
    // A record read from a damaged file must not poison the camera.
    for (const float* g : {viewpoint.m_fRight, viewpoint.m_fUp, viewpoint.m_fTowardEye, viewpoint.m_fViewCenter,
                           viewpoint.m_fRotationCenter})
        if (!Finite3(g))
            return false;
    // All tests come before the first copy, so a refused viewpoint leaves the camera exactly as it
    // was.
    if (!std::isfinite(viewpoint.m_fZoom) || !std::isfinite(viewpoint.m_fSceneRadius))
        return false;
    std::memcpy(m_Right, viewpoint.m_fRight, sizeof m_Right);
    std::memcpy(m_Up, viewpoint.m_fUp, sizeof m_Up);
    std::memcpy(m_Eye, viewpoint.m_fTowardEye, sizeof m_Eye);
    std::memcpy(m_ViewCenter, viewpoint.m_fViewCenter, sizeof m_ViewCenter);
    std::memcpy(m_RotationCenter, viewpoint.m_fRotationCenter, sizeof m_RotationCenter);
    // A zero radius or zoom would make the projection singular.
    if (viewpoint.m_fZoom > 0.0f)
        m_fZoom = viewpoint.m_fZoom;
    if (viewpoint.m_fSceneRadius > 0.0f)
        m_fSceneRadius = viewpoint.m_fSceneRadius;
    UpdateCamera();
    return true;
}

void COpenGLFunc::SetViewpointParameters(const float right[3], const float up[3], const float towardEye[3],
                                         const float viewCenter[3], const float rotationCenter[3], float radius,
                                         float zoom)
{
    CStorableVP vp;
    std::memcpy(vp.m_fRight, right, sizeof vp.m_fRight);
    std::memcpy(vp.m_fUp, up, sizeof vp.m_fUp);
    std::memcpy(vp.m_fTowardEye, towardEye, sizeof vp.m_fTowardEye);
    std::memcpy(vp.m_fViewCenter, viewCenter, sizeof vp.m_fViewCenter);
    std::memcpy(vp.m_fRotationCenter, rotationCenter, sizeof vp.m_fRotationCenter);
    vp.m_fSceneRadius = radius;
    vp.m_fZoom = zoom;
    // The answer is dropped: values that are not finite simply leave the camera unchanged.
    SetViewpoint(vp);
}

void COpenGLFunc::SetMatrices(const double modelview[16], const double projection[16], const int viewport[4])
{
    // Replaces the matrices that the conversions read, but not the camera they are derived from.
    // The next UpdateCamera, and with it any turn, pan or fit, overwrites all three.
    std::memcpy(m_Modelview, modelview, sizeof m_Modelview);
    std::memcpy(m_Projection, projection, sizeof m_Projection);
    std::memcpy(m_Viewport, viewport, sizeof m_Viewport);
}

// ---- around the scene -----------------------------------------------------------------------------

void COpenGLFunc::ClearBackground(bool inverse, bool modern, bool clearDepth) const
{
    if (inverse)
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    else
        glClearColor(0.502f, 0.502f, 0.502f, 1.0f);
    glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    // The gradient is for view roles 0 to 2 with the modern look; an inverse background stays
    // plain white.
    if (!modern || inverse || m_nViewRole < 0 || m_nViewRole > 2)
        return;
    // Four triangles join each window edge to the centre: grey-blue corners,
    // a lighter centre, behind everything.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    // Both matrices are pushed and reset so that the corners can be given in -1..1, whatever the
    // window size and camera are. The pops below must mirror this order, and the method leaves the
    // model-view mode current.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    const float corner[3] = {0.8745f, 0.8941f, 0.9098f};
    const float centre[3] = {0.9569f, 0.9569f, 0.9569f};
    // The first corner is repeated at the end so that the fourth triangle can take corner i + 1
    // like the others.
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
        glColor3fv(corner);
        glVertex2fv(corners[i]);
        glVertex2fv(corners[i + 1]);
        glColor3fv(centre);
        glVertex2f(0.0f, 0.0f);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glClear(GL_DEPTH_BUFFER_BIT);
}

void COpenGLFunc::DrawArrowHead(const float base[3], const float tip[3], float w, int axis)
{
    int a = 0, b = 0;
    switch (axis) {
    case 0:
        a = 1;
        b = 2;
        break;
    case 1:
        a = 0;
        b = 2;
        break;
    case 2:
        a = 1;
        b = 0;
        break;
    default:
        return;
    }
    glBegin(GL_TRIANGLES);
    // Two flat triangles that cross along the axis, one for each of the other two directions, so
    // the head stays visible from the side. w is half the width of the base.
    for (int spread : {a, b}) {
        float p[3], q[3];
        std::memcpy(p, base, sizeof p);
        std::memcpy(q, base, sizeof q);
        p[spread] += w;
        q[spread] -= w;
        glVertex3fv(p);
        glVertex3fv(q);
        glVertex3fv(tip);
    }
    glEnd();
}

void COpenGLFunc::DrawAxesTriad(float reflection)
{
    // World length of the shorter window side. The triad's parts are fractions of it and so keep
    // their size in pixels at any zoom: with 800 pixels, s / 20 is 40 and s / 50 is 16.
    const float s = m_fSceneRadius * m_fZoom;
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, zero);

    // Placement in the XY orientation, so the triad keeps its place on the
    // screen however the camera turns.
    float R[3], U[3], E[3];
    GetRightVector(R);
    GetUpVector(U);
    GetViewDirection(E);
    Set3(m_Right, 1, 0, 0);
    Set3(m_Up, 0, 1, 0);
    Set3(m_Eye, 0, 0, 1);
    UpdateCamera();
    float O[3] = {0, 0, 0};
    // Client row 0 is the top, so this is the upper left corner. The depth 0.1 lies far on the
    // viewer's side of the scene, which has its centre at 0.75 for a zoom up to 1.
    ClientToWorld(0.0, 0.0, 0.1, O);
    // The probe stands to the right of the corner by the length of an arm with its label. In the
    // XY orientation world X runs along the screen, so its column is this length in pixels: 40 +
    // 16 + 4 = 60 for a shorter side of 800.
    const double probe[3] = {O[0] + (s / 20.0f + s / 50.0f + s / 200.0f), O[1], O[2]};
    double window[3] = {0, 0, 0};
    WorldToWindow(probe, window);
    const int l = static_cast<int>(m_Viewport[3] - window[1]);
    const int o = static_cast<int>(window[0]) + 15;
    // The user's axes go back before P is computed, since the triad is drawn with the real
    // orientation and must show it.
    std::memcpy(m_Right, R, sizeof R);
    std::memcpy(m_Up, U, sizeof U);
    std::memcpy(m_Eye, E, sizeof E);
    UpdateCamera();
    // In the example l is 0 and o is about 75, so the origin stands some 75 pixels from the left
    // and top edges. That is more than an arm's reach of 60, so an arm pointing straight at an
    // edge stays inside.
    const int t = static_cast<int>(std::sqrt(static_cast<double>(l) * l + static_cast<double>(o) * o));
    float P[3] = {0, 0, 0};
    ClientToWorld(t, t, 0.1, P);

    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    static const float colours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.75f, 0.0f}, {0.25f, 0.25f, 1.0f}};
    static const char* const letters[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        auto along = [&](float d, float out[3]) {
            std::memcpy(out, P, sizeof P);
            out[axis] += d;
        };
        glColor3fv(colours[axis]);
        float end[3], label[3], base[3], tip[3];
        along(s / 20.0f + s / 60.0f, end);
        glBegin(GL_LINES);
        glVertex3fv(P);
        glVertex3fv(end);
        glEnd();
        along(s / 20.0f + s / 60.0f + s / 200.0f, label);
        glRasterPos3fv(label);
        m_pTextDraw->DrawString(letters[axis], 0);
        along(s / 20.0f, base);
        along(s / 20.0f + s / 50.0f, tip);
        DrawArrowHead(base, tip, s / 150.0f, axis);
    }
    const GLfloat specular[4] = {reflection, reflection, reflection, reflection};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    // Depth test and lighting return to what the caller had; the current colour does not.
    if (!depth)
        glDisable(GL_DEPTH_TEST);
    if (lighting)
        glEnable(GL_LIGHTING);
}

void COpenGLFunc::BeginPixelProjection() const
{
    // Units become window pixels counted from the lower left corner. Each call needs its
    // EndPixelProjection, and calls should not be nested: OpenGL guarantees just two levels on the
    // projection stack.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, m_nWidth, 0.0, m_nHeight, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void COpenGLFunc::EndPixelProjection() const
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void COpenGLFunc::SetLogo(COpenGLImage logo) { m_Logo = std::move(logo); }

PixelRect COpenGLFunc::LogoRect(const std::vector<PixelRect>& keepClear, const std::vector<PixelRect>& rather) const
{
    const int w = m_Logo.width, h = m_Logo.height;
    const int right = std::max(0, m_nWidth - w - kLogoMargin);
    const int top = std::max(0, m_nHeight - h - kLogoMargin);
    // In order of preference: bottom right, top right, top left, bottom left. max above keeps the
    // left and lower edges inside a window smaller than the logo.
    const PixelRect corners[4] = {{right, kLogoMargin, right + w, kLogoMargin + h},
                                  {right, top, right + w, top + h},
                                  {kLogoMargin, top, kLogoMargin + w, top + h},
                                  {kLogoMargin, kLogoMargin, kLogoMargin + w, kLogoMargin + h}};
    const auto overlaps = [](const PixelRect& a, const PixelRect& b) {
        // Rectangles that merely share an edge do not overlap.
        return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
    };
    const auto clear = [&](const PixelRect& corner, const std::vector<PixelRect>& areas) {
        return std::none_of(areas.begin(), areas.end(), [&](const PixelRect& area) { return overlaps(corner, area); });
    };
    for (const PixelRect& corner : corners)
        if (clear(corner, keepClear) && clear(corner, rather))
            return corner;
    // A corner moved up (the lower ones) or down (the upper ones) past what
    // it covers, the logo still whole in its half of the view.
    for (int k = 0; k < 4; ++k) {
        PixelRect at = corners[k];
        const bool lower = k == 0 || k == 3;
        for (bool moved = true; moved;) {
            // Runs again after each shift, because the new place may cover another area. A lower
            // corner can move just upward and an upper one just downward, so the loop ends with
            // nothing covered or with the half crossed.
            moved = false;
            for (const std::vector<PixelRect>* areas : {&keepClear, &rather})
                for (const PixelRect& area : *areas)
                    if (overlaps(at, area)) {
                        // Example for a logo 50 high at the bottom right, with all corners covered
                        // there by an area up to row 100: the logo moves to rows 120 to 170. In a
                        // window 800 high this is within the lower half and is taken if it is
                        // clear.
                        const int bottom = lower ? area.top + kLogoMargin : area.bottom - kLogoMargin - h;
                        at.bottom = bottom;
                        at.top = bottom + h;
                        moved = true;
                    }
            if (lower ? 2 * at.top > m_nHeight : 2 * at.bottom < m_nHeight)
                break;
        }
        if (lower ? 2 * at.top <= m_nHeight : 2 * at.bottom >= m_nHeight) {
            if (clear(at, keepClear) && clear(at, rather))
                return at;
        }
    }
    // Nowhere clear of both lists: the areas in rather are given up and those in keepClear still
    // hold. If that fails too, the bottom right corner is used and covers something.
    for (const PixelRect& corner : corners)
        if (clear(corner, keepClear))
            return corner;
    return corners[0];
}

void COpenGLFunc::DrawLogo(const std::vector<PixelRect>& keepClear, const std::vector<PixelRect>& rather) const
{
    if (m_Logo.IsEmpty())
        return;
    const PixelRect at = LogoRect(keepClear, rather);
    BeginPixelProjection();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // OpenGL drops a whole image whose raster position is outside the view, so the lower left
    // corner has to be inside. The image's first row is drawn at the bottom.
    glRasterPos2i(at.left, at.bottom);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(m_Logo.width, m_Logo.height, GL_BGRA, GL_UNSIGNED_BYTE, m_Logo.bgra.data());
    glPopAttrib();
    EndPixelProjection();
}

void COpenGLFunc::SetStepIcons(std::array<COpenGLImage, 9> current, std::array<COpenGLImage, 9> normal)
{
    m_CurrentIcons = std::move(current);
    m_NormalIcons = std::move(normal);
    // Far left of the window, so that no click hits a step before the bar has been drawn.
    m_StepPositions.assign(9, -1000);
}

// The first normal icon gives the size the layout uses for all nine, so the icons are expected to
// be equally large.
int COpenGLFunc::IconWidth() const { return m_NormalIcons[0].IsEmpty() ? kIconSize : m_NormalIcons[0].width; }
int COpenGLFunc::IconHeight() const { return m_NormalIcons[0].IsEmpty() ? kIconSize : m_NormalIcons[0].height; }

void COpenGLFunc::DrawStepBar(bool logoShown, int currentStep)
{
    if (currentStep < 0)
        return;
    BeginPixelProjection();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const float W = static_cast<float>(m_nWidth);
    const float b = static_cast<float>(IconWidth());
    const float e = logoShown && IsLogoLoaded() ? W - static_cast<float>(m_Logo.width) : W;
    // Centres the bar, unless its right end would come closer than 30 pixels to the logo or the
    // window edge. For a width of 1000 and icons of 64 without a logo: min(500 + 224 + 40, 1000 -
    // 30 - 64) = 764.
    float h = std::min(static_cast<float>(m_nWidth / 2) + 3.5f * b + 40.0f, e - 20.0f - 10.0f - b);
    // From the right (step 8) to the left: b + 10 apart, the outer two icons
    // 8 pixels closer to their neighbours.
    std::array<float, 9> x{};
    for (int i = 0; i <= 8; ++i) {
        const float d = i == 0 ? -8.0f : i == 8 ? 8.0f : 0.0f;
        // In that example step 8 stands at 756, step 7 at 690 and step 0 at 172 + 8 = 180. The bar
        // runs from 180 to 820, with gaps of 2 at the ends and 10 between the others.
        x[static_cast<size_t>(8 - i)] = h + d;
        h = h - b - 10.0f;
    }
    float zoom = 1.0f;
    m_StepIconSize = {IconWidth(), IconHeight()};
    const int right = static_cast<int>(x[8] + b);
    // A cover that would leave the icons under a quarter of their width
    // is not kept clear of: a small bar under a panel beats an unreadable one.
    const int cover = right - m_nStepBarCover >= 9 * std::max(1, IconWidth() / 4) ? m_nStepBarCover : 0;
    // Also true with a cover of 0 when the window is too narrow and step 0 would start left of it.
    // The bar then shrinks, since OpenGL would drop an icon starting outside the view.
    if (x[0] < static_cast<float>(cover))
        zoom = FitStepBar(cover, right, x);
    // Scales the images drawn below; the saved pixel mode brings the former zoom back at
    // glPopAttrib.
    glPixelZoom(zoom, zoom);
    for (int k = 0; k <= 8; ++k) {
        const COpenGLImage& icon = k == currentStep ? m_CurrentIcons[static_cast<size_t>(k)]
                                                    : m_NormalIcons[static_cast<size_t>(k)];
        if (!icon.IsEmpty()) {
            glRasterPos2f(x[static_cast<size_t>(k)], static_cast<float>(kStepBarBottom));
            glDrawPixels(icon.width, icon.height, GL_BGRA, GL_UNSIGNED_BYTE, icon.bgra.data());
        }
        // Stored even for an empty icon, so its step can still be clicked. HitTestStepBar relies
        // on these places and on m_StepIconSize from the same drawing.
        m_StepPositions[static_cast<size_t>(k)] = static_cast<int>(x[static_cast<size_t>(k)]);
    }
    glPopAttrib();
    EndPixelProjection();
}

float COpenGLFunc::FitStepBar(int left, int right, std::array<float, 9>& x)
{
    // The gaps' shares of the spare width: 2 at either end, 10 between the others.
    constexpr int kGapShares[8] = {2, 10, 10, 10, 10, 10, 10, 2};
    constexpr int kAllShares = 64;
    const int width = IconWidth();
    const int room = right - left;
    // Whole pixels per icon, never above the natural width: the bar is shrunk but not enlarged.
    // From 300 to 820 there are 520 pixels, so an icon gets 57.
    const int icon = std::clamp(room / 9, 1, width);
    const int spare = std::max(0, room - 9 * icon);
    int shares = 0;
    for (int k = 0; k <= 8; ++k) {
        // The spare 520 - 9 * 57 = 7 pixels are spread by the shares summed so far. Multiplying
        // before dividing lets all 64 shares give the full 7: step 8 starts at 300 + 456 + 7 = 763
        // and ends at 820 again.
        x[static_cast<size_t>(k)] = static_cast<float>(left + k * icon + spare * shares / kAllShares);
        if (k < 8)
            shares += kGapShares[k];
    }
    const float zoom = static_cast<float>(icon) / static_cast<float>(width);
    // Replaces the full size set by DrawStepBar, so that clicks are tested against the icons as
    // drawn.
    m_StepIconSize = {icon, std::max(1, static_cast<int>(std::lround(zoom * static_cast<float>(IconHeight()))))};
    return zoom;
}

int COpenGLFunc::HitTestStepBar(int x, int y) const
{
    // Client rows count from the top, the bar's from the bottom. In a window 800 high with icons
    // of 64, rows 696 to 760 belong to the bar.
    const int fromBottom = m_nHeight - y;
    if (fromBottom < kStepBarBottom || fromBottom > m_StepIconSize[1] + kStepBarBottom)
        return -1;
    for (int k = 0; k <= 8; ++k) {
        const int p = m_StepPositions[static_cast<size_t>(k)];
        // Both edge columns are excluded, and a click into a gap belongs to no step.
        if (p < x && x < p + m_StepIconSize[0])
            return k;
    }
    return -1;
}

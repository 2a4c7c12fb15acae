#include "app/CORVAViewWidget.h"

#include <GL/gl.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/CMainFrame.h"
#include "app/FirstFrame.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/CORVAObject.h"

namespace {

// Bitmap text at the current raster position, rasterised by Qt and drawn with
// glBitmap in the current raster colour. Font 0 is the stock fixed font, 1
// the label font, 2 the small fixed font.
class QtBitmapTextDraw final : public COpenGLTextDraw {
public:
    void DrawString(const std::string& text, int font) override
    {
        if (text.empty() || !QOpenGLContext::currentContext())
            return;
        QFont f(font == 1 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(font == 2 ? 11 : 13);
        f.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(f);
        const QString s = QString::fromStdString(text);
        const int width = std::max(1, metrics.horizontalAdvance(s));
        const int height = std::max(1, metrics.height());
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(0, metrics.ascent(), s);
        }
        // glBitmap wants rows from the bottom up, one bit per pixel, MSB first.
        const int rowBytes = (width + 7) / 8;
        std::vector<GLubyte> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(height - 1 - y));
            for (int x = 0; x < width; ++x)
                if (qAlpha(line[x]) > 127)
                    bits[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
        }
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBitmap(width, height, 0.0f, static_cast<GLfloat>(metrics.descent()), static_cast<GLfloat>(width), 0.0f,
                 bits.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
};

void Normalize(float v[3])
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Unpack(uint32_t colour, float rgb[3])
{
    rgb[0] = static_cast<float>(colour & 0xFFu) / 255.0f;
    rgb[1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    rgb[2] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
}

bool IsShadedMode(int mode) { return mode == dispShaded || mode == dispMeshDefault || mode == dispShadedExtras; }

// The mouse-key flags of the interaction element: buttons held and modifiers.
int MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MouseKeyLeft;
    if (buttons & Qt::RightButton)
        flags |= MouseKeyRight;
    if (buttons & Qt::MiddleButton)
        flags |= MouseKeyMiddle;
    if (modifiers & Qt::ShiftModifier)
        flags |= MouseKeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= MouseKeyControl;
    return flags;
}

// Windows virtual-key codes of the keys tools look at (0 for others).
int VirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;   // the same codes as the letters and digits
    switch (key) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    return 0;
}

}  // namespace

CORVAViewWidget::CORVAViewWidget(CORVADoc* doc, CORVAApp* app, QWidget* parent)
    : QOpenGLWidget(parent), m_pDocument(doc), m_pApplication(app)
{
    SetTextDraw(std::make_unique<QtBitmapTextDraw>());
    setMinimumSize(1, 1);
    resize(100, 100);
    setFocusPolicy(Qt::ClickFocus);
    // Tools follow the mouse without a button held (hover picking).
    setMouseTracking(true);
    UpdateCameraMatrices();
}

CORVAViewWidget::~CORVAViewWidget()
{
    // Temporary objects and display lists belong to this view's context.
    if (m_bContextValid && context()) {
        makeCurrent();
        ClearTemporaryObjects();
        doneCurrent();
    }
}

bool CORVAViewWidget::HasValidContext() const { return m_bContextValid && context() && context()->isValid(); }

bool CORVAViewWidget::MakeCurrent()
{
    if (!HasValidContext())
        return false;
    makeCurrent();
    return true;
}

// ---- camera ----------------------------------------------------------------------------

void CORVAViewWidget::UpdateCameraMatrices()
{
    // Repair a degenerate toward-eye vector as the camera set-up does.
    if (std::sqrt(Dot(m_Eye, m_Eye)) <= 1e-5f) {
        const bool up = m_Eye[1] > 0.0f;
        m_Eye[0] = 0.0f;
        m_Eye[1] = up ? 1.0f : -1.0f;
        m_Eye[2] = 0.0f;
        if (1.0f - std::fabs(m_Right[0]) <= 1e-5f) {
            m_Right[0] = m_Right[0] < 0.0f ? -1.0f : 1.0f;
            m_Right[1] = m_Right[2] = 0.0f;
            m_Up[0] = m_Up[1] = 0.0f;
            m_Up[2] = m_Up[2] < 0.0f ? -1.0f : 1.0f;
        }
    }
    const double w = std::max(1, m_nWidth);
    const double h = std::max(1, m_nHeight);
    const double ax = h < w ? w / h : 1.0;
    const double ay = h < w ? 1.0 : h / w;
    const double m = static_cast<double>(m_fZoom) * m_fRadius / 2.0;
    const double g = 4.0 * m_fRadius * (m_fZoom > 1.0f ? m_fZoom : 1.0f);
    const double l = -ax * m, r = ax * m, b = -ay * m, t = ay * m;
    double projection[16] = {};
    projection[0] = 2.0 / (r - l);
    projection[5] = 2.0 / (t - b);
    projection[10] = -2.0 / (2.0 * g);
    projection[12] = -(r + l) / (r - l);
    projection[13] = -(t + b) / (t - b);
    projection[14] = 0.0;
    projection[15] = 1.0;

    // Look from C + 2 r E at C with up U (as gluLookAt).
    float f[3] = {-m_Eye[0], -m_Eye[1], -m_Eye[2]};
    Normalize(f);
    float s[3];
    Cross(f, m_Up, s);
    Normalize(s);
    float u[3];
    Cross(s, f, u);
    const double eye[3] = {m_Center[0] + 2.0 * m_fRadius * m_Eye[0], m_Center[1] + 2.0 * m_fRadius * m_Eye[1],
                           m_Center[2] + 2.0 * m_fRadius * m_Eye[2]};
    double modelview[16] = {s[0], u[0], -f[0], 0.0, s[1], u[1], -f[1], 0.0, s[2], u[2], -f[2], 0.0, 0.0, 0.0, 0.0, 1.0};
    modelview[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    modelview[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    modelview[14] = (f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]);
    const int viewport[4] = {0, 0, m_nWidth, m_nHeight};
    SetCamera(modelview, projection, viewport);
}

void CORVAViewWidget::ApplyCamera()
{
    UpdateCameraMatrices();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_Projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_Modelview);
    // The light comes from the viewer, slightly from below the screen's up direction.
    const GLfloat light[4] = {1e6f * m_Eye[0] - 5e4f * m_Up[0], 1e6f * m_Eye[1] - 5e4f * m_Up[1],
                              1e6f * m_Eye[2] - 5e4f * m_Up[2], 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void CORVAViewWidget::FitCameraToObjects()
{
    float box[6] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    bool empty = true;
    if (m_pDocument) {
        for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
            if (o->GetVisible() != 1)
                continue;
            float b[6];
            o->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            for (int k = 0; k < 3; ++k) {
                box[2 * k] = std::min(box[2 * k], b[2 * k]);
                box[2 * k + 1] = std::max(box[2 * k + 1], b[2 * k + 1]);
            }
            empty = false;
        }
    }
    if (empty)
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = -10.0f;
            box[2 * k + 1] = 10.0f;
        }
    m_fZoom = 1.0f;
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        m_Center[k] = m_RotationCenter[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
        const float e = box[2 * k + 1] - box[2 * k];
        d2 += e * e;
    }
    m_fRadius = std::sqrt(d2);
    if (!(m_fRadius > 0.0f))
        m_fRadius = 1.0f;
    UpdateCameraMatrices();
}

void CORVAViewWidget::ResetView()
{
    const float r[3] = {1.0f, 0.0f, 0.0f}, u[3] = {0.0f, 1.0f, 0.0f}, e[3] = {0.0f, 0.0f, 1.0f};
    SetOrientation(r, u, e);
    FitCameraToObjects();
    update();
}

void CORVAViewWidget::SetOrientation(const float right[3], const float up[3], const float towardEye[3])
{
    for (int k = 0; k < 3; ++k) {
        m_Right[k] = right[k];
        m_Up[k] = up[k];
        m_Eye[k] = towardEye[k];
    }
    UpdateCameraMatrices();
}

void CORVAViewWidget::GetViewCenter(float c[3]) const
{
    for (int k = 0; k < 3; ++k)
        c[k] = m_Center[k];
}

void CORVAViewWidget::GetOrientation(float right[3], float up[3], float towardEye[3]) const
{
    for (int k = 0; k < 3; ++k) {
        right[k] = m_Right[k];
        up[k] = m_Up[k];
        towardEye[k] = m_Eye[k];
    }
}

void CORVAViewWidget::RotateFree(int dx, int dy)
{
    if (GetNavigationLock())
        return;
    const float s = static_cast<float>(std::max(1, std::min(m_nWidth, m_nHeight)));
    const float pi = 3.14159265358979f;
    const float a = static_cast<float>(dx) * pi / s;
    const float b = static_cast<float>(dy) * pi / s;
    float R1[3], E1[3], E2[3], U2[3];
    for (int k = 0; k < 3; ++k) {
        R1[k] = m_Right[k] * std::cos(a) + m_Eye[k] * std::sin(a);
        E1[k] = m_Eye[k] * std::cos(a) - m_Right[k] * std::sin(a);
    }
    for (int k = 0; k < 3; ++k) {
        E2[k] = E1[k] * std::cos(b) + m_Up[k] * std::sin(b);
        U2[k] = m_Up[k] * std::cos(b) - E1[k] * std::sin(b);
    }
    // The view centre turns with the frame about the rotation centre.
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = m_Center[k] - m_RotationCenter[k];
    const float cr = Dot(d, m_Right), cu = Dot(d, m_Up), ce = Dot(d, m_Eye);
    for (int k = 0; k < 3; ++k) {
        m_Center[k] = m_RotationCenter[k] + cr * R1[k] + cu * U2[k] + ce * E2[k];
        m_Right[k] = R1[k];
        m_Up[k] = U2[k];
        m_Eye[k] = E2[k];
    }
    UpdateCameraMatrices();
}

void CORVAViewWidget::Pan(int dx, int dy)
{
    if (GetNavigationLock())
        return;
    const float s = static_cast<float>(std::max(1, std::min(m_nWidth, m_nHeight)));
    const float f = m_fZoom * m_fRadius / s;
    for (int k = 0; k < 3; ++k)
        m_Center[k] += -f * static_cast<float>(dx) * m_Right[k] + f * static_cast<float>(dy) * m_Up[k];
    UpdateCameraMatrices();
}

void CORVAViewWidget::Zoom(int dx, int dy)
{
    if (GetNavigationLock())
        return;
    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / 500.0f + 1.0f;
    if (dy - dx > 0)
        d = 1.0f / d;
    if ((d >= 1.0f && m_fZoom > 0.005f) || (d < 1.0f && m_fZoom < 30.0f)) {
        m_fZoom /= d;
        UpdateCameraMatrices();
    }
}

void CORVAViewWidget::GetRotationCenter(float c[3]) const
{
    for (int k = 0; k < 3; ++k)
        c[k] = m_RotationCenter[k];
}

void CORVAViewWidget::SetRotationCenter(const float c[3])
{
    for (int k = 0; k < 3; ++k)
        m_RotationCenter[k] = c[k];
}

void CORVAViewWidget::Redraw()
{
    if (isVisible())
        repaint();
    else
        update();
}

void CORVAViewWidget::ZoomToRegion(const float centre[3], const float rotationCentre[3], float size)
{
    for (int k = 0; k < 3; ++k) {
        m_Center[k] = centre[k];
        m_RotationCenter[k] = rotationCentre[k];
    }
    m_fZoom = std::max(size / m_fRadius, 0.005f);
    UpdateCameraMatrices();
    update();
}

void CORVAViewWidget::GetViewParameters(float& sceneRadius, float& zoom) const
{
    sceneRadius = m_fRadius;
    zoom = m_fZoom;
}

void CORVAViewWidget::GetViewpoint(CStorableVP& viewpoint)
{
    for (int k = 0; k < 3; ++k) {
        viewpoint.m_fRight[k] = m_Right[k];
        viewpoint.m_fUp[k] = m_Up[k];
        viewpoint.m_fTowardEye[k] = m_Eye[k];
        viewpoint.m_fViewCenter[k] = m_Center[k];
        viewpoint.m_fRotationCenter[k] = m_RotationCenter[k];
    }
    viewpoint.m_fZoom = m_fZoom;
    viewpoint.m_fSceneRadius = m_fRadius;
}

void CORVAViewWidget::SetViewpoint(const CStorableVP& viewpoint)
{
    // A record read from a damaged file must not poison the camera: one NaN
    // would blank every later picture and conversion.
    const float* groups[] = {viewpoint.m_fRight, viewpoint.m_fUp, viewpoint.m_fTowardEye, viewpoint.m_fViewCenter,
                             viewpoint.m_fRotationCenter};
    for (const float* g : groups)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(g[k]))
                return;
    if (!std::isfinite(viewpoint.m_fZoom) || !std::isfinite(viewpoint.m_fSceneRadius))
        return;
    for (int k = 0; k < 3; ++k) {
        m_Right[k] = viewpoint.m_fRight[k];
        m_Up[k] = viewpoint.m_fUp[k];
        m_Eye[k] = viewpoint.m_fTowardEye[k];
        m_Center[k] = viewpoint.m_fViewCenter[k];
        m_RotationCenter[k] = viewpoint.m_fRotationCenter[k];
    }
    // A zero radius or zoom would make the projection singular.
    if (viewpoint.m_fZoom > 0.0f)
        m_fZoom = viewpoint.m_fZoom;
    if (viewpoint.m_fSceneRadius > 0.0f)
        m_fRadius = viewpoint.m_fSceneRadius;
    // The matrices (with the repair) now; GL gets them at the next paint.
    UpdateCameraMatrices();
    update();
}

// ---- flags -----------------------------------------------------------------------------------

void CORVAViewWidget::SetLabelMode(bool on)
{
    m_bLabels = on;
    update();
}

void CORVAViewWidget::SetHiddenObject(int id)
{
    m_nHiddenObject = id;
    update();
}

void CORVAViewWidget::SetSelectedObjectIds(const std::vector<uint32_t>& ids)
{
    m_SelectedIds = ids;
    update();
}

void CORVAViewWidget::SetCursorMode(int mode)
{
    m_nCursorMode = mode;
    setCursor(mode == 1 ? Qt::CrossCursor : mode == 2 ? Qt::WaitCursor : Qt::ArrowCursor);
}

void CORVAViewWidget::OnUpdate(int hint)
{
    if (hint == 0)
        FitCameraToObjects();
    update();
}

// ---- GL ------------------------------------------------------------------------------------------

void CORVAViewWidget::initializeGL()
{
    m_bContextValid = context() && context()->isValid();
    if (!m_bContextValid)
        return;
    if (CORVAMonitor* monitor = GetMonitor()) {
        if (const GLubyte* s = glGetString(GL_VENDOR))
            monitor->LogFormat("Vendor: %s\n", reinterpret_cast<const char*>(s));
        if (const GLubyte* s = glGetString(GL_RENDERER))
            monitor->LogFormat("Renderer: %s\n", reinterpret_cast<const char*>(s));
        if (const GLubyte* s = glGetString(GL_VERSION))
            monitor->LogFormat("Version: %s\n", reinterpret_cast<const char*>(s));
    }
    SetupContextState();
}

void CORVAViewWidget::SetupContextState()
{
    const GLfloat frontDiffuse[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat frontAmbient[4] = {FrontAmbient, FrontAmbient, FrontAmbient, 1.0f};
    const GLfloat backDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat backAmbient[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    const GLfloat modelAmbient[4] = {ModelAmbient, ModelAmbient, ModelAmbient, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, frontDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, frontAmbient);
    glMaterialf(GL_FRONT, GL_SHININESS, 64.0f);
    glMaterialfv(GL_BACK, GL_DIFFUSE, backDiffuse);
    glMaterialfv(GL_BACK, GL_AMBIENT, backAmbient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // Normals must reach the lighting at unit length whatever a drawing
    // multiplies onto the model-view (object frames, scaled primitives).
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    ApplyReflection(m_pApplication ? m_pApplication->m_Settings.m_fReflection : 0.3f);
}

void CORVAViewWidget::ApplyReflection(float reflection)
{
    // The highlight takes its share of the light from the diffuse part: a
    // surface facing the light (and the viewer: the light comes from the
    // eye) then sums ambient, diffuse and highlight to at most full
    // intensity, so a flat face turned to the viewer shows its shade instead
    // of a white blob. With Reflection 0 the light is almost the plain
    // white light.
    const float r = std::clamp(reflection, 0.0f, 1.0f);
    const float diffuse = std::max(0.0f, 1.0f - ModelAmbient * FrontAmbient - r);
    const GLfloat specular[4] = {reflection, reflection, reflection, reflection};
    const GLfloat lightDiffuse[4] = {diffuse, diffuse, diffuse, 1.0f};
    const GLfloat lightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular);
}

void CORVAViewWidget::resizeGL(int width, int height)
{
    if (height <= 0)
        return;
    m_nWidth = width;
    m_nHeight = height;
    UpdateCameraMatrices();
    // While a tool runs, the wizard keeps its panel at the view's lower left.
    if (GetInteractionElement() && m_pDocument && m_pDocument->m_pWorkflowDlg)
        if (CORVAInteractionElement* wizard = m_pDocument->m_pWorkflowDlg->GetInteractionElement())
            wizard->Reposition();
}

void CORVAViewWidget::DrawBackground()
{
    const bool inverse = m_pApplication && m_pApplication->m_Settings.m_nInverse == 1;
    const bool modern = !m_pApplication || m_pApplication->m_Settings.m_nModern == 1;
    if (inverse)
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    else
        glClearColor(0.502f, 0.502f, 0.502f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!modern || inverse)
        return;
    // Four triangles join each window edge to the centre: grey-blue corners,
    // a lighter centre.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    const float corner[3] = {0.8745f, 0.8941f, 0.9098f};
    const float centre[3] = {0.9569f, 0.9569f, 0.9569f};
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
    glClear(GL_DEPTH_BUFFER_BIT);
}

bool CORVAViewWidget::IsDrawable(const CORVAObject& object) const
{
    return object.GetVisible() == 1 && object.m_nLockFlag == 0 && object.GetId() != m_nHiddenObject;
}

void CORVAViewWidget::DrawObjectPass(bool shaded, int pass)
{
    const bool inverse = m_pApplication && m_pApplication->m_Settings.m_nInverse == 1;
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (!IsDrawable(*o))
            continue;
        const int mode = o->GetDisplayMode();
        const bool isShaded = IsShadedMode(mode) || (mode == dispTransparent && o->GetKind() != kindTriMesh);
        const bool isUnshaded = !IsShadedMode(mode) && mode != dispTransparent;
        if (shaded ? !isShaded : !isUnshaded)
            continue;
        uint32_t colour = o->m_nMosaicFlag ? CORVAView::GetPaletteColor(o->GetMosaicIndex()) : o->GetColor();
        if (!shaded && !o->m_nMosaicFlag && inverse && colour == 0xFFFFFFu)
            colour = 0;
        float rgb[3];
        Unpack(colour, rgb);
        const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
        glColor3fv(rgb);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        o->Draw(pass, 0);
    }
}

void CORVAViewWidget::DrawTransparentPass()
{
    const int realTranspa = m_pApplication ? m_pApplication->m_nRealTranspa : 1;
    if (realTranspa == 1) {
        float eye[3] = {0.0f, 0.0f, 0.0f};
        ClientToWorld(0.0, 0.0, 0.1, eye);
        CORVADataStructure& list = m_pDocument->GetObjects();
        if (list.CollectTransparentTriangles(eye, m_Eye, m_nHiddenObject) > 0) {
            glDepthMask(GL_FALSE);
            list.DrawTransparentTriangles();
            glDepthMask(GL_TRUE);
        }
        return;
    }
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext()) {
        if (!IsDrawable(*o) || o->GetDisplayMode() != dispTransparent)
            continue;
        const bool mosaic = o->m_nMosaicFlag != 0;
        float rgb[3];
        Unpack(mosaic ? CORVAView::GetPaletteColor(o->GetMosaicIndex()) : o->GetColor(), rgb);
        glColor4f(rgb[0], rgb[1], rgb[2], 0.5f);
        const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], mosaic ? 0.3f : 0.5f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        o->Draw(1, 0);
    }
}

void CORVAViewWidget::DrawLabelPass()
{
    for (CORVAObject* o = m_pDocument->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetVisible() == 1 && o->GetId() != m_nHiddenObject)
            o->Draw(1, 1);
}

void CORVAViewWidget::DrawSelection()
{
    for (uint32_t id : m_SelectedIds) {
        CORVAObject* o = m_pDocument->GetObjects().FindById(static_cast<int>(id));
        if (o && o->GetVisible() == 1)
            o->Draw(7, 0);
    }
}

void CORVAViewWidget::paintGL()
{
    if (m_bDrawing)
        return;
    m_bDrawing = true;
    glViewport(0, 0, static_cast<GLsizei>(m_nWidth * devicePixelRatioF()),
               static_cast<GLsizei>(m_nHeight * devicePixelRatioF()));
    DrawBackground();
    // The front material's specular strength follows "Reflection".
    ApplyReflection(m_pApplication ? m_pApplication->m_Settings.m_fReflection : 0.3f);
    ApplyCamera();
    if (m_pDocument) {
        const bool hiddenLine = !m_pApplication || m_pApplication->m_Settings.m_nHiddenLine == 1;
        if (hiddenLine)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        const bool reduce = m_pApplication && m_pApplication->m_Settings.m_nReduce == 1;
        const int pass = (m_bDrag && m_nNavigationMode != 1 && reduce) ? 2 : 1;
        DrawObjectPass(!hiddenLine, pass);
        DrawObjectPass(hiddenLine, pass);
        DrawElement(false);
        DrawTransparentPass();
        if (m_bLabels)
            DrawLabelPass();
        DrawElement(true);
        DrawSelection();
        orvena::app::LogFirstFrame(GetMonitor(), m_pDocument->GetObjects().GetCount());
    }
    m_bDrawing = false;
}

// ---- mouse and keys ----------------------------------------------------------------------
// The current tool hears every event first; the view navigates only while the
// tool leaves it the mouse. The element is looked up again after every call:
// a tool may end (and detach) inside its own handler.

void CORVAViewWidget::DrawElement(bool late)
{
    CORVAInteractionElement* element = GetInteractionElement();
    if (!element)
        return;
    element->currentView = this;
    if (late)
        element->DrawLate();
    else
        element->Draw();
}

void CORVAViewWidget::mousePressEvent(QMouseEvent* event)
{
    emit activated(this);
    const QPoint p = event->position().toPoint();
    const int flags = MouseKeyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton) {
        if (GetInteractionMode() == 2)
            if (CORVAInteractionElement* element = GetInteractionElement())
                element->PickAndNotify(p.x(), p.y(), flags);
        if (CORVAInteractionElement* element = GetInteractionElement())
            element->OnLButtonDown(p.x(), p.y(), flags);
    } else if (event->button() == Qt::RightButton) {
        if (CORVAInteractionElement* element = GetInteractionElement())
            element->OnRButtonDown(p.x(), p.y(), flags);
    } else if (event->button() == Qt::MiddleButton) {
        if (CORVAInteractionElement* element = GetInteractionElement())
            element->OnMButtonDown(p.x(), p.y(), flags);
    }
    if (m_DragButton != Qt::NoButton || ToolOwnsMouse())
        return;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton ||
        event->button() == Qt::MiddleButton) {
        m_DragButton = event->button();
        m_LastPoint = p;
        m_bDrag = true;
    }
}

void CORVAViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int flags = MouseKeyFlags(event->buttons(), event->modifiers());
    if (CORVAInteractionElement* element = GetInteractionElement()) {
        element->currentView = this;
        element->OnMouseMove(p.x(), p.y(), flags);
    }
    if (m_DragButton == Qt::NoButton || ToolOwnsMouse())
        return;
    const int dx = p.x() - m_LastPoint.x();
    const int dy = p.y() - m_LastPoint.y();
    if (dx == 0 && dy == 0)
        return;
    if (m_DragButton != Qt::LeftButton)
        if (CORVAInteractionElement* element = GetInteractionElement();
            element && !element->OnMouseDrag(p.x(), p.y(), flags))
            return;
    m_LastPoint = p;
    if (m_DragButton == Qt::LeftButton)
        RotateFree(dx, dy);
    else
        Pan(dx, dy);
    update();
}

void CORVAViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int flags = MouseKeyFlags(event->buttons(), event->modifiers());
    if (event->button() == m_DragButton) {
        m_DragButton = Qt::NoButton;
        m_bDrag = false;
    }
    if (CORVAInteractionElement* element = GetInteractionElement()) {
        if (event->button() == Qt::LeftButton)
            element->OnLButtonUp(p.x(), p.y(), flags);
        else if (event->button() == Qt::RightButton)
            element->OnRButtonUp(p.x(), p.y(), flags);
        else if (event->button() == Qt::MiddleButton)
            element->OnMButtonUp(p.x(), p.y(), flags);
    }
    update();
}

void CORVAViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        if (CORVAInteractionElement* element = GetInteractionElement())
            element->OnLButtonDblClk(MouseKeyFlags(event->buttons(), event->modifiers()), p.x(), p.y());
}

void CORVAViewWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    const QPoint p = event->position().toPoint();
    bool zoom = !ToolOwnsMouse();
    if (CORVAInteractionElement* element = GetInteractionElement()) {
        if (element->OnMouseWheel(MouseKeyFlags(event->buttons(), event->modifiers()), delta, p.x(), p.y()))
            return;
        zoom = zoom || element->allowWheelZoom;
        // The 3D modelling tool takes the wheel for its slider.
        auto* frame = qobject_cast<CMainFrame*>(window());
        if (frame && frame->GetModellingMode() == 2)
            if (CORVAInteractionElement* tool = GetInteractionElement(); tool && tool->OnMouseWheelModel(delta))
                return;
    }
    if (!zoom)
        return;
    const int notches = delta / 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (notches > 0)
            Zoom(30, 0);
        else
            Zoom(0, 30);
    }
    update();
}

void CORVAViewWidget::keyPressEvent(QKeyEvent* event)
{
    CORVAInteractionElement* element = GetInteractionElement();
    if (!element) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    const int flags = MouseKeyFlags(Qt::NoButton, event->modifiers());
    element->OnKeyDown(VirtualKey(event), event->isAutoRepeat() ? 2 : 1, flags);
}

void CORVAViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    CORVAInteractionElement* element = GetInteractionElement();
    if (!element) {
        QOpenGLWidget::keyReleaseEvent(event);
        return;
    }
    element->OnKeyUp(VirtualKey(event), 1, MouseKeyFlags(Qt::NoButton, event->modifiers()));
}

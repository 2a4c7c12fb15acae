#include "objects/document/CORVAView.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "objects/CORVAObject.h"
#include "objects/document/CORVAInteractionElement.h"

namespace {

// Palette of the views, packed RGB with red in bits 0-7.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
constexpr uint32_t kPalette[16] = {
    Rgb(255, 0, 0),       // 0 red
    Rgb(0, 0, 255),       // 1 blue
    Rgb(0, 255, 0),       // 2 green
    Rgb(255, 255, 0),     // 3 yellow
    Rgb(255, 128, 192),   // 4 pink
    Rgb(128, 192, 255),   // 5 light blue
    Rgb(255, 128, 0),     // 6 orange
    Rgb(0, 128, 0),       // 7 dark green
    Rgb(128, 0, 0),       // 8 dark red
    Rgb(128, 255, 128),   // 9 light green
    Rgb(0, 0, 128),       // 10 navy
    Rgb(128, 0, 128),     // 11 purple
    Rgb(0, 255, 255),     // 12 cyan
    Rgb(255, 0, 128),     // 13 rose
    Rgb(128, 128, 128),   // 14 grey
    Rgb(255, 255, 255),   // 15 white
};

std::atomic<CORVAView*> g_upperSideView{nullptr};
std::atomic<CORVAView*> g_lowerSideView{nullptr};

void SetIdentity(double m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// Column-major 4x4 product a * b.
void Multiply(const double a[16], const double b[16], double out[16])
{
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
        if (a[pivot][col] == 0.0)
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double d = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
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

}  // namespace

COpenGLTextDraw::~COpenGLTextDraw() = default;

void COpenGLTextDraw::DrawString(const std::string&, int) {}

CORVAView::CORVAView() : m_pTextDraw(std::make_unique<COpenGLTextDraw>())
{
    SetIdentity(m_Modelview);
    SetIdentity(m_Projection);
}

CORVAView::~CORVAView()
{
    CORVAView* self = this;
    g_upperSideView.compare_exchange_strong(self, nullptr);
    self = this;
    g_lowerSideView.compare_exchange_strong(self, nullptr);
}

uint32_t CORVAView::GetPaletteColor(int index)
{
    const int r = index % 16;
    if (r < 0)
        return kPalette[15];
    return kPalette[r];
}

void CORVAView::SetCamera(const double modelview[16], const double projection[16], const int viewport[4])
{
    std::memcpy(m_Modelview, modelview, sizeof m_Modelview);
    std::memcpy(m_Projection, projection, sizeof m_Projection);
    std::memcpy(m_Viewport, viewport, sizeof m_Viewport);
}

void CORVAView::CaptureCameraFromGL()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, m_Modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, m_Projection);
    glGetIntegerv(GL_VIEWPORT, m_Viewport);
}

bool CORVAView::UnProject(double winX, double winY, double winZ, double world[3]) const
{
    if (m_Viewport[2] == 0 || m_Viewport[3] == 0)
        return false;
    double pm[16], inv[16];
    Multiply(m_Projection, m_Modelview, pm);
    if (!Invert(pm, inv))
        return false;
    const double in[4] = {(winX - m_Viewport[0]) / m_Viewport[2] * 2.0 - 1.0,
                          (winY - m_Viewport[1]) / m_Viewport[3] * 2.0 - 1.0, winZ * 2.0 - 1.0, 1.0};
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = inv[r] * in[0] + inv[4 + r] * in[1] + inv[8 + r] * in[2] + inv[12 + r] * in[3];
    if (out[3] == 0.0)
        return false;
    world[0] = out[0] / out[3];
    world[1] = out[1] / out[3];
    world[2] = out[2] / out[3];
    return true;
}

float CORVAView::PixelsToWorldLength(int pixels) const
{
    double a[3], b[3];
    if (!UnProject(0.0, 0.0, 0.1, a) || !UnProject(static_cast<double>(pixels), 0.0, 0.1, b))
        return 0.0f;
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

bool CORVAView::ClientToWorld(double clientX, double clientY, double depth, float world[3]) const
{
    double w[3];
    // Client rows count from the top, window rows from the bottom.
    if (!UnProject(clientX, static_cast<double>(m_Viewport[3]) - clientY, depth, w))
        return false;
    world[0] = static_cast<float>(w[0]);
    world[1] = static_cast<float>(w[1]);
    world[2] = static_cast<float>(w[2]);
    return true;
}

void CORVAView::GetViewDirection(float direction[3]) const
{
    // The eye looks along -z of eye space; toward the eye is the eye-space
    // direction +z taken back to world space by the inverse model-view.
    double inv[16];
    double d[3] = {0.0, 0.0, 1.0};
    if (Invert(m_Modelview, inv)) {
        d[0] = inv[8];
        d[1] = inv[9];
        d[2] = inv[10];
    }
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (n > 0.0) {
        d[0] /= n;
        d[1] /= n;
        d[2] /= n;
    }
    direction[0] = static_cast<float>(d[0]);
    direction[1] = static_cast<float>(d[1]);
    direction[2] = static_cast<float>(d[2]);
}

bool CORVAView::MakeCurrent() { return true; }

void CORVAView::SetInteractionMode(int mode)
{
    m_nInteractionMode = mode;
    SetCursorMode(1);
}

void CORVAView::EndInteractionMode(bool redraw)
{
    if (m_nInteractionMode == 0)
        return;
    m_nInteractionMode = 0;
    SetCursorMode(0);
    if (m_pInteractionElement)
        m_pInteractionElement->OnEnd(redraw);
    if (redraw)
        Redraw();
}

void CORVAView::SetTextDraw(std::unique_ptr<COpenGLTextDraw> textDraw)
{
    m_pTextDraw = textDraw ? std::move(textDraw) : std::make_unique<COpenGLTextDraw>();
}

void CORVAView::ClearTemporaryObjects()
{
    m_MarkerTriangles.clear();
    m_MarkerPoints.clear();
    m_MarkerLines.clear();
    m_TemporaryObjects.clear();
}

void CORVAView::AddMarkerTriangle(const float a[3], const float b[3], const float c[3], int paletteIndex)
{
    m_MarkerTriangles.push_back({{a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]}, paletteIndex});
}

void CORVAView::AddMarkerPoint(const float position[3], float pointSize, int paletteIndex)
{
    m_MarkerPoints.push_back({{position[0], position[1], position[2]}, pointSize, paletteIndex});
}

void CORVAView::AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex)
{
    m_MarkerLines.push_back({{start[0], start[1], start[2], end[0], end[1], end[2]}, lineWidth, paletteIndex});
}

void CORVAView::AddMarkerLineAt(const CORVAPt& start, const CORVAPt& end, float lineWidth, int paletteIndex)
{
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    AddMarkerLine(a, b, lineWidth, paletteIndex);
}

void CORVAView::ClearMarkerPoints() { m_MarkerPoints.clear(); }

void CORVAView::ClearMarkerLines() { m_MarkerLines.clear(); }

CORVAView* CORVAView::GetUpperSideView() { return g_upperSideView.load(); }
CORVAView* CORVAView::GetLowerSideView() { return g_lowerSideView.load(); }

void CORVAView::SetSideViews(CORVAView* upper, CORVAView* lower)
{
    g_upperSideView.store(upper);
    g_lowerSideView.store(lower);
}

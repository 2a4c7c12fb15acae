/*
 * Keeps sliding windows of the latest simulation values and draws them with OpenGL as small line
 * charts. Adding, removing and setting values change two queues and the numbers of the first and
 * last point; with two series, B is changed before A, because the step for A also settles the
 * point numbers. Draw gets geometry and scale from ComputeFrame, strokes the curves from the right
 * edge leftwards and places the texts that Labels lists. An overlay projection object brackets the
 * drawing and puts the OpenGL state back.
 */
#include "cam/CCAMDataDiagram.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"

namespace {

std::string Number(float value) { return NumericLocale::Format("%.4f", static_cast<double>(value)); }

std::string Whole(int value) { return NumericLocale::Format("%d", value); }

// Drops the oldest value when the window is full and appends; the count
// before the append.
int Append(std::deque<float>& values, int capacity, float value)
{
    // At most one value is dropped per append, so a window set longer than the capacity keeps its
    // length. The empty check prevents a pop_front on an empty queue when the capacity is 0.
    if (static_cast<int>(values.size()) >= capacity && !values.empty())
        values.pop_front();
    const int before = static_cast<int>(values.size());
    values.push_back(value);
    return before;
}

}   // namespace

void CCAMDataDiagram::Init(const std::string& title, int seriesCount, int capacity, float minimum, float maximum,
                           uint8_t automaticMaximum)
{
    m_strTitle = title;
    m_nSeries = seriesCount;
    m_nCapacity = capacity;
    m_fMinimum = minimum;
    m_fMaximum = maximum;
    m_bAutoMaximum = automaticMaximum;
    Clear();
}

void CCAMDataDiagram::AddValue(float value, int point)
{
    m_nLastPoint = point;
    // Append returns the count without the new value, so a full window of 1000 at point 1500 gives
    // 1500 - 999 = 501 as its oldest point.
    m_nFirstPoint = point - Append(m_dqValuesA, m_nCapacity, value);
}

void CCAMDataDiagram::AddValues(float valueA, float valueB, int point)
{
    Append(m_dqValuesB, m_nCapacity, valueB);
    AddValue(valueA, point);
}

// Steps one point back: point is the new last point, value the one that re-enters at the old end.
// A window over points 501 to 1500 stepped back to 1499 keeps 999 values, so the first point
// becomes 1499 - 999 = 500 and value goes in front for it. A negative result is held at 0 and
// value is ignored.
void CCAMDataDiagram::RemoveValue(float value, int point)
{
    m_nLastPoint = point;
    if (!m_dqValuesA.empty())
        m_dqValuesA.pop_back();
    m_nFirstPoint = point - static_cast<int>(m_dqValuesA.size());
    if (m_nFirstPoint < 0)
        m_nFirstPoint = 0;
    else
        m_dqValuesA.push_front(value);
}

void CCAMDataDiagram::RemoveValues(float valueA, float valueB, int point)
{
    // Series A's count decides for both, as it stands before the step.
    if (!m_dqValuesB.empty())
        m_dqValuesB.pop_back();
    // The count series A will have once RemoveValue has popped it. The test below then equals the
    // one made there, so B gains a front value exactly when A does.
    const int left = static_cast<int>(m_dqValuesA.empty() ? 0 : m_dqValuesA.size() - 1);
    if (point - left >= 0)
        m_dqValuesB.push_front(valueB);
    RemoveValue(valueA, point);
}

void CCAMDataDiagram::SetValues(const std::vector<float>& values, int point)
{
    m_dqValuesA.assign(values.begin(), values.end());
    m_nLastPoint = point;
    m_nFirstPoint = point - static_cast<int>(values.size());
}

void CCAMDataDiagram::SetValues2(const std::vector<float>& valuesA, const std::vector<float>& valuesB, int point)
{
    m_dqValuesB.assign(valuesB.begin(), valuesB.end());
    SetValues(valuesA, point);
}

void CCAMDataDiagram::Clear()
{
    m_dqValuesA.clear();
    m_dqValuesB.clear();
    m_nFirstPoint = 0;
    m_nLastPoint = 0;
}

void CCAMDataDiagram::SetShown(int shown) { m_nShown = shown; }

bool CCAMDataDiagram::DarkText(const CORVAApp* app)
{
    return app && (app->m_Settings.m_nInverse == 1 || app->m_Settings.m_nModern == 1);
}

void CCAMDataDiagram::SetTextColour(const CORVAApp* app)
{
    if (DarkText(app))
        glColor3f(0.13f, 0.14f, 0.19f);
    else
        glColor3f(0.87f, 0.86f, 0.81f);
}

float CCAMDataDiagram::ValueY(const Frame& frame, float value) const
{
    const float range = frame.maximum - m_fMinimum;
    // Equal limits give no scale, so the value then sits on the bottom line; values outside the
    // limits are held at the edge.
    float t = range != 0.0f ? (value - m_fMinimum) / range : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return frame.bottom + (frame.top - frame.bottom) * t;
}

CCAMDataDiagram::Frame CCAMDataDiagram::ComputeFrame(float left, float width, int viewWidth, int viewHeight) const
{
    Frame f;
    f.pixelX = 100.0f / static_cast<float>(std::max(viewWidth, 1));
    f.pixelY = 100.0f / static_cast<float>(std::max(viewHeight, 1));
    f.left = left + 1.0f;
    f.right = left + width - 1.0f;
    f.bottom = 10.0f * f.pixelY + 1.0f;
    f.top = 19.0f;
    f.maximum = m_fMaximum;
    if (m_bAutoMaximum) {
        // This floor keeps the scale from collapsing while the values are zero: with a minimum of
        // 0 the labels still read 0.0000, 0.0001 and 0.0002.
        f.maximum = 0.0002f;
        for (float v : m_dqValuesA)
            f.maximum = std::max(f.maximum, v);
        if (m_nSeries > 1)
            for (float v : m_dqValuesB)
                f.maximum = std::max(f.maximum, v);
    }
    const size_t longest = std::max(Number(m_fMinimum).size(), Number(f.maximum).size());
    f.plotLeft = f.left + f.pixelX * static_cast<float>(CharacterPixels * longest) + f.pixelX * 2.0f;
    f.middleX = (f.plotLeft + f.right) / 2.0f;
    f.middleY = (f.bottom + f.top) / 2.0f;
    return f;
}

std::vector<CCAMDataDiagram::Label> CCAMDataDiagram::Labels(const Frame& f) const
{
    std::vector<Label> labels;
    labels.push_back({m_strTitle, f.left, f.top + 8.0f * f.pixelY, 1, 1});
    labels.push_back({Number(m_fMinimum), f.plotLeft, f.bottom, -1, 0});
    labels.push_back({Number((m_fMinimum + f.maximum) / 2.0f), f.plotLeft, f.middleY - 4.0f * f.pixelY, -1, 0});
    labels.push_back({Number(f.maximum), f.plotLeft, f.top - 8.0f * f.pixelY, -1, 0});
    const int count = static_cast<int>(m_dqValuesA.size());
    if (count >= m_nCapacity)
        labels.push_back({Whole(m_nFirstPoint), f.plotLeft, 1.0f, 1, 0});
    // The middle line lies half a capacity behind the newest value: with a capacity of 1000 and
    // last point 1500 it stands for point 1000.
    if (count > m_nCapacity / 2)
        labels.push_back({Whole(m_nLastPoint - m_nCapacity / 2), f.middleX, 1.0f, 0, 0});
    labels.push_back({Whole(m_nLastPoint), f.right, 1.0f, -1, 0});
    return labels;
}

void CCAMDataDiagram::Draw(float left, float width)
{
    int viewWidth = 1, viewHeight = 1;
    if (m_pView)
        m_pView->GetClientSize(viewWidth, viewHeight);
    const Frame f = ComputeFrame(left, width, viewWidth, viewHeight);
    if (m_bAutoMaximum)
        m_fMaximum = f.maximum;

    const CCAMOverlayProjection projection(100.0, 100.0, 1.0);

    // Spacing follows the capacity, not the count, so a partly filled window covers just the right
    // part of the plot and the newest value stays on the right edge.
    const float step = m_nCapacity > 0 ? (f.right - f.plotLeft) / static_cast<float>(m_nCapacity) : 0.0f;
    const auto strip = [&](const std::deque<float>& values) {
        glBegin(GL_LINE_STRIP);
        float x = f.right;
        for (auto it = values.rbegin(); it != values.rend(); ++it, x -= step)
            glVertex2f(x, ValueY(f, *it));
        glEnd();
    };
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 0.2f);
    strip(m_dqValuesA);
    if (m_nSeries > 1) {
        glColor3f(0.0f, 0.2f, 1.0f);
        strip(m_dqValuesB);
    }
    glLineWidth(1.0f);

    // Has to precede the raster positions below, because glRasterPos latches the current colour
    // for bitmaps.
    SetTextColour(m_pApp);
    if (m_pView) {
        for (const Label& label : Labels(f)) {
            const float chars = static_cast<float>(label.text.size() * CharacterPixels);
            float x = label.x;
            if (label.align < 0)
                x -= chars * f.pixelX;
            else if (label.align == 0)
                x -= chars * f.pixelX / 2.0f;
            glRasterPos2f(x, label.y);
            m_pView->GetTextDraw()->DrawString(label.text, label.font);
        }
    }

    glBegin(GL_LINE_STRIP);
    glVertex2f(f.right, f.top);
    glVertex2f(f.right, f.bottom);
    glVertex2f(f.plotLeft, f.bottom);
    glVertex2f(f.plotLeft, f.top);
    glEnd();
    glBegin(GL_LINES);
    glVertex2f(f.middleX, f.top);
    glVertex2f(f.middleX, f.bottom);
    glVertex2f(f.plotLeft, f.middleY);
    glVertex2f(f.right, f.middleY);
    glEnd();
}

CCAMOverlayProjection::CCAMOverlayProjection(double width, double height, double depth)
{
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Undoes the constructor in reverse. The model view matrix is popped first, so the code in between
// has to leave GL_MODELVIEW current and its own pushes balanced.
CCAMOverlayProjection::~CCAMOverlayProjection()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// The layout is a sum of bits: 5 = 1 + 4 puts diagrams 0 and 2 side by side at half width each.
// Values outside 1 to 7, 0 included, give an empty list.
std::vector<CCAMDiagramPlace> CCAMDiagramLayout(int layout)
{
    switch (layout) {
    case 1:
        return {{0, 0.0f, 100.0f}};
    case 2:
        return {{1, 0.0f, 100.0f}};
    case 3:
        return {{0, 0.0f, 50.0f}, {1, 50.0f, 50.0f}};
    case 4:
        return {{2, 0.0f, 100.0f}};
    case 5:
        return {{0, 0.0f, 50.0f}, {2, 50.0f, 50.0f}};
    case 6:
        return {{1, 0.0f, 50.0f}, {2, 50.0f, 50.0f}};
    case 7:
        return {{0, 0.0f, 33.0f}, {1, 33.0f, 34.0f}, {2, 67.0f, 33.0f}};
    default:
        return {};
    }
}

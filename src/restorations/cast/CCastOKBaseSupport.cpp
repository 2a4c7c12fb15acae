// Shared steps of the upper base and occlusal rest tools.

#include "restorations/cast/CCastOKBaseSupport.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"

namespace okbase {

namespace {

constexpr uint32_t kCurveColour = 0x00FFFF;
constexpr int kPolylineMode = 5;
constexpr float kCurvePointSize = 3.0f;

}   // namespace

// Text that does not parse, and infinity or NaN, leave the current value in force, so a half-typed
// field does not disturb the tool.
float ReadNumber(const std::string& text, float current)
{
    float value = 0.0f;
    if (!NumericLocale::ParseFloat(text, value) || !std::isfinite(value))
        return current;
    return value;
}

// Three decimals, so 0.6 shows as 0.600 and a value read back from its field is rounded to a
// thousandth.
std::string FormatNumber(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

CObjPtCloud* FindCurve(CORVADoc* doc, const char* name)
{
    // An object of that name that is not a point cloud also gives null.
    return doc ? dynamic_cast<CObjPtCloud*>(doc->GetObjects().FindByName(name)) : nullptr;
}

CObjPtCloud* AddNamedCurve(CORVADoc* doc, const CObjPtCloud& curve, const char* name, bool closed)
{
    if (!doc)
        return nullptr;
    // The document receives a copy of its own, so the caller's cloud may be a local variable.
    auto* copy = new CObjPtCloud;
    copy->m_vPoints = curve.m_vPoints;
    copy->ComputeBoundingBox();
    doc->AddObject(nullptr, copy, 0);
    copy->SetName(name);
    copy->SetStatus("Defined");
    copy->SetColor(kCurveColour);
    copy->SetDisplayMode(kPolylineMode);
    copy->SetPointSize(kCurvePointSize);
    copy->m_cDrawFlags |= CObjPtCloud::drawSpheres;
    if (closed)
        copy->m_cDrawFlags |= CObjPtCloud::drawClosed;
    return copy;
}

// Copies the bit patterns, not the numbers: 1.0f becomes 1065353216. FloatsFromBits thus restores
// each value exactly.
std::vector<int32_t> BitsFromFloats(const std::vector<float>& values)
{
    std::vector<int32_t> bits(values.size());
    if (!values.empty())
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

std::vector<float> FloatsFromBits(const std::vector<int32_t>& bits)
{
    std::vector<float> values(bits.size());
    if (!bits.empty())
        std::memcpy(values.data(), bits.data(), bits.size() * sizeof(float));
    return values;
}

float BandWeight(float d, float halfWidth)
{
    // Exactly -1 means no weight and must be tested before the other negative distances, which
    // count as fully inside the band.
    if (d == -1.0f)
        return 0.0f;
    if (d < 0.0f)
        return 1.0f;
    if (d < halfWidth) {
        // A smooth falloff from 1 on the line to 0 at the edge. With a half width of 5, a distance
        // of 1 gives t = 0.8 and a weight of 0.896; 2.5 gives 0.5. A half width of zero never
        // reaches the division.
        const float t = (halfWidth - d) / halfWidth;
        return 3.0f * t * t - 2.0f * t * t * t;
    }
    return 0.0f;
}

void OutlineEditing::Draw()
{
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    m_Editor.DrawControlPoints();
    glDisable(GL_COLOR_MATERIAL);
}

bool OutlineEditing::MouseMove(int x, int y, int flags)
{
    if (m_bDragging) {
        m_Editor.DragControlPoint(x, y, flags);
        return true;
    }
    // Points are picked only while no button is held, so the selection does not change during
    // another mouse action.
    if ((flags & (MouseKeyLeft | MouseKeyRight)) == 0)
        m_Editor.PickPoint(x, y, 1);
    return false;
}

void OutlineEditing::LButtonDown()
{
    if (m_Editor.AddSelectedControlPoint() < 0)
        return;
    m_Editor.BeginDrag();
    m_bDragging = true;
}

bool OutlineEditing::LButtonUp()
{
    if (!m_bDragging)
        return false;
    m_bDragging = false;
    // A drag that ends with an error reports false, and the caller does not cut again.
    if (m_Editor.EndDrag() != 0)
        return false;
    m_Editor.RebuildControlPoints();
    return true;
}

bool OutlineEditing::DeleteKey(int virtualKey)
{
    constexpr int kDelete = 46;
    return virtualKey == kDelete && m_Editor.DeleteSelectedControlPoint();
}

}   // namespace okbase

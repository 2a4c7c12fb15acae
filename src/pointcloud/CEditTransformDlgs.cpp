/*
 * Lets the user set a rotation, scaling or translation while markers show where the points would
 * go. The text map is the working state: spins and edits write text, and the preview and OnOK
 * parse it again. UpdatePreview drives the hooks in a fixed order, BeginPreview once, then
 * BeginObject for each object and NewPosition for each marked point, so NewPosition can rely on
 * what the first two stored. DoModal fills the texts, runs the dialog, clears the markers and lets
 * OnOK move the numbers into the result members.
 */
#include "pointcloud/CEditTransformDlgs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "pointcloud/CEditRotate.h"

using Point3 = std::array<float, 3>;

namespace {

// Preview markers: point size and palette colour.
constexpr float kMarkerSize = 1.0f;
constexpr int kMarkerColour = 4;
// Objects from twice this many points show every (n / this)-th point.
constexpr int kPreviewPoints = 5000;

// The buffer holds the longest "%f" of a finite float: a sign, 39 digits, the point and 6 decimals
// make 47 characters.
std::string Format(const char* format, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

// The points of a cloud, mesh, indexed cloud or triangle cloud, in order.
std::vector<Point3> PointsOf(const CORVAObject& object)
{
    std::vector<Point3> points;
    // The first cast that fits decides; an object of another class gives an empty list, which
    // callers treat as having no points.
    if (const auto* cloud = dynamic_cast<const CObjPtCloud*>(&object)) {
        for (const CORVAPt& p : cloud->m_vPoints)
            points.push_back({p.x, p.y, p.z});
    } else if (const auto* mesh = dynamic_cast<const CObjTriMesh*>(&object)) {
        for (const CORVAPt& p : mesh->m_vPoints)
            points.push_back({p.x, p.y, p.z});
    } else if (const auto* indexed = dynamic_cast<const CObjPointCloud*>(&object)) {
        for (int i = 0; i < indexed->GetNumPoints(); ++i) {
            Point3 p;
            indexed->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
            points.push_back(p);
        }
    } else if (const auto* triangles = dynamic_cast<const CObjTriangCloud*>(&object)) {
        for (int i = 0; i < triangles->GetNumPoints(); ++i) {
            const CSTLDuplexPoint* p = triangles->GetPoint(i);
            points.push_back({p->x, p->y, p->z});
        }
    }
    return points;
}

CORVAView* ActiveView(CORVADoc* doc)
{
    if (doc)
        if (CORVAViewSet* views = doc->GetViewSet())
            return views->GetActiveView();
    return nullptr;
}

// The innermost dialog inside DoModal, or null.
CEditPreviewDlg* g_running = nullptr;

}   // namespace

// ---- the shared frame -----------------------------------------------------------------

CEditPreviewDlg::CEditPreviewDlg(int templateId, std::string caption)
    : m_nTemplate(templateId), m_strCaption(std::move(caption))
{
    // The view is picked once, here, and kept: the document's active view first, the record's own
    // view only when there is none. Activating another view later does not move the markers. The
    // destructor still uses the pointer, so the view has to outlive the dialog.
    const CORVAAfxObject* record = GetAfxObject();
    m_pDoc = record ? record->m_pDoc : nullptr;
    m_pView = ActiveView(m_pDoc);
    if (!m_pView && record)
        m_pView = record->m_pView;
}

CEditPreviewDlg::~CEditPreviewDlg()
{
    // Also removes markers drawn through the handlers without a DoModal run; unlike OnDestroy it
    // does not redraw.
    if (m_pView) {
        m_pView->ClearMarkerPoints();
        m_pView->ClearMarkerTriangles();
    }
}

// With the map empty, the next notification of each spin is compared with position 0.
void CEditPreviewDlg::OnInitDialog() { m_lastSpin.clear(); }

std::string CEditPreviewDlg::GetText(int id) const
{
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

std::optional<float> CEditPreviewDlg::ReadField(int id) const
{
    const std::string text = GetText(id);
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    // from_chars accepts neither leading blanks nor a plus sign, which "%f" does, so both are
    // skipped by hand.
    if (start < text.size() && text[start] == '+')
        ++start;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // "12.5 mm" gives 12.5, while an empty text, "mm" or a number too large for a float gives
    // nothing.
    if (error != std::errc() || end == text.data() + start)
        return std::nullopt;
    return value;
}

void CEditPreviewDlg::OnSpin(int spinId, int position)
{
    // A spin seen for the first time starts at 0, so position 5 is one step up and a following 3
    // one step down: the size of a jump does not matter. An unchanged position steps nothing but
    // still refreshes the preview.
    int& last = m_lastSpin[spinId];
    const int direction = position > last ? 1 : (position < last ? -1 : 0);
    last = position;
    if (direction != 0)
        StepValue(spinId, direction);
    UpdatePreview();
}

void CEditPreviewDlg::OnKillFocus(int editId, const std::string& text)
{
    SetText(editId, text);
    UpdatePreview();
}

void CEditPreviewDlg::OnPreview(bool on)
{
    // The flag has to be set before UpdatePreview, which returns at once while it is 0.
    m_nPreview = on ? 1 : 0;
    if (on) {
        UpdatePreview();
        return;
    }
    if (m_pView) {
        m_pView->ClearMarkerPoints();
        m_pView->ClearMarkerTriangles();
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

void CEditPreviewDlg::OnDestroy()
{
    if (m_pView) {
        m_pView->ClearMarkerPoints();
        m_pView->ClearMarkerTriangles();
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

void CEditPreviewDlg::UpdatePreview()
{
    if (!m_nPreview || !m_pView)
        return;
    // Old markers go before the fields are read, so an unreadable field leaves the view empty
    // instead of showing outdated positions. The redraw at the end runs in both cases.
    m_pView->ClearMarkerPoints();
    m_pView->ClearMarkerTriangles();
    if (m_pObjects && BeginPreview()) {
        for (const CORVAObject* object : *m_pObjects) {
            if (!object || !Previews(object->GetKind()))
                continue;
            const std::vector<Point3> points = PointsOf(*object);
            // Gets the full point list, before thinning, so a centroid taken here does not depend
            // on which points are marked.
            BeginObject(points);
            const int n = static_cast<int>(points.size());
            // Whole steps of n / 5000 points (a float index would drift on large clouds).
            const int step = std::max(1, n / kPreviewPoints);
            // 9999 points give step 1 and 9999 markers, 10000 give step 2 and 5000 markers; an
            // object never adds 10000 or more.
            for (int i = 0; i < n; i += step) {
                const Point3 q = NewPosition(points[static_cast<size_t>(i)]);
                m_pView->AddMarkerPoint(q.data(), kMarkerSize, kMarkerColour);
            }
        }
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

bool CEditPreviewDlg::DoModal()
{
    OnInitDialog();
    orvena::platform::DialogModel model(m_nTemplate, m_strCaption);
    for (int id : EditIds()) {
        // A text that holds no number opens as 0.
        orvena::platform::DialogField& field = model.AddFloat(id, EditLabel(id), ReadField(id).value_or(0.0f));
        // Goes through the virtual OnKillFocus, so Scale and Translate also renew their stepping
        // value. The id is captured by copy because the loop variable is gone when the callback
        // fires.
        field.onChange = [this, id](const orvena::platform::DialogField& f) {
            OnKillFocus(id, Format("%f", static_cast<float>(f.number)));
        };
    }
    model.AddBool(KeepOldDataCheck, "Keep old data", m_nKeepOldData != 0);
    model.AddBool(PreviewCheck, "Preview", m_nPreview != 0).onChange = [this](const orvena::platform::DialogField& f) {
        OnPreview(f.flag);
    };
    // Saved and put back, so a dialog opened while another runs hands Running() back to the outer
    // one.
    CEditPreviewDlg* const outer = g_running;
    g_running = this;
    const bool accepted = orvena::platform::Ui().RunDialog(model);
    g_running = outer;
    if (accepted) {
        // The final numbers are stored as text because OnOK parses texts. SetText is enough here:
        // the markers are about to be cleared and no further step follows. "%f" rounds to six
        // decimals, so 1.23456789 arrives as 1.234568.
        for (int id : EditIds())
            SetText(id, Format("%f", static_cast<float>(model.GetFloat(id))));
        m_nKeepOldData = model.GetBool(KeepOldDataCheck) ? 1 : 0;
        m_nPreview = model.GetBool(PreviewCheck) ? 1 : 0;
    }
    // Runs after OK and Cancel alike, and before OnOK. If OnOK then refuses, the result is false
    // although the two check states have already been taken over.
    OnDestroy();
    return accepted && OnOK();
}

CEditPreviewDlg* CEditPreviewDlg::Running() { return g_running; }

// ---- Rotate ---------------------------------------------------------------------------

CEditRotateDlg::CEditRotateDlg() : CEditPreviewDlg(IDD, "Rotate")
{
    // The fields show the members until the dialog sets them.
    SetText(AngleEdit, Format("%g", m_fAngle));
    for (int k = 0; k < 3; ++k) {
        SetText(Point1Edit[k], Format("%g", m_fPoint1[k]));
        SetText(Point2Edit[k], Format("%g", m_fPoint2[k]));
    }
}

void CEditRotateDlg::OnInitDialog()
{
    CEditPreviewDlg::OnInitDialog();
    SetText(AngleEdit, "0.0");
    m_nPreview = 1;
    // Summed in double, since a float sum over many points would lose the small digits.
    double sum[3] = {0.0, 0.0, 0.0};
    long long count = 0;
    if (m_pObjects)
        for (const CORVAObject* object : *m_pObjects) {
            if (!object || !Previews(object->GetKind()))
                continue;
            // Each point weighs the same, whichever object it belongs to: 100 points at x = 0 and
            // 300 at x = 8 put the centre at 6.
            for (const Point3& p : PointsOf(*object)) {
                for (int k = 0; k < 3; ++k)
                    sum[k] += p[k];
                ++count;
            }
        }
    if (count == 0)
        return;
    for (int k = 0; k < 3; ++k) {
        const float c = static_cast<float>(sum[k] / static_cast<double>(count));
        SetText(Point1Edit[k], Format("%f", c));
        // The offset in x gives the axis a direction from the start; with equal points
        // BeginPreview would fail.
        SetText(Point2Edit[k], Format("%f", k == 0 ? c + 1.0f : c));
    }
}

bool CEditRotateDlg::StepValue(int spinId, int direction)
{
    // 0 stands for "no such spin"; none of the edit ids is 0.
    int edit = spinId == AngleSpin ? AngleEdit : 0;
    for (int k = 0; k < 3; ++k) {
        if (spinId == Point1Spin[k])
            edit = Point1Edit[k];
        if (spinId == Point2Spin[k])
            edit = Point2Edit[k];
    }
    if (edit == 0)
        return false;
    const std::optional<float> value = ReadField(edit);
    if (!value)
        return false;
    // Steps from the text in the field, so a typed value counts without being stored elsewhere
    // first.
    float stepped = *value + static_cast<float>(direction);
    // 359.5 stepped up becomes 360.5 and wraps to 0.5; 0 stepped down becomes -1 and wraps to 359.
    if (edit == AngleEdit) {
        if (stepped < 0.0f)
            stepped += 360.0f;
        else if (stepped >= 360.0f)
            stepped -= 360.0f;
    }
    // One decimal is kept, so 12.34 stepped up is written as "13.3" and the next step starts from
    // that.
    SetText(edit, Format("%.1f", stepped));
    return true;
}

bool CEditRotateDlg::Previews(int kind) const
{
    return kind == kindPtCloud || kind == kindTriMesh || kind == kindPointCloud;
}

bool CEditRotateDlg::BeginPreview()
{
    float P1[3], P2[3];
    for (int k = 0; k < 3; ++k) {
        const std::optional<float> a = ReadField(Point1Edit[k]), b = ReadField(Point2Edit[k]);
        if (!a || !b)
            return false;
        P1[k] = *a;
        P2[k] = *b;
    }
    const std::optional<float> angle = ReadField(AngleEdit);
    // A non-zero return means that no rotation could be formed, and nothing is previewed;
    // otherwise m_R now holds the matrix for NewPosition.
    if (!angle || CEditRotate::RotationMatrix(P1, P2, *angle, m_R) != 0)
        return false;
    std::copy(P2, P2 + 3, m_P2);
    return true;
}

Point3 CEditRotateDlg::NewPosition(const Point3& p) const
{
    // The matrix turns about the origin, so the point is taken relative to axis point 2, turned
    // and moved back. With that point at (1, 0, 0) and half a turn about z, (2, 0, 0) has the
    // offset (1, 0, 0), which becomes (-1, 0, 0), and lands at (0, 0, 0).
    const float d[3] = {p[0] - m_P2[0], p[1] - m_P2[1], p[2] - m_P2[2]};
    Point3 q;
    for (int r = 0; r < 3; ++r)
        q[r] = m_P2[r] + (m_R[r][0] * d[0] + m_R[r][1] * d[1] + m_R[r][2] * d[2]);
    return q;
}

std::vector<int> CEditRotateDlg::EditIds() const
{
    return {AngleEdit, Point1Edit[0], Point1Edit[1], Point1Edit[2], Point2Edit[0], Point2Edit[1], Point2Edit[2]};
}

std::vector<CEditPreviewDlg::SpinSpec> CEditRotateDlg::Spins() const
{
    // The ranges bound the spin's position, not the value in the edit, as OnSpin uses only the
    // direction.
    std::vector<SpinSpec> spins = {{AngleSpin, AngleEdit, -10000, 10000}};
    for (int k = 0; k < 3; ++k)
        spins.push_back({Point1Spin[k], Point1Edit[k], -10000, 10000});
    for (int k = 0; k < 3; ++k)
        spins.push_back({Point2Spin[k], Point2Edit[k], -10000, 10000});
    return spins;
}

std::string CEditRotateDlg::EditLabel(int editId) const
{
    static const char* axes[3] = {"X:", "Y:", "Z:"};
    for (int k = 0; k < 3; ++k) {
        if (editId == Point1Edit[k])
            return std::string("Axis Point 1 ") + axes[k];
        if (editId == Point2Edit[k])
            return std::string("Axis Point2 ") + axes[k];
    }
    return "Rotation Angle (degrees):";
}

bool CEditRotateDlg::OnOK()
{
    const std::optional<float> angle = ReadField(AngleEdit);
    if (!angle)
        return false;
    // The points are parsed into locals and the members written last, so one unreadable field
    // leaves all seven old values in place.
    float P1[3], P2[3];
    for (int k = 0; k < 3; ++k) {
        const std::optional<float> a = ReadField(Point1Edit[k]), b = ReadField(Point2Edit[k]);
        if (!a || !b)
            return false;
        P1[k] = *a;
        P2[k] = *b;
    }
    m_fAngle = *angle;
    std::copy(P1, P1 + 3, m_fPoint1);
    std::copy(P2, P2 + 3, m_fPoint2);
    return true;
}

// ---- Scale and Translate --------------------------------------------------------------

CEditAxesDlg::CEditAxesDlg(int templateId, std::string caption, const int edits[3], const int spins[3], float start)
    : CEditPreviewDlg(templateId, std::move(caption))
{
    // The ids are copied because the virtual methods look them up later. Result, stepping value
    // and text start out equal.
    for (int k = 0; k < 3; ++k) {
        m_edits[k] = edits[k];
        m_spins[k] = spins[k];
        m_fValue[k] = start;
        m_fStepping[k] = start;
        SetText(edits[k], Format("%f", start));
    }
}

void CEditAxesDlg::OnKillFocus(int editId, const std::string& text)
{
    SetText(editId, text);
    for (int k = 0; k < 3; ++k)
        if (editId == m_edits[k])
            if (const std::optional<float> value = ReadField(editId))
                m_fStepping[k] = *value;
    UpdatePreview();
}

bool CEditAxesDlg::StepValue(int spinId, int direction)
{
    for (int k = 0; k < 3; ++k)
        if (spinId == m_spins[k]) {
            // The unrounded value is accumulated and only its text is rounded, so small steps are
            // not lost: from 0, steps of 0.0004 show "0.000", then "0.001".
            m_fStepping[k] += static_cast<float>(direction) * m_fStepSize[k];
            SetText(m_edits[k], Format("%.3f", m_fStepping[k]));
            return true;
        }
    return false;
}

bool CEditAxesDlg::Previews(int kind) const { return kind == kindPointCloud || kind == kindTriangCloud; }

bool CEditAxesDlg::BeginPreview()
{
    for (int k = 0; k < 3; ++k) {
        const std::optional<float> value = ReadField(m_edits[k]);
        if (!value)
            return false;
        // Kept apart from m_fValue, so previewing never changes the values the opener reads.
        m_fParam[k] = *value;
    }
    return true;
}

std::vector<int> CEditAxesDlg::EditIds() const { return {m_edits[0], m_edits[1], m_edits[2]}; }

std::vector<CEditPreviewDlg::SpinSpec> CEditAxesDlg::Spins() const
{
    std::vector<SpinSpec> spins;
    for (int k = 0; k < 3; ++k)
        spins.push_back({m_spins[k], m_edits[k], -32767, 32767});
    return spins;
}

std::string CEditAxesDlg::EditLabel(int editId) const
{
    static const char* axes[3] = {"X:", "Y:", "Z:"};
    for (int k = 0; k < 3; ++k)
        if (editId == m_edits[k])
            return axes[k];
    return {};
}

bool CEditAxesDlg::OnOK()
{
    float values[3];
    for (int k = 0; k < 3; ++k) {
        const std::optional<float> value = ReadField(m_edits[k]);
        if (!value)
            return false;
        values[k] = *value;
    }
    // Written only once all three fields have parsed.
    std::copy(values, values + 3, m_fValue);
    return true;
}

CEditShrinkStretchDlg::CEditShrinkStretchDlg() : CEditAxesDlg(IDD, "Scale", FactorEdit, FactorSpin, 1.0f)
{
    m_fStepSize[0] = m_fStepSize[1] = m_fStepSize[2] = 0.1f;
}

void CEditShrinkStretchDlg::OnInitDialog()
{
    CEditPreviewDlg::OnInitDialog();
    // Repeats the constructor's texts so that factors preset in m_fValue after construction show
    // up.
    for (int k = 0; k < 3; ++k)
        SetText(FactorEdit[k], Format("%f", m_fValue[k]));
}

void CEditShrinkStretchDlg::BeginObject(const std::vector<Point3>& points)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (const Point3& p : points)
        for (int k = 0; k < 3; ++k)
            sum[k] += p[k];
    // Each object gets its own centre and so is scaled in place. An empty list gives 0 instead of
    // a division by zero.
    for (int k = 0; k < 3; ++k)
        m_centroid[k] = points.empty() ? 0.0f : static_cast<float>(sum[k] / static_cast<double>(points.size()));
}

Point3 CEditShrinkStretchDlg::NewPosition(const Point3& p) const
{
    Point3 q;
    // With the centre at 10 and factor 0.5, a point at 14 moves to 12. Factor 1 keeps the point, 0
    // puts it on the centre, and a negative factor mirrors it.
    for (int k = 0; k < 3; ++k)
        q[k] = m_centroid[k] + (p[k] - m_centroid[k]) * m_fParam[k];
    return q;
}

CEditTranslateDlg::CEditTranslateDlg() : CEditAxesDlg(IDD, "Translate", VectorEdit, VectorSpin, 0.0f) {}

void CEditTranslateDlg::OnInitDialog()
{
    CEditPreviewDlg::OnInitDialog();
    for (int k = 0; k < 3; ++k)
        SetText(VectorEdit[k], Format("%f", m_fValue[k]));
    int n = 0;
    double minima[3] = {0.0, 0.0, 0.0}, maxima[3] = {0.0, 0.0, 0.0};
    if (m_pObjects)
        for (const CORVAObject* object : *m_pObjects) {
            if (!object)
                continue;
            float box[6];
            // The box is read as minimum and maximum in turn for x, y and z, hence the indices 2k
            // and 2k + 1. Objects of every kind count here, also those the preview skips.
            object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            for (int k = 0; k < 3; ++k) {
                minima[k] += box[2 * k];
                maxima[k] += box[2 * k + 1];
            }
            ++n;
        }
    // One object 100 wide gives 2 * 100 / 200 = 1; two such objects give 1.5 * 200 / 200 = 1.5.
    // The branch for n = 0 also avoids dividing by zero.
    for (int k = 0; k < 3; ++k)
        m_fStepSize[k] = n == 0 ? 1.0f : static_cast<float>((1.0 + 1.0 / n) * std::fabs(maxima[k] - minima[k]) / 200.0);
}

Point3 CEditTranslateDlg::NewPosition(const Point3& p) const
{
    // The shift is the same for all objects, so BeginObject is left at its empty default.
    return {p[0] + m_fParam[0], p[1] + m_fParam[1], p[2] + m_fParam[2]};
}

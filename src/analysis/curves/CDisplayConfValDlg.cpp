/*
 * Shows one float per point of the listed clouds and meshes as colour, with a legend, a marker and
 * a read-out for a picked point. One running numbering ties the data together: OnInitDialog gives
 * the listed clouds and meshes offsets, and values, colours and picks are addressed as offset plus
 * point index. It then derives range and colours, hides the objects and sets m_bActive, which
 * Draw, GetExtent, picking and the controls test first. PostNcDestroy clears that flag and gives
 * the visibilities back. ValueColour and Legend describe the same scale and have to change
 * together.
 */
#include "analysis/curves/CDisplayConfValDlg.h"

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectBoxes.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using orvena::analysis::Rgb;

namespace {

// From this many points the colours are computed on several threads.
constexpr size_t kParallelPoints = 32768;

const CObjPtCloud* AsCloud(const CORVAObject* o)
{
    // The condition covers the whole test, so a null pointer or another kind gives nullptr without
    // a cast.
    return o && o->GetKind() == kindPtCloud ? dynamic_cast<const CObjPtCloud*>(o) : nullptr;
}

const CObjTriMesh* AsMesh(const CORVAObject* o)
{
    return o && o->GetKind() == kindTriMesh ? dynamic_cast<const CObjTriMesh*>(o) : nullptr;
}

// Points of a listed object that carry values (0 for other kinds).
int64_t ValueCount(const CORVAObject* o)
{
    if (const CObjPtCloud* c = AsCloud(o))
        return static_cast<int64_t>(c->m_vPoints.size());
    if (const CObjTriMesh* m = AsMesh(o))
        return static_cast<int64_t>(m->m_vPoints.size());
    return 0;
}

}   // namespace

CDisplayConfValDlg::CDisplayConfValDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CDisplayConfValDlg::~CDisplayConfValDlg() = default;

void CDisplayConfValDlg::SetValues(const std::vector<float>& values) { m_vValues = values; }

// ---- the colour scale ----------------------------------------------------------------------

CDisplayConfValDlg::Range CDisplayConfValDlg::ComputeRange(const std::vector<float>& values)
{
    Range r;
    bool any = false;
    for (const float v : values) {
        // NaNs must be skipped before the first value is taken: std::min and std::max compare with
        // <, so a NaN stored as the minimum would stay there.
        if (std::isnan(v))
            continue;
        if (!any) {
            r.minimum = r.maximum = v;
            any = true;
        } else {
            r.minimum = std::min(r.minimum, v);
            r.maximum = std::max(r.maximum, v);
        }
    }
    // A range that touches zero is not mixed: 0 and 5 give 0 and use the one-sign scale, while -2
    // and 3 give -6 and use the two-sign scale. The negated test makes a NaN product, such as
    // minus infinity times 0, count as mixed.
    r.mixed = !(r.minimum * r.maximum >= 0.0f);
    return r;
}

bool CDisplayConfValDlg::ValueColour(float v, const Range& range, bool zeroAsWhite, Rgb& c)
{
    // Tested before the range, so a zero turns white even where it lies above the maximum; -0.0
    // compares equal and turns white too.
    if (zeroAsWhite && v == 0.0f) {
        c = {1.0f, 1.0f, 1.0f};
        return true;
    }
    const float lo = range.minimum;
    const float hi = range.maximum;
    // c stays untouched on failure, and the backward search in ComputeColours relies on that. With
    // a range that ComputeRange took from the same values, a NaN is the one value that ends here.
    if (std::isnan(v) || v > hi)
        return false;
    // Both sides of zero are cut in half, which keeps green at 0 however lopsided the range is.
    // With -2 to 4 the cuts are -1 and 2: -1.5 gives green 2 - 2 * 0.75 = 0.5 with full blue, and
    // 3 gives green 1 - (3 - 2) / 2 = 0.5 with full red.
    if (range.mixed) {
        const float halfLo = lo / 2.0f;
        const float halfHi = hi / 2.0f;
        if (v < halfLo) {
            c = lo != 0.0f ? Rgb{0.0f, 2.0f - 2.0f * v / lo, 1.0f} : Rgb{0.0f, 1.0f, 1.0f};
        } else if (v < 0.0f) {
            // halfLo can be 0 although lo is not, because halving the smallest denormal rounds to
            // 0, so the divisor itself is tested.
            c = halfLo != 0.0f ? Rgb{0.0f, 1.0f, v / halfLo} : Rgb{0.0f, 1.0f, 1.0f};
        } else if (v < halfHi) {
            c = Rgb{v / halfHi, 1.0f, 0.0f};
        } else {
            c = halfHi != 0.0f ? Rgb{1.0f, 1.0f - (v - halfHi) / halfHi, 0.0f} : Rgb{1.0f, 1.0f, 0.0f};
        }
        return true;
    }
    // With 2 to 6, mid is 4 and half is 2: 3 gives (1, 0.5, 0) and 5 gives (0.5, 1, 0), and the
    // two halves meet at yellow. Equal values make half 0, so yellow is set without dividing.
    const float mid = (hi + lo) / 2.0f;
    const float half = (hi - lo) / 2.0f;
    if (half == 0.0f)
        c = {1.0f, 1.0f, 0.0f};
    else if (v < mid)
        c = {1.0f, (v - lo) / half, 0.0f};
    else
        c = {(hi - v) / half, 1.0f, 0.0f};
    return true;
}

void CDisplayConfValDlg::ComputeColours(const std::vector<float>& values, const Range& range, bool zeroAsWhite,
                                        size_t count, std::vector<float>& rgb)
{
    // Sized before the parallel region, so the buffer does not move while the threads write their
    // separate triples.
    rgb.resize(3 * count);
    const size_t valued = std::min(count, values.size());
    // The colour point k takes: its own, else the one before it.
    const auto colourAt = [&](size_t k, Rgb& c) {
        // Points past the values do set a colour, so they never inherit the last value's, and a
        // backward search stops at them.
        if (k >= valued) {
            c = NoValueColour;
            return true;
        }
        return ValueColour(values[k], range, zeroAsWhite, c);
    };
    // Each thread colours one run of points in order, starting with the
    // colour of the last point before its run that has one.
    const auto colourRun = [&](size_t begin, size_t end) {
        Rgb previous = NoValueColour;
        // The test comes before the decrement, so the unsigned index ends at 0 and a run that
        // begins at 0 skips the loop. If a run begins at 100 and value 99 is a NaN, 98 supplies
        // the starting colour. Where no earlier point sets one, previous stays grey.
        for (size_t j = begin; j-- > 0;)
            if (colourAt(j, previous))
                break;
        float* out = rgb.data() + 3 * begin;
        for (size_t k = begin; k < end; ++k, out += 3) {
            Rgb c;
            if (colourAt(k, c))
                previous = c;
            out[0] = previous[0];
            out[1] = previous[1];
            out[2] = previous[2];
        }
    };
    if (count < kParallelPoints) {
        colourRun(0, count);
        return;
    }
#pragma omp parallel
    {
        const auto threads = static_cast<size_t>(omp_get_num_threads());
        const auto thread = static_cast<size_t>(omp_get_thread_num());
        // Rounded up so that the runs cover all points: 32770 points on 4 threads give three runs
        // of 8193 and a last one of 8191. The clamps to count are needed because, with many
        // threads, a late start can fall past the end; that thread then gets an empty run.
        const size_t run = (count + threads - 1) / threads;
        const size_t begin = std::min(count, thread * run);
        colourRun(begin, std::min(count, begin + run));
    }
}

orvena::analysis::LegendSpec CDisplayConfValDlg::Legend(const Range& range)
{
    orvena::analysis::LegendSpec legend;
    const Rgb red{1.0f, 0.0f, 0.0f}, yellow{1.0f, 1.0f, 0.0f}, green{0.0f, 1.0f, 0.0f};
    float values[9];
    if (range.mixed) {
        legend.stops = {Rgb{0.0f, 0.0f, 1.0f}, Rgb{0.0f, 1.0f, 1.0f}, green, yellow, red};
        const float lo = range.minimum, hi = range.maximum;
        // Every second value is one where ValueColour gives exactly a stop's colour. For -2 to 4
        // the labels read -2, -1.5, -1, -0.5, 0, 1, 2, 3, 4, with cyan at -1 and yellow at 2.
        const float down[9] = {lo, 0.75f * lo, 0.5f * lo, 0.25f * lo, 0.0f, 0.25f * hi, 0.5f * hi, 0.75f * hi, hi};
        std::copy(down, down + 9, values);
    } else {
        // The second and fourth stops are what ValueColour gives at a quarter and at three
        // quarters of the range, so the bar matches the drawn points there too.
        legend.stops = {red, Rgb{1.0f, 0.5f, 0.0f}, yellow, Rgb{0.5f, 1.0f, 0.0f}, green};
        const float mid = (range.maximum + range.minimum) / 2.0f;
        const float half = (range.maximum - range.minimum) / 2.0f;
        const float up[9] = {range.minimum,      mid - 0.75f * half, mid - 0.5f * half,  mid - 0.25f * half, mid,
                             mid + 0.25f * half, mid + 0.5f * half,  mid + 0.75f * half, range.maximum};
        std::copy(up, up + 9, values);
    }
    for (int k = 0; k < 9; ++k)
        legend.labels.push_back(
            {0.95f + static_cast<float>(k), NumericLocale::Format("%.4f", static_cast<double>(values[k]))});
    return legend;
}

// ---- life ----------------------------------------------------------------------------------

int CDisplayConfValDlg::GetValueOffset(const CORVAObject* object) const
{
    // The first entry counts if an object is listed twice. An unlisted object gives -1, as does a
    // call before OnInitDialog has filled the offsets.
    for (size_t i = 0; i < objects.size() && i < m_vOffsets.size(); ++i)
        if (objects[i] == object)
            return static_cast<int>(m_vOffsets[i]);
    return -1;
}

bool CDisplayConfValDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Title.empty() ? std::string(Caption) : Title);
        w->SetSliderRange(IDC_SLIDER, MinPointSize, MaxPointSize);
        w->DockTopLeft(m_pView);
    }
    // Offsets of the listed objects in the value vector.
    int64_t total = 0;
    m_vOffsets.clear();
    m_vCorners.clear();
    for (CORVAObject* o : objects) {
        const int64_t count = ValueCount(o);
        // An empty cloud or mesh still gets an offset but adds nothing to the total; -1 marks null
        // entries and other kinds. A cloud of 100 points, an object of another kind and a mesh of
        // 50 get 0, -1 and 100, with a total of 150.
        m_vOffsets.push_back(count > 0 || AsCloud(o) || AsMesh(o) ? total : -1);
        const CObjTriMesh* mesh = AsMesh(o);
        // Entries are added for non-meshes too, so that m_vCorners, m_vOffsets and objects share
        // one index.
        m_vCorners.push_back(mesh ? orvena::analysis::ValidTriangleCorners(*mesh) : std::vector<uint32_t>());
        total += count;
    }
    // This walks the objects in the order of the offset loop, so that value offset + i belongs to
    // point i. A tag of 850 becomes 0.85.
    if (m_vValues.empty()) {
        m_vValues.reserve(static_cast<size_t>(total));
        for (CORVAObject* o : objects) {
            const std::vector<CORVAPt>* points = nullptr;
            if (const CObjPtCloud* c = AsCloud(o))
                points = &c->m_vPoints;
            else if (const CObjTriMesh* m = AsMesh(o))
                points = &m->m_vPoints;
            if (points)
                for (const CORVAPt& p : *points)
                    m_vValues.push_back(static_cast<float>(p.tag) / 1000.0f);
        }
    }
    m_Range = ComputeRange(m_vValues);
    ComputeColours(m_vValues, m_Range, ZeroAsWhite, static_cast<size_t>(total), m_vColours);

    m_bHiddenLine = true;
    HideObjects();
    m_bShading = std::any_of(objects.begin(), objects.end(), [](const CORVAObject* o) { return AsMesh(o); });
    m_nPointSize = InitialPointSize;
    if (CToolWindow* w = GetWindow()) {
        w->SetCheck(IDC_HIDDEN_LINE, 1);
        w->SetCheck(IDC_SHADING, m_bShading ? 1 : 0);
        ShowPointSize();
        w->SetSliderPos(IDC_SLIDER, m_nPointSize);
    }
    if (m_pApp)
        m_pApp->SetStatusText(Hint, 1);
    // Set after the control set-up, so that notifications arriving during it are ignored by
    // OnCommand. The redraw has to follow, because Draw returns at once while the flag is false.
    m_bActive = true;
    RedrawViews();
    return true;
}

void CDisplayConfValDlg::HideObjects()
{
    // The listed objects are told apart from the others by the list itself, not by a mark in the
    // objects: their scan-grid word is the raster of range scans and crown shapes, which a command
    // run while the display is open must read and may write.
    m_vDocObjects.clear();
    // The list is taken once, so HideOtherObjects does not touch objects that join the document
    // later.
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            m_vDocObjects.push_back(o);
    m_vListVisible.clear();
    for (CORVAObject* o : objects) {
        // A null entry still gets a 0, which keeps this vector in step with objects for
        // RestoreObjects.
        m_vListVisible.push_back(o ? o->GetVisible() : 0);
        if (o)
            o->SetVisible(0);
    }
    m_bObjectsHidden = true;
    m_vOthersVisible.clear();
    if (HideOthers)
        HideOtherObjects();
}

void CDisplayConfValDlg::HideOtherObjects()
{
    // Visibilities are recorded anew at each hide, so a change made while the others were shown is
    // what comes back next time. An object that was already hidden is recorded as hidden and stays
    // so.
    m_vOthersVisible.clear();
    for (CORVAObject* o : m_vDocObjects)
        if (std::find(objects.begin(), objects.end(), o) == objects.end()) {
            m_vOthersVisible.emplace_back(o, o->GetVisible());
            o->SetVisible(0);
        }
}

void CDisplayConfValDlg::ShowOtherObjects()
{
    for (const auto& [o, visible] : m_vOthersVisible)
        o->SetVisible(visible);
}

void CDisplayConfValDlg::ToggleOthers()
{
    // Before HideObjects or after RestoreObjects nothing may be hidden here, since no later
    // restore would bring it back.
    if (!m_bObjectsHidden)
        return;
    if (HideOthers) {
        HideOthers = false;
        ShowOtherObjects();
    } else {
        HideOthers = true;
        HideOtherObjects();
    }
    RedrawViews();
}

void CDisplayConfValDlg::RestoreObjects()
{
    // A second call must not write the old visibilities over newer ones.
    if (!m_bObjectsHidden)
        return;
    m_bObjectsHidden = false;
    for (size_t i = 0; i < objects.size() && i < m_vListVisible.size(); ++i)
        if (objects[i])
            objects[i]->SetVisible(m_vListVisible[i]);
    // HideOthers is the caller's option at first and the current state after each toggle. When it
    // is false the others were never hidden or are already back, and restoring again would undo
    // later changes.
    if (HideOthers)
        ShowOtherObjects();
}

void CDisplayConfValDlg::Redock()
{
    if (CToolWindow* w = GetWindow())
        w->DockTopLeft(m_pView);
}

void CDisplayConfValDlg::OnOK() { DestroyWindow(); }

void CDisplayConfValDlg::PostNcDestroy()
{
    // Cleared first, so that the redraw below no longer draws the display. The visibilities must
    // be back before that redraw, or the views would leave the objects out.
    m_bActive = false;
    RestoreObjects();
    RedrawViews();
    CInteractionDlg::PostNcDestroy();
}

void CDisplayConfValDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    // Return ends here and does not reach the base class; other keys, Escape included, go on to
    // it.
    if (virtualKey == VirtualKeyReturn)
        ToggleOthers();
    else
        CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

void CDisplayConfValDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// ---- controls ------------------------------------------------------------------------------

void CDisplayConfValDlg::ShowPointSize()
{
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_POINT_SIZE, NumericLocale::Format("%d", m_nPointSize));
}

void CDisplayConfValDlg::OnSliderMoved()
{
    CToolWindow* w = GetWindow();
    const int position = w->GetSliderPos(IDC_SLIDER);
    // Repeated scroll notifications at the same position end here, without a redraw.
    if (position == m_nPointSize || position < MinPointSize || position > MaxPointSize)
        return;
    m_nPointSize = position;
    ShowPointSize();
    RedrawViews();
}

void CDisplayConfValDlg::OnPointSizeLeft()
{
    CToolWindow* w = GetWindow();
    int typed = 0;
    // Text that does not parse, or a number such as 12, leaves m_nPointSize alone, and the old
    // size is written back to the field.
    if (!NumericLocale::ParseInt(w->GetItemText(IDC_POINT_SIZE), typed) || typed < MinPointSize ||
        typed > MaxPointSize) {
        orvena::platform::Ui().Message(PointSizeMessage, orvena::platform::MsgButtons::Ok);
        ShowPointSize();
        return;
    }
    if (typed == m_nPointSize)
        return;
    m_nPointSize = typed;
    // m_nPointSize is set before the slider moves, so a scroll notification this might cause finds
    // the size unchanged in OnSliderMoved.
    w->SetSliderPos(IDC_SLIDER, m_nPointSize);
    RedrawViews();
}

void CDisplayConfValDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (!w || !m_bActive)
        return;
    if (id == IDC_SLIDER && notifyCode == NotifyScroll) {
        OnSliderMoved();
    } else if (id == IDC_POINT_SIZE && notifyCode == NotifyKillFocus) {
        OnPointSizeLeft();
    } else if (id == IDC_HIDDEN_LINE && notifyCode == NotifyClicked) {
        m_bHiddenLine = w->GetCheck(IDC_HIDDEN_LINE) == 1;
        RedrawViews();
    } else if (id == IDC_SHADING && notifyCode == NotifyClicked) {
        m_bShading = w->GetCheck(IDC_SHADING) == 1;
        RedrawViews();
    }
}

// ---- view ----------------------------------------------------------------------------------

void CDisplayConfValDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float hitPoint[3], int)
{
    if (!m_bActive)
        return;
    // Only the listed clouds and meshes carry values, and only up to the
    // vector's end.
    int64_t offset = -1;
    for (size_t i = 0; i < objects.size() && i < m_vOffsets.size(); ++i)
        if (objects[i] == object && ValueCount(object) > 0) {
            offset = m_vOffsets[i];
            break;
        }
    if (offset < 0 || pointIndex < 0 || pointIndex >= ValueCount(object))
        return;
    // Picked indices are local to the object: with an offset of 100, point 7 reads value 107. The
    // size check below is needed because the caller's vector may be shorter than the number of
    // points.
    const int64_t index = offset + pointIndex;
    if (index >= static_cast<int64_t>(m_vValues.size()))
        return;
    m_strReadout = StrPrintf("Object %s, point with index %i, confidence value: %f", object->GetName().c_str(),
                             pointIndex, static_cast<double>(m_vValues[static_cast<size_t>(index)]));
    for (int k = 0; k < 3; ++k)
        m_fMarker[k] = hitPoint[k];
    m_bMarker = true;
}

bool CDisplayConfValDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_bActive)
        return false;
    return orvena::objects::UnionOfBoxes(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CDisplayConfValDlg::DrawObjects()
{
    const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
    for (size_t i = 0; i < objects.size() && i < m_vOffsets.size(); ++i) {
        if (m_vOffsets[i] < 0)
            continue;
        // The colours were laid out in OnInitDialog, so this relies on the objects keeping the
        // point counts they had then.
        const float* colours = m_vColours.data() + 3 * m_vOffsets[i];
        if (const CObjPtCloud* cloud = AsCloud(objects[i])) {
            glPointSize(base + static_cast<float>(m_nPointSize));
            orvena::analysis::DrawColouredPoints(*cloud, colours);
        } else if (const CObjTriMesh* mesh = AsMesh(objects[i])) {
            if (m_bShading) {
                // The tracking mode is chosen before GL_COLOR_MATERIAL is enabled; in the other
                // order the current colour would at once overwrite the material property tracked
                // by the earlier mode.
                glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
                glEnable(GL_COLOR_MATERIAL);
                glEnable(GL_LIGHT0);
                glEnable(GL_LIGHTING);
                orvena::analysis::DrawColouredTriangles(*mesh, m_vCorners[i], colours, true);
                glDisable(GL_LIGHTING);
                glDisable(GL_LIGHT0);
                glDisable(GL_COLOR_MATERIAL);
                // Colour tracking leaves the last vertex colour in the material. Draw does not
                // push GL_LIGHTING_BIT, so glPopAttrib would not bring the back face's diffuse
                // colour back, and it is set here explicitly.
                const float back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
                glMaterialfv(GL_BACK, GL_DIFFUSE, back);
            } else {
                glDisable(GL_LIGHTING);
                orvena::analysis::DrawColouredTriangles(*mesh, m_vCorners[i], colours, false);
            }
        }
    }
}

void CDisplayConfValDlg::Draw()
{
    if (!m_bActive)
        return;
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    if (m_bHiddenLine)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    DrawObjects();
    if (m_bMarker) {
        const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
        // Without the depth test the marker shows even when a surface lies in front of it. Its
        // size has a floor of 4 above the base, so it stays visible when the slider is at 1.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glPointSize(base + static_cast<float>(std::max(4, m_nPointSize)));
        glColor3f(1.0f, 0.1f, 0.7f);
        glBegin(GL_POINTS);
        glVertex3fv(m_fMarker);
        glEnd();
    }
    orvena::analysis::LegendSpec legend = Legend(m_Range);
    legend.inverse = m_pApp ? m_pApp->m_Settings.m_nInverse : 0;
    orvena::analysis::DrawLegend(legend, [this](const std::string& text) { DrawText(text, 0); });
    glPopAttrib();
    // Drawn after glPopAttrib, so the banner does not inherit the marker's colour or the depth
    // setting chosen above.
    DrawStatusBanner(m_strReadout);
}

/*
 * Turns a picked guide curve into a row of cutting planes across the chosen object. Selecting an
 * object loads its points, and GuideFinished feeds the picked guide to the kernel and unlocks the
 * section controls. The inherited m_nStage links these steps: the slider commands, BuildOverlay
 * and OnOK check it before they touch section data. Sliders and fields then adjust the kernel
 * until OnOK reads its samples back as planes.
 */
#include "registration/features/CIntersectObjDlg.h"

#include <memory>
#include <string>

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

using Tool = CIntersectObjDlg;

constexpr int SliderMax = 100;
constexpr CGuideCurveDlg::Rgb Loaded{1.0f, 1.0f, 1.0f};
constexpr CGuideCurveDlg::Rgb Near{0.4f, 0.0f, 0.0f};
constexpr CGuideCurveDlg::Rgb Far{0.4f, 0.4f, 0.4f};

// Falls back to `old` when the text does not parse or is negative; zero passes, and no upper bound
// is applied here. With the slider at 40, "abc" and "-5" both give 40, while "25" gives 25.
int ReadCount(CToolWindow& w, int edit, int old)
{
    int value = old;
    if (!NumericLocale::ParseInt(w.GetItemText(edit), value) || value < 0)
        return old;
    return value;
}

}   // namespace

CIntersectObjDlg::CIntersectObjDlg() : CGuideCurveDlg(IDD) { m_Core.ResetSectionState(); }

CIntersectObjDlg::~CIntersectObjDlg() = default;

void CIntersectObjDlg::EnableSectionControls(bool on)
{
    CToolWindow* w = GetWindow();
    // OK is switched together with the sliders and fields, so it stays disabled until
    // GuideFinished enables the whole group.
    for (const int id : {IDC_REGION_SLIDER, IDC_REGION, IDC_SECTIONS_SLIDER, IDC_SECTIONS, static_cast<int>(IDOK)})
        w->EnableControl(id, on);
}

bool CIntersectObjDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    pickMode = PickModeObjects;
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    FillObjectList();
    EnableSectionControls(false);
    w->EnableControl(IDC_PICK, false);
    w->SetSliderRange(IDC_REGION_SLIDER, 0, SliderMax);
    w->SetSliderRange(IDC_SECTIONS_SLIDER, 0, SliderMax);
    if (m_pView)
        m_pView->SetAllowClearTemporary(false);
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        SelectObject(0);
    }
    return true;
}

void CIntersectObjDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        SelectObject(w->GetCurrentItem(IDC_OBJECT));
    else if (id == IDC_PICK && notifyCode == NotifyClicked)
        PickCurve();
    else if (m_nStage != 2)
        return;
    else if (id == IDC_REGION_SLIDER && notifyCode == NotifyScroll)
        SetRegion(w->GetSliderPos(IDC_REGION_SLIDER));
    else if (id == IDC_REGION && notifyCode == NotifyKillFocus)
        SetRegion(ReadCount(*w, IDC_REGION, w->GetSliderPos(IDC_REGION_SLIDER)));
    else if (id == IDC_SECTIONS_SLIDER && notifyCode == NotifyScroll)
        SetSections(w->GetSliderPos(IDC_SECTIONS_SLIDER));
    else if (id == IDC_SECTIONS && notifyCode == NotifyKillFocus)
        SetSections(ReadCount(*w, IDC_SECTIONS, w->GetSliderPos(IDC_SECTIONS_SLIDER)));
}

void CIntersectObjDlg::SelectObject(int index)
{
    // Choosing the entry already held in m_nIndex returns before anything is cleared, so a picked
    // guide survives.
    if (index < 0 || index == m_nIndex)
        return;
    CToolWindow* w = GetWindow();
    EnableSectionControls(false);
    w->EnableControl(IDC_PICK, false);
    m_Core.ClearSectionLists();
    if (LoadObject(index))
        w->EnableControl(IDC_PICK, true);
}

void CIntersectObjDlg::PickCurve()
{
    if (m_nStage < 1)
        return;
    EnableSectionControls(false);
    GetWindow()->EnableControl(IDC_PICK, true);
    BeginGuide();
}

void CIntersectObjDlg::GuideFinished()
{
    ClearMarkers();
    const std::vector<float> guide = GuidePositions();
    std::vector<float> points = guide;
    std::vector<float*> guidePoints;
    // Each pointer addresses one x, y, z triple inside `points`, which must not be resized before
    // SetGuidePolyline returns. Six floats give k = 0 and 3, so two pointers; testing k + 2 avoids
    // unsigned wrap on an empty vector.
    for (size_t k = 0; k + 2 < points.size(); k += 3)
        guidePoints.push_back(points.data() + k);
    m_Core.SetGuidePolyline(guidePoints.data(), static_cast<int>(guidePoints.size()));
    m_Core.MeasureDistanceToGuide();
    m_Core.SampleGuidePolyline(DefaultSections);
    CToolWindow* w = GetWindow();
    w->SetItemText(IDC_SECTIONS, std::to_string(DefaultSections));
    w->SetItemText(IDC_REGION, std::to_string(DefaultRegion));
    m_Core.SetDistanceLimitPercent(DefaultRegion);
    w->SetSliderPos(IDC_SECTIONS_SLIDER, DefaultSections);
    w->SetSliderPos(IDC_REGION_SLIDER, DefaultRegion);
    EnableSectionControls(true);
    // Set only after the kernel is filled, since BuildOverlay reads the measured distances as soon
    // as it sees stage 2.
    m_nStage = 2;
    orvena::document::tools::RedrawViews(m_pDoc);
}

CGuideCurveDlg::Overlay CIntersectObjDlg::BuildOverlay()
{
    Overlay overlay;
    if (m_nStage == 1)
        AddLoadedPoints(overlay, [](int) { return Loaded; });
    if (m_nStage != 2)
        return overlay;
    const double limit = m_Core.GetDistanceLimit();
    // The comparison is strict: with a limit of 2.0, a point at 1.9 gets Near and one at exactly
    // 2.0 gets Far.
    AddLoadedPoints(overlay, [&](int i) { return m_Core.GetPointGuideDistance(i) < limit ? Near : Far; });
    AddGuideAndSamples(overlay);
    return overlay;
}

void CIntersectObjDlg::OnOK()
{
    CORVAObject* object = ChosenObject();
    if (m_nStage == 2 && object) {
        // `planes` owns the planes and `list` lends them to the command. Growing `planes` moves
        // the unique_ptrs but not the planes, so the plain pointers stay valid until this block
        // ends, after OnCrossSection has returned.
        std::vector<std::unique_ptr<CObjPlane>> planes;
        std::vector<CORVAObject*> list;
        const int n = m_Core.GetSampleCount();
        // Samples are numbered from 1 to n inclusive.
        for (int s = 1; s <= n; ++s) {
            double position[3] = {}, direction[3] = {};
            m_Core.GetSample(s, position, direction);
            auto plane = std::make_unique<CObjPlane>(0);
            plane->SetCenter(static_cast<float>(position[0]), static_cast<float>(position[1]),
                             static_cast<float>(position[2]));
            plane->SetNormal(static_cast<float>(direction[0]), static_cast<float>(direction[1]),
                             static_cast<float>(direction[2]));
            list.push_back(plane.get());
            planes.push_back(std::move(plane));
        }
        // The object is drawn by the views again while the command asks its parameters.
        SetHidden(-1);
        if (!list.empty())
            CORVAEditFunc().OnCrossSection({object}, list);
    }
    DestroyWindow();
}

void CIntersectObjDlg::OnCancel() { DestroyWindow(); }

void CIntersectObjDlg::PostNcDestroy()
{
    ReleaseWork();
    if (m_pView)
        m_pView->SetAllowClearTemporary(true);
    m_Core.ClearSectionLists();
    CInteractionDlg::PostNcDestroy();
}

// The retention area tool with holes and stops: opening, the contour and its
// preview, sizes, OK, Cancel and the end of the tool.
#include "tray/core/CCastRetentionAreaTZDlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "tray/core/AntagonistClearance.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kFinalizingString = 215;
constexpr int kFinalizeFailedString = 216;
constexpr int kRetentionAreaString = 241;
constexpr int kGuidanceString = 344;
constexpr int kHelpZoomPatternString = 357;
constexpr int kHelpWidthString = 376;
constexpr int kHelpHeightString = 377;
constexpr int kContourCurveType = 7;
// FinalizeConstruction renames the offset from this working name to "RetentionOffset" on OK, so a
// reopened area looks for its old offset under that other name plus the shared tag.
constexpr const char* kOffsetName = "RetentionOffsetIP";
constexpr const char* kContourName = "ContourLine";
constexpr const char* kPreviewName = "RetentionArea";

// "%f" as the fields read it; false for text that is no number (or "nan",
// which would pass every bound).
bool ReadFloat(const std::string& text, float& value)
{
    return NumericLocale::ParseFloat(text, value) && !std::isnan(value);
}

// The members hold radii while the fields show diameters: a radius of 1.25 appears as "2.500".
std::string FormatDiameter(float radius) { return NumericLocale::Format("%.3f", static_cast<double>(2.0f * radius)); }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

}   // namespace

// The static is built on the first call and lives until the program ends, so sizes written by
// OnOKButton reach the next opening of the tool. Callers get a reference and change the one shared
// record.
CastRetentionMemory& RememberedRetentionSizes()
{
    static CastRetentionMemory memory;
    return memory;
}

CCastRetentionAreaTZDlg::CCastRetentionAreaTZDlg() : CInteractionDlg(TemplateId) {}

CCastRetentionAreaTZDlg::~CCastRetentionAreaTZDlg() = default;

// ---- small helpers ---------------------------------------------------------------------

void CCastRetentionAreaTZDlg::SetItemText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CCastRetentionAreaTZDlg::GetItemText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CCastRetentionAreaTZDlg::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

std::string CCastRetentionAreaTZDlg::GetText(int id, const char* english) const { return TableText(id, english); }

// A negative id empties the pane instead of looking up a text; the opening code uses this to clear
// pane 1.
void CCastRetentionAreaTZDlg::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(id < 0 ? std::string() : GetText(id, english), pane);
}

void CCastRetentionAreaTZDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastRetentionAreaTZDlg::ShowDiameters()
{
    SetItemText(IdXDiameter, FormatDiameter(m_fXRadius));
    SetItemText(IdYDiameter, FormatDiameter(m_fYRadius));
    SetItemText(IdHoleDiameter, FormatDiameter(m_fHoleRadius));
}

// The list is rebuilt from scratch, so repeated calls add no duplicates. The last hint depends on
// m_pAntagonist, hence LookUpAntagonist has to run first.
void CCastRetentionAreaTZDlg::SetSizeHints()
{
    keyHelp.clear();
    keyHelp.push_back(GetText(kHelpHeightString, "Y + Wheel: Alter height"));
    keyHelp.push_back(GetText(kHelpWidthString, "X + Wheel: Alter width"));
    keyHelp.push_back(GetText(kHelpZoomPatternString, "SHIFT + Wheel: Zoom pattern"));
    if (m_pAntagonist)
        keyHelp.push_back(GetText(orvena::tray::kToggleHelpString, orvena::tray::kToggleHelpText));
}

void CCastRetentionAreaTZDlg::ShowGuidance()
{
    SetStatus(kGuidanceString, "SHIFT + Wheel to zoom pattern, mouse to transform view", 1);
}

// The offset is looked up by name on each call rather than kept as a pointer, so renaming or
// removing it shows up at once as null. An object of that name that is not a triangle mesh also
// gives null.
CObjTriMesh* CCastRetentionAreaTZDlg::FindOffset() const
{
    return m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kOffsetName)) : nullptr;
}

bool CCastRetentionAreaTZDlg::CursorRay(int x, int y, float* origin, float* direction)
{
    float towardsEye[3];
    if (!PickRay(x, y, origin, towardsEye))
        return false;
    // PickRay yields the direction towards the eye; the callers' ray has to run from the eye into
    // the scene, so each component is negated. When the pick fails, direction is left untouched.
    for (int k = 0; k < 3; ++k)
        direction[k] = -towardsEye[k];
    return true;
}

// Besides styling the mesh this makes it the tool's preview, so every later rebuild writes into
// it. The "CastConstIP" status marks the unfinished state until FinalizeConstruction sets
// "CastConst".
void CCastRetentionAreaTZDlg::StylePreview(CObjTriMesh* preview)
{
    preview->SetName(kPreviewName);
    preview->SetStatus("CastConstIP");
    preview->SetColor(ConstructionColour);
    preview->SetDisplayMode(TransparentMode);
    preview->m_cDrawFlags = 0;
    m_pPreview = preview;
}

void CCastRetentionAreaTZDlg::LookUpAntagonist()
{
    m_pAntagonist = orvena::tray::PrepareAntagonist(m_pDoc);
    if (!m_pAntagonist)
        return;
    // PostNcDestroy writes these three values back, whichever way the tool ends. Without an
    // antagonist they stay unread, because the same pointer is tested there.
    m_fAntagonistTransparency = m_pAntagonist->m_fTransparency;
    m_nAntagonistDisplayMode = m_pAntagonist->GetDisplayMode();
    m_nAntagonistVisible = m_pAntagonist->GetVisible();
}

// ---- opening ---------------------------------------------------------------------------

bool CCastRetentionAreaTZDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_bInitialised = 1;
    // A selected object means editing its stored area; InitFromExistingArea itself falls back to a
    // new area when the object holds no usable record.
    if (!objects.empty())
        InitFromExistingArea();
    else
        InitNewArea();
    RedrawAllViews();
    return true;
}

void CCastRetentionAreaTZDlg::InitNewArea()
{
    const CastRetentionMemory& memory = RememberedRetentionSizes();
    const bool remembered = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    // Before the first OK of the program's run the remembered diameters are
    // 0, which no ring can be built from: the defaults then.
    if (remembered && memory.diameters[0] > 0.0f && memory.diameters[1] > 0.0f && memory.diameters[2] > 0.0f) {
        // The memory keeps diameters, as the fields do, so each is halved: a remembered 3.0
        // becomes a radius of 1.5.
        m_fXRadius = memory.diameters[0] / 2.0f;
        m_fYRadius = memory.diameters[1] / 2.0f;
        m_fHoleRadius = memory.diameters[2] / 2.0f;
    } else {
        m_fXRadius = DefaultXRadius;
        m_fYRadius = DefaultYRadius;
        m_fHoleRadius = DefaultHoleRadius;
    }
    // Stops start out at the ring's width radius; from then on the wheel in stop mode changes the
    // scale independently of the rings.
    m_fStopScale = m_fXRadius;
    ShowDiameters();
    m_pModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    PrepareOffsetPart();
    if (m_pDoc) {
        auto* preview = new CObjTriMesh;
        m_pDoc->AddObject(m_pModel, preview, 1);
        // Without a source AddObject records nothing; Cancel must still find it.
        if (!m_pModel)
            m_pDoc->m_Undo.AddCreatedObjectId(preview->GetId());
        StylePreview(preview);
    }
    // There is nothing to finalize or to put stops on yet. OnCurveToolClosed enables both buttons
    // once a contour has been accepted.
    EnableItem(IdOk, false);
    EnableItem(IdAddStops, false);
    EnableItem(IdDefine, true);
    LookUpAntagonist();
    EnableItem(IdFinish, false);
    EnableItem(IdCancel, true);
    SetSizeHints();
    SetStatus(-1, "", 1);
}

void CCastRetentionAreaTZDlg::InitFromExistingArea()
{
    CORVAObject* edited = objects.front();
    float radii[3] = {DefaultXRadius, DefaultYRadius, DefaultHoleRadius};
    int32_t scaleBits = 0;
    CObjPtCloud storedContour;
    CObjTriMesh storedOffset;
    ObjectParamRecord::MeshList storedStops;
    // All parts of the record are read into locals first, so a failed load changes neither the
    // members nor the document before the new-area path takes over.
    if (edited->m_ParamRecord.LoadRetentionAreaTZ(radii, scaleBits, &storedContour, &storedOffset, &storedStops) < 0) {
        InitNewArea();
        return;
    }
    m_fXRadius = radii[0];
    m_fYRadius = radii[1];
    m_fHoleRadius = radii[2];
    // The record has only an int32 for the scale, so the float's bits are copied, not converted: a
    // scale of 1.0 is stored as 1065353216. OnOKButton does the reverse, and both sides must stay
    // in step.
    std::memcpy(&m_fStopScale, &scaleBits, sizeof m_fStopScale);
    m_Stops.clear();
    // The stops are copied by value because the loaded list ends with this method; empty entries
    // are dropped.
    for (const auto& stop : storedStops)
        if (stop)
            m_Stops.push_back(*stop);
    ShowDiameters();
    if (!m_pDoc)
        return;
    // The step is opened before any object is added, so that the CancelStep of OnCancelButton
    // covers the preview and the restored offset.
    m_pDoc->m_Undo.BeginStep(GetText(kRetentionAreaString, "Retention Area"));
    auto* preview = new CObjTriMesh;
    m_pDoc->AddObject(edited, preview, 0);
    StylePreview(preview);
    auto* offset = new CObjTriMesh;
    *offset = storedOffset;
    // FinalizeConstruction gives a construction and its offset the same tag, which tells this
    // offset from those of other areas. An empty tag identifies no partner, so no search is made.
    CORVAObject* oldOffset =
        edited->GetTag().empty() ? nullptr : m_pDoc->GetObjects().FindByNameAndTag("RetentionOffset", edited->GetTag());
    m_pDoc->AddObject(oldOffset, offset, 0);
    if (!oldOffset)
        m_pDoc->m_Undo.AddCreatedObjectId(offset->GetId());
    // The name must be set before PrepareOffsetPart runs, since that method finds the offset by it
    // and would otherwise leave the work mesh empty.
    offset->SetName(kOffsetName);
    offset->SetStatus("Calculated");
    offset->SetColor(0xD7C6FF);
    m_pModel = dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true));
    if (m_pModel) {
        m_pModel->ComputeBoundingBox();
        m_pModel->GetMeshGrid(3.0f * m_pModel->GetAverageEdgeLength());
    }
    PrepareOffsetPart();
    LookUpAntagonist();
    auto* contour = new CObjPtCloud;
    *contour = storedContour;
    // The contour is only a drawing aid and is added without a source; PostNcDestroy finds it by
    // name and deletes it.
    m_pDoc->AddObject(nullptr, contour, 0);
    contour->SetName(kContourName);
    contour->SetStatus("Defined");
    contour->SetColor(0xFFFF);
    contour->SetDisplayMode(5);
    contour->SetPointSize(3.0f);
    contour->m_cDrawFlags = 4;
    EnableItem(IdDefine, false);
    EnableItem(IdAddStops, true);
    EnableItem(IdOk, true);
    m_bContourDefined = 1;
    EnableItem(IdFinish, false);
    EnableItem(IdCancel, true);
    SetSizeHints();
    SetStatus(-1, "", 1);
    // This builds the first preview, so the radii, the preview object and the work mesh must all
    // be ready by now. It also fills m_Contour, which the corrector is attached to next.
    OnCurveChanged(contour);
    m_Corrector.Attach(&m_Contour, &m_WorkMesh, 0);
    m_Corrector.SetCurve(&m_Contour, 1);
}

// Fills m_WorkMesh with the outer surface of the offset shell, the surface on which the contour is
// drawn and the rings are placed. Without an offset the mesh ends up empty.
void CCastRetentionAreaTZDlg::PrepareOffsetPart()
{
    m_WorkMesh.Clear();
    CObjTriMesh* offset = FindOffset();
    if (!offset)
        return;
    // The shell's outer surface comes first; its triangle count is the
    // offset's auxiliary integer.
    const int outer = offset->m_nScanGridSize;
    // A tag of -1 marks a triangle to be left out of the copy. With an outer count of 5000 in a
    // shell of 10000 triangles, 0 to 4999 are kept and 5000 to 9999 are skipped; the offset itself
    // keeps its full geometry.
    for (int t = 0; t < offset->GetNumTriangles(); ++t)
        offset->m_vTriangles[static_cast<size_t>(t)].tag = t >= outer ? -1 : 0;
    offset->CopyWithoutDeletedTriangles(m_WorkMesh);
    m_WorkMesh.ComputeBoundingBox();
    if (m_WorkMesh.GetNumTriangles() == 0)
        return;
    // Adjacency and grid are made once here, since the ring builder reads both on every preview.
    // The grid size is three average edge lengths, so it follows the mesh's resolution.
    m_WorkMesh.EnsureMeshEdges();
    m_WorkMesh.GetMeshGrid(3.0f * m_WorkMesh.GetAverageEdgeLength());
}

// ---- the contour ----------------------------------------------------------------------

void CCastRetentionAreaTZDlg::OnDefine()
{
    // The window is hidden while the curve tool works. That tool reports through parentTool:
    // changes arrive in OnChildToolUpdate, its end in OnChildToolEnded, and the latter path shows
    // this window again.
    ShowWindow(false);
    auto* curveTool = new CPreplineDlg;
    curveTool->SetCurveType(kContourCurveType);
    curveTool->parentTool = this;
    curveTool->m_bOpenAllowed = 1;
    curveTool->SetObjectList({&m_WorkMesh});
    curveTool->Create(CPreplineDlg::TemplateId);
    curveTool->ShowWindow();
}

void CCastRetentionAreaTZDlg::OnChildToolUpdate(void* pointer, int /*index*/)
{
    // The cast is unchecked: whatever child tool is given this parent must pass a point cloud or
    // null here.
    OnCurveChanged(static_cast<CObjPtCloud*>(pointer));
}

void CCastRetentionAreaTZDlg::OnChildToolEnded(int code, int result) { OnCurveToolClosed(code, result); }

// Rebuilds the preview from contour and sizes. A null curve means that only the sizes changed, and
// the stored contour is used again. The points are copied, so m_Contour does not depend on the
// caller's object afterwards.
void CCastRetentionAreaTZDlg::OnCurveChanged(CObjPtCloud* curve)
{
    if (curve) {
        m_Contour.m_vPoints = curve->m_vPoints;
        m_Contour.ComputeBoundingBox();
    }
    if (m_pPreview) {
        // One point has no direction to place rings along, so below two points an old preview is
        // emptied rather than left standing.
        if (m_Contour.GetNumPoints() >= 2) {
            m_Builder.BuildElements(m_WorkMesh, m_Contour, *m_pPreview, m_fXRadius, m_fYRadius, m_fHoleRadius);
            // The grid belongs to the triangles before the rebuild and must not serve searches in
            // the new ones.
            m_pPreview->DeleteMeshGrid();
            if (m_bDistanceDisplay)
                ComputeAntagonistDistances();
        } else if (m_pPreview->GetNumPoints() > 0) {
            m_pPreview->Clear();
        }
    }
    RedrawAllViews();
}

void CCastRetentionAreaTZDlg::OnCurveToolClosed(int /*curveType*/, int accepted)
{
    // The curve tool has been handling the view, so this tool registers itself again before its
    // own wheel and mouse handling can work.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetInteractionElement(this);
    if (m_pDoc)
        m_pDoc->m_nBusy = 1;
    pickMode = PickModeNone;
    attached = 1;
    if (accepted) {
        // The accepted curve is "ContourLine"; a curve read from a file
        // reaches the document without a change report.
        if (CORVAObject* line = m_pDoc ? m_pDoc->GetObjects().FindByName(kContourName) : nullptr)
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(line); cloud && cloud->GetNumPoints() >= 2)
                OnCurveChanged(cloud);
        // After acceptance the contour cannot be defined a second time from here. If the curve
        // tool was cancelled instead, the Define button stays as it was and drawing can start
        // over.
        EnableItem(IdDefine, false);
        EnableItem(IdAddStops, true);
        EnableItem(IdOk, true);
        m_Corrector.Attach(&m_Contour, &m_WorkMesh, 0);
        m_Corrector.SetCurve(&m_Contour, 1);
        m_bContourDefined = 1;
    } else if (m_pPreview) {
        m_pPreview->Clear();
    }
    RedrawAllViews();
    if (CToolWindow* window = GetWindow())
        window->DockTopRight(m_pView);
    ShowGuidance();
    ShowWindow(true);
    if (CToolWindow* window = GetWindow())
        window->FocusView();
}

// ---- sizes --------------------------------------------------------------------------------

void CCastRetentionAreaTZDlg::ReadDiameterField(int id, float& radius)
{
    // Size entries count only once a contour exists; until then the text is neither checked nor
    // taken over.
    if (!m_bContourDefined)
        return;
    float value = 0.0f;
    const bool read = ReadFloat(GetItemText(id), value);
    const float newRadius = value / 2.0f;
    // Text that is no number, or a size outside the limits, puts the current diameter back into
    // the field and leaves the radius alone. The limits apply to the radius, so an entry of 3 is
    // tested as 1.5.
    if (!read || newRadius < MinRadius || newRadius > MaxRadius) {
        SetItemText(id, FormatDiameter(radius));
        return;
    }
    // Merely leaving a field unchanged should not trigger the costly rebuild of all rings.
    if (newRadius != radius) {
        radius = newRadius;
        OnCurveChanged(nullptr);
    }
}

void CCastRetentionAreaTZDlg::OnKillFocusXDiameter() { ReadDiameterField(IdXDiameter, m_fXRadius); }
void CCastRetentionAreaTZDlg::OnKillFocusYDiameter() { ReadDiameterField(IdYDiameter, m_fYRadius); }
void CCastRetentionAreaTZDlg::OnKillFocusHoleDiameter() { ReadDiameterField(IdHoleDiameter, m_fHoleRadius); }

void CCastRetentionAreaTZDlg::OnCommand(int id, int notifyCode)
{
    // Typed sizes are taken over when a field loses the focus. OnOKButton reads no fields itself,
    // so it relies on this having happened.
    if (notifyCode == NotifyKillFocus) {
        if (id == IdXDiameter)
            OnKillFocusXDiameter();
        else if (id == IdYDiameter)
            OnKillFocusYDiameter();
        else if (id == IdHoleDiameter)
            OnKillFocusHoleDiameter();
        return;
    }
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IdDefine:
        OnDefine();
        break;
    case IdAddStops:
        OnAddStops();
        break;
    case IdOk:
        OnOKButton();
        break;
    case IdCancel:
        OnCancelButton();
        break;
    case IdFinish:
        Cancel();
        break;
    default:
        break;
    }
}

bool CCastRetentionAreaTZDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    const bool shift = (keyFlags & MouseKeyShift) != 0;
    // A usual wheel notch of 120 gives 0.05 on the radius, which is 0.1 on the shown diameter.
    // Turning back gives a negative step.
    const float step = static_cast<float>(delta) / 2400.0f;
    // While stops are being placed the wheel scales them and leaves the rings alone. Returning
    // false with Shift held reports the event as not handled here.
    if (m_bStopMode) {
        if (shift)
            return false;
        m_fStopScale = Clamp(m_fStopScale + step, MinStopScale, MaxStopScale);
        UpdateStopPreview();
        RedrawAllViews();
        return true;
    }
    if (!m_bContourDefined || (!shift && !m_bXHeld && !m_bYHeld))
        return false;
    // Shift wins over a held X or Y key. All three radii get the same step, not the same factor,
    // so their differences persist until one of them reaches a limit.
    if (shift) {
        m_fXRadius = Clamp(m_fXRadius + step, MinWheelRadius, MaxWheelRadius);
        m_fYRadius = Clamp(m_fYRadius + step, MinWheelRadius, MaxWheelRadius);
        m_fHoleRadius = Clamp(m_fHoleRadius + step, MinWheelRadius, MaxWheelRadius);
        ShowDiameters();
    } else if (m_bXHeld) {
        // The opening grows along with the width, so the X key changes two fields; height stays as
        // it is.
        m_fXRadius = Clamp(m_fXRadius + step, MinWheelRadius, MaxWheelRadius);
        m_fHoleRadius = Clamp(m_fHoleRadius + step, MinWheelRadius, MaxWheelRadius);
        SetItemText(IdXDiameter, FormatDiameter(m_fXRadius));
        SetItemText(IdHoleDiameter, FormatDiameter(m_fHoleRadius));
    } else {
        m_fYRadius = Clamp(m_fYRadius + step, MinWheelRadius, MaxWheelRadius);
        SetItemText(IdYDiameter, FormatDiameter(m_fYRadius));
    }
    OnCurveChanged(nullptr);
    return true;
}

// ---- OK, Cancel, end ------------------------------------------------------------------------

void CCastRetentionAreaTZDlg::OnOKButton()
{
    if (IsWindowDestroyed() || !m_pPreview)
        return;
    // Stops and offset are copied before finalizing, because UniteElements marks the stops and
    // cuts tubes out of the offset. The record must hold the state before that, so that a reopened
    // area starts from the uncut offset.
    std::vector<CObjTriMesh> stops = m_Stops;
    CObjTriMesh offsetCopy;
    if (CObjTriMesh* offset = FindOffset())
        offsetCopy = *offset;
    int result = -1;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kFinalizingString, "Finalizing...", 0);
        result = FinalizeConstruction();
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready", 0);
    }
    // On failure the tool stays open and neither the remembered sizes nor the parameter record are
    // written.
    if (result != 0) {
        orvena::platform::Ui().Message(GetText(kFinalizeFailedString, "Finalizing failed!"),
                                       orvena::platform::MsgButtons::Ok);
        RedrawAllViews();
        return;
    }
    CastRetentionMemory& memory = RememberedRetentionSizes();
    memory.diameters[0] = 2.0f * m_fXRadius;
    memory.diameters[1] = 2.0f * m_fYRadius;
    memory.diameters[2] = 2.0f * m_fHoleRadius;
    // The record's int32 after the radii holds the stop scale's float bits.
    const float radii[3] = {m_fXRadius, m_fYRadius, m_fHoleRadius};
    int32_t scaleBits = 0;
    std::memcpy(&scaleBits, &m_fStopScale, sizeof scaleBits);
    // The list holds pointers into the local copy, which must therefore not change or end before
    // the record has been stored.
    std::vector<const CObjTriMesh*> stopList;
    for (const CObjTriMesh& stop : stops)
        stopList.push_back(&stop);
    m_pPreview->m_ParamRecord.StoreRetentionAreaTZ(radii, scaleBits, &m_Contour, &offsetCopy, stopList);
    m_pPreview->BuildReducedMesh(0.02f);
    if (m_pDoc) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    DestroyWindow();
}

int CCastRetentionAreaTZDlg::FinalizeConstruction()
{
    // The union takes the rings the builder kept from its last build, not the preview's triangles,
    // so the latest BuildElements call decides what is finalized.
    if (m_Builder.UniteElements(*m_pPreview, m_Stops) < 0)
        return -1;
    // The construction fits the model: without one there is nothing to fit.
    if (!m_pModel)
        return -1;
    // The result goes into a separate mesh, so a failed subtraction leaves the united rings in the
    // preview instead of a partial difference.
    CObjTriMesh difference;
    CORVABoole boole;
    if (boole.Subtract(*m_pPreview, *m_pModel, difference) != 0)
        return -1;
    m_pPreview->SwapGeometry(difference);
    m_pPreview->ComputeBoundingBox();
    m_pPreview->SetStatus("CastConst");
    m_pPreview->SetColor(ConstructionColour);
    m_pPreview->m_cDrawFlags = 0;
    // The clock value makes the tag, for example "1700000000_tag". Construction and offset must
    // receive the same string, as InitFromExistingArea finds the offset through it.
    const std::string tag = StrPrintf("%lu_tag", static_cast<unsigned long>(orvena::platform::Clock().Now()));
    if (CObjTriMesh* offset = FindOffset()) {
        offset->SetName("RetentionOffset");
        offset->SetTag(tag);
    }
    m_pPreview->SetTag(tag);
    return 0;
}

void CCastRetentionAreaTZDlg::OnCancelButton()
{
    if (IsWindowDestroyed())
        return;
    m_bContourDefined = 0;
    if (m_pDoc) {
        m_pDoc->m_Undo.CancelStep();
    }
    // The cancelled step takes back the objects created in it, so the pointer is dropped before
    // the window's end can lead to any further use.
    m_pPreview = nullptr;
    DestroyWindow();
}

void CCastRetentionAreaTZDlg::PostNcDestroy()
{
    // This clean-up runs after OK as well as after Cancel: the contour is removed in both cases,
    // since an accepted area carries its own copy in the parameter record.
    if (m_pDoc) {
        if (CORVAObject* line = m_pDoc->GetObjects().FindByName(kContourName))
            m_pDoc->GetObjects().DeleteById(line->GetId());
        m_pDoc->SetCastObjectsDisplayMode(ShadedMode);
    }
    if (m_pAntagonist) {
        m_pAntagonist->SetVisible(m_nAntagonistVisible);
        m_pAntagonist->m_fTransparency = m_fAntagonistTransparency;
        m_pAntagonist->SetDisplayMode(m_nAntagonistDisplayMode);
    }
    RedrawAllViews();
    CInteractionDlg::PostNcDestroy();
}

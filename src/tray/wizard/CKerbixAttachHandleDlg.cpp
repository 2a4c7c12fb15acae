// The attach handle tool: element lists, the first placement with its fold
// distance, the hover handles, moving, turning, the wheel, and the merge on
// OK or the undo on Cancel.
#include "tray/wizard/CKerbixAttachHandleDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/NumericLocale.h"
#include "core/Vec3.h"
#include "document/CCastIO.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/StepToolSupport.h"

namespace {

using orvena::core::Dot3;
using orvena::core::Sub3;

constexpr int kLoadFailedString = 223;
constexpr int kPickHintString = 440;
constexpr int kMoveHintString = 398;
constexpr int kAxisHintString = 399;
constexpr int kVerticalHintString = 400;
constexpr int kWaxCaptionString = 403;
constexpr int kWaxLabelString = 404;
constexpr int kUndoLabelString = 547;
constexpr int kOffTrayString = 61302;

constexpr const char* kOccPlaneName = "OccPlane";
constexpr const char* kOptDirName = "OptDir";
constexpr const char* kFoldPointName = "FoldPoint";
constexpr const char* kNoGoName = "NoGoArea";
constexpr const char* kWorkModelName = "WorkModel";
constexpr const char* kAttachmentName = "Attachment";
constexpr const char* kWaxGeometryName = "WaxGeometry";

// One entry of the built-in list. The mode decides which of the two lists it joins, the name
// stands in when string nameId is not available, a fold vertex of -1 means none, and a nonzero
// fixedSize keeps the wheel from scaling the element.
struct BuiltInElement {
    int mode;
    const char* file;
    int nameId;
    const char* name;
    int32_t foldVertex;
    int32_t fixedSize;
};

// The elements of the built-in geometry package; their fold vertices are
// indices into the package's meshes as loaded.
constexpr BuiltInElement kBuiltIn[] = {
    {1, "Quenta_OK_Adapter.ois", 460, "Quenta Upper Adapter", 10521, 0},
    {1, "Quenta_UK_Adapter.ois", 461, "Quenta Lower Adapter", 10966, 0},
    {1, "Quenta_OK_Breit.ois", 467, "Quenta Upper Adapter Bold", 7887, 0},
    {1, "Quenta_UK_Breit.ois", 468, "Quenta Lower Adapter Bold", 43268, 0},
    {1, "AdapterU.ois", 459, "Adapter U", 4125, 0},
    {1, "AdapterA.ois", 432, "Adapter A", 3907, 1},
    {1, "AdapterAFlat.ois", 433, "Adapter A Flat", 3641, 1},
    {1, "Holder2.ois", 418, "Pin", 1282, 0},
    {1, "Cylinder+.ois", 419, "Cylinder", -1, 0},
    {1, "BaseCube.ois", 420, "Cube", -1, 0},
    {1, "SkateBoard+.ois", 421, "Skateboard", -1, 0},
    {2, "Cylinder+.ois", 419, "Cylinder", -1, 0},
    {2, "BaseCube.ois", 420, "Cube", -1, 0},
    {2, "SkateBoard+.ois", 421, "Skateboard", -1, 0},
};

// Rotation matrix (row-major, the math core's order) and translation into a transform.
CORVAQTrafo TrafoFrom(const float* R, const float* t)
{
    // The transform stores its rotation column by column, as ApplyToPoint reads it, so the
    // row-major R is passed by columns: R[0], R[3], R[6] is the first one.
    CORVAQTrafo trafo;
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
    return trafo;
}

// Sets the shift alone and relies on a default CORVAQTrafo carrying no rotation.
CORVAQTrafo Translation(const float* d)
{
    CORVAQTrafo trafo;
    trafo.m_dTx = d[0];
    trafo.m_dTy = d[1];
    trafo.m_dTz = d[2];
    return trafo;
}

// Transforms p in place. Positions take the translation, directions must not: with a shift of 5
// along x and no rotation, the axis (1, 0, 0) has to stay (1, 0, 0) and not become (6, 0, 0).
void ApplyToPoint(const CORVAQTrafo& trafo, float* p, bool translate)
{
    const double* R = trafo.m_dR;
    // Copied first, since p is overwritten while all three coordinates are still needed.
    const double x = p[0], y = p[1], z = p[2];
    p[0] = static_cast<float>(R[0] * x + R[3] * y + R[6] * z + (translate ? trafo.m_dTx : 0.0));
    p[1] = static_cast<float>(R[1] * x + R[4] * y + R[7] * z + (translate ? trafo.m_dTy : 0.0));
    p[2] = static_cast<float>(R[2] * x + R[5] * y + R[8] * z + (translate ? trafo.m_dTz : 0.0));
}

// Turns the angle between two vectors into the angle between their lines, from 0 to a quarter
// turn: 120 degrees becomes 60, and 60 stays.
float FoldAngle(float a)
{
    const float pi = std::numbers::pi_v<float>;
    return a > pi / 2.0f ? pi - a : a;
}

// Makes the grid available for the ray tests of UpdateHover. An empty mesh has no edge length to
// size the cells by and is skipped.
void PrepareGrid(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() > 0)
        mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
}

}   // namespace

CKerbixAttachHandleDlg::CKerbixAttachHandleDlg() : CStepToolDlg(Template) { pickMode = PickModeObjects; }

// The timer's callback holds `this`, so it must not outlive the tool.
CKerbixAttachHandleDlg::~CKerbixAttachHandleDlg() { StopVerticalTimer(); }

CKerbixAttachHandleDlg* CKerbixAttachHandleDlg::Open(CInteractionDlg* owner, int mode, CORVAObject* baseObject)
{
    auto* tool = new CKerbixAttachHandleDlg;
    // Mode and object list have to be set before OpenStepTool, because OnInitDialog reads both. A
    // mode other than ModeWaxGeometry counts as ModeAttachment.
    tool->m_nMode = mode == ModeWaxGeometry ? ModeWaxGeometry : ModeAttachment;
    tool->SetObjectList({baseObject});
    return OpenStepTool(tool, owner, tool->m_pEnded, Template);
}

void CKerbixAttachHandleDlg::SetHint(const std::string& text)
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 1);
}

const std::vector<CKerbixAttachHandleDlg::Element>& CKerbixAttachHandleDlg::GetElements() const
{
    return m_nMode == ModeWaxGeometry ? m_vWaxElements : m_vAttachments;
}

// ---- opening and the end -------------------------------------------------------------------

bool CKerbixAttachHandleDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_nSelected = 0;
    PlaceInView();
    // Has to come before the combo box is filled, which takes its entries from these lists.
    FillElementLists();
    CToolWindow* window = GetWindow();
    if (window) {
        window->ResetContent(IdElement);
        const std::vector<Element>& list = GetElements();
        // The entries keep the order of the list, so the combo box index, m_nSelected and the
        // index in a selection command all name the same element.
        for (size_t i = 0; i < list.size(); ++i)
            window->AddItem(IdElement, list[i].name, static_cast<int>(i));
        if (m_nMode == ModeWaxGeometry) {
            window->SetCaption(Text(kWaxCaptionString, "Attach Geometry"));
            window->SetItemText(IdElementLabel, Text(kWaxLabelString, "Geometry:"));
        }
        window->SetCurrentItem(IdElement, m_nSelected);
    }

    m_pBase = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects[0]);
    if (m_pDoc) {
        m_pNoGo = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kNoGoName));
        // The work model is needed only for attachments, where it can hide the element from the
        // cursor in UpdateHover.
        if (m_nMode == ModeAttachment)
            m_pWorkModel = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kWorkModelName));
    }
    // The element stands along the occlusal plane's normal, else along the
    // insertion direction; without either (or without a target) there is
    // nothing to place on, and the tool ends at once, not accepted.
    bool haveUp = false;
    if (m_pDoc) {
        auto* plane = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kOccPlaneName));
        auto* direction = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kOptDirName));
        if (plane && plane->GetNumTriangles() > 0) {
            plane->ComputeTriangleNormalAt(0, m_fUp);
            haveUp = true;
        } else if (direction && !direction->m_vPoints.empty()) {
            const CORVAPt& p = direction->m_vPoints[0];
            m_fUp[0] = p.nx;
            m_fUp[1] = p.ny;
            m_fUp[2] = p.nz;
            haveUp = true;
        }
        // The direction must have unit length, because distances in millimetres are multiplied by
        // it later. One of zero length cannot be normalized and counts as missing.
        haveUp = haveUp && m_pMathCore->Normalize(m_fUp[0], m_fUp[1], m_fUp[2]) == 0;
    }
    // Nothing has been placed at this point, so PostNcDestroy has no undo step to take back.
    if (!m_pBase || m_pBase->GetNumTriangles() == 0 || !haveUp || !m_pDoc) {
        DestroyWindow();
        return true;
    }
    m_bStarted = true;
    PrepareGrid(*m_pBase);
    if (m_pWorkModel)
        PrepareGrid(*m_pWorkModel);
    // Stays disabled until OnPicked has placed an element; Finish reads this state as a
    // precondition.
    if (window)
        window->EnableControl(IdOk, false);
    BuildRotationRings();
    SetHint(Text(kPickHintString, "LMB to pick"));
    RedrawAllViews();
    return true;
}

void CKerbixAttachHandleDlg::FillElementLists()
{
    // Custom elements come before the built-in ones, so the built-in indices shift with the number
    // of custom packages: with two custom adapters the first built-in attachment has index 2. The
    // opening choice, index 0, is then a custom one.
    m_vAttachments.clear();
    m_vWaxElements.clear();
    CCastIO io;
    CCastIO::CustomElementLists custom;
    io.ListCustomElements(custom);
    // Line 1 of a package's "info.txt" is the adapter's fold vertex.
    for (size_t i = 0; i < custom.adapterPaths.size(); ++i) {
        Element e;
        e.file = custom.adapterPaths[i];
        // The lists are parallel but may differ in length; a missing name becomes empty, a missing
        // fold vertex -1 and a missing size flag 0.
        e.name = i < custom.adapterNames.size() ? custom.adapterNames[i] : std::string();
        e.foldVertex = i < custom.adapterTypes.size() ? custom.adapterTypes[i] : -1;
        e.fixedSize = i < custom.adapterFixedSize.size() ? custom.adapterFixedSize[i] : 0;
        m_vAttachments.push_back(e);
    }
    for (size_t i = 0; i < custom.geometryPaths.size(); ++i) {
        Element e;
        e.file = custom.geometryPaths[i];
        e.name = i < custom.geometryNames.size() ? custom.geometryNames[i] : std::string();
        e.fixedSize = i < custom.geometryFixedSize.size() ? custom.geometryFixedSize[i] : 0;
        m_vWaxElements.push_back(e);
    }
    for (const BuiltInElement& b : kBuiltIn) {
        Element e{b.file, Text(b.nameId, b.name), b.foldVertex, b.fixedSize};
        (b.mode == ModeAttachment ? m_vAttachments : m_vWaxElements).push_back(e);
    }
}

// Builds three circles about the origin in the element's own frame, ring k lying perpendicular to
// axis k. PlaceElement carries them to the element on the first placement; from then on they
// follow each move and turn.
void CKerbixAttachHandleDlg::BuildRotationRings()
{
    for (CObjPtCloud& ring : m_Rings)
        ring.Clear();
    // The starting point is not repeated at the end, since drawClosed joins the last point to the
    // first.
    for (int i = 0; i < RingPoints; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(RingPoints) * 2.0f * std::numbers::pi_v<float>;
        const float c = RingRadius * std::cos(a);
        const float s = RingRadius * std::sin(a);
        const float p1[3] = {0.0f, c, s};
        const float p2[3] = {c, 0.0f, s};
        const float p3[3] = {c, s, 0.0f};
        m_Rings[0].AddPoint(CORVAPt::At(p1));
        m_Rings[1].AddPoint(CORVAPt::At(p2));
        m_Rings[2].AddPoint(CORVAPt::At(p3));
    }
    for (CObjPtCloud& ring : m_Rings) {
        ring.ComputeBoundingBox();
        ring.m_cDrawFlags |= CObjPtCloud::drawClosed;
        ring.SetDisplayMode(dispPolyline);
    }
}

void CKerbixAttachHandleDlg::PlaceInView()
{
    if (CToolWindow* window = GetWindow())
        window->DockBottomLeft(m_pView, DockMargin);
}

void CKerbixAttachHandleDlg::OnOK() { Finish(); }

void CKerbixAttachHandleDlg::OnCancel() { DestroyWindow(); }

void CKerbixAttachHandleDlg::OnCommand(int id, int notifyCode)
{
    if (id == IdElement && notifyCode == NotifySelChange)
        OnSelectElement();
}

void CKerbixAttachHandleDlg::StopVerticalTimer()
{
    // An id of 0 stands for no running timer, so repeated calls do nothing more.
    if (m_nTimerId > 0)
        orvena::platform::Timers().StopTimer(m_nTimerId);
    m_nTimerId = 0;
}

void CKerbixAttachHandleDlg::PostNcDestroy()
{
    StopVerticalTimer();
    m_bVerticalMove = false;
    // A tool that ends in the middle of a drag would otherwise leave the view with its navigation
    // switched off.
    if (m_nDragMode != DragNone && m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
    m_nDragMode = DragNone;
    // Finish sets m_nSuccess before it destroys the window, so a merged element is not taken back
    // here.
    if (m_nSuccess == 0 && m_bPlaced && m_pDoc && m_pElement) {
        // The placement's undo step takes the element out again. Should the
        // step no longer hold it, the element leaves the document directly.
        const std::vector<int>& created = m_pDoc->m_Undo.GetCreatedIds();
        const int id = m_pElement->GetId();
        if (std::find(created.begin(), created.end(), id) != created.end()) {
            m_pDoc->m_Undo.CancelStep();
        } else if (m_pDoc->GetObjects().FindById(id) == m_pElement) {
            // The comparison of pointers above makes sure that the id still belongs to this
            // element and not to another object.
            m_pDoc->GetObjects().DeleteById(id);
        }
    }
    // Cleared before the redraw, so that GetMovingObject does not hand the views an element that
    // has just been removed.
    m_pElement = nullptr;
    m_bPlaced = false;
    EndInteraction();
    RedrawAllViews();
    // Must stay the last step, since the tool may be gone once it has been handed back.
    HandBackStepTool(this, m_pEnded, ToolCode, m_nSuccess);
}

// ---- the element list and the commands -----------------------------------------------------

void CKerbixAttachHandleDlg::GetElementList(std::vector<std::string>& names, int& index) const
{
    names.clear();
    // Remains -1 when there is no window, with the list of names empty.
    index = -1;
    const CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int n = window->GetItemCount(IdElement);
    for (int i = 0; i < n; ++i)
        names.push_back(window->GetItemString(IdElement, i));
    index = window->GetCurrentItem(IdElement);
}

void CKerbixAttachHandleDlg::OnSelectElement()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdElement);
    // Choosing the current element again does nothing, so its position and scaling are kept.
    if (selection < 0 || selection == m_nSelected || static_cast<size_t>(selection) >= GetElements().size())
        return;
    const int previous = m_nSelected;
    // Before the first placement the choice is only remembered; OnPicked loads it later.
    // Afterwards the element is exchanged at once, and LoadSelected needs the new index for that.
    m_nSelected = selection;
    if (m_bPlaced && !LoadAndPlaceElement(false)) {
        // The placed element stays as it was, and so does the choice, here
        // and in the wizard's copy of the list.
        m_nSelected = previous;
        window->SetCurrentItem(IdElement, previous);
        if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
            wizard->SetCurrentItem(m_nMode == ModeWaxGeometry ? WizardComboWaxGeometry : WizardComboAttachment,
                                   previous);
        orvena::platform::Ui().Message(Text(kLoadFailedString, "Error loading data!"));
    }
    window->FocusView();
}

void CKerbixAttachHandleDlg::HandleToolCommand(int code)
{
    if (code == CommandOk) {
        Finish();
    } else if (code == CommandCancel) {
        DestroyWindow();
    } else if (code >= CommandSelectBase) {
        // The remaining codes carry a list index: CommandSelectBase + 3 selects entry 3. Indices
        // beyond the list are ignored.
        CToolWindow* window = GetWindow();
        const int index = code - CommandSelectBase;
        if (window && index < window->GetItemCount(IdElement)) {
            // OnSelectElement reads its choice back from the combo box, so the entry has to be set
            // first.
            window->SetCurrentItem(IdElement, index);
            OnSelectElement();
        }
    }
}

void CKerbixAttachHandleDlg::OnWizardMessage(int code, void* /*pointer*/) { HandleToolCommand(code); }

// Merges the placed element into the base and ends the tool. It returns 0 on success and -1 when
// it is not ready or the merge fails; the tool then stays open with its element.
int CKerbixAttachHandleDlg::Finish()
{
    CToolWindow* window = GetWindow();
    // The wizard's command can arrive while the button is still disabled, so readiness is checked
    // here too.
    if (!window || !window->IsControlEnabled(IdOk) || !m_bPlaced || !m_pElement || !m_pBase)
        return -1;
    // Moving, turning and scaling leave the box, the grid or the normals behind the mesh, so all
    // three are renewed before the core works with it.
    m_pElement->ComputeBoundingBox();
    m_pElement->BuildMeshGrid(3.0f * m_pElement->GetAverageEdgeLength());
    m_pElement->UpdateNormals();
    CORVAKerbixCore core;
    int result;
    if (m_nMode == ModeWaxGeometry)
        result = core.UniteElement(*m_pBase, *m_pElement);
    else if (!CORVAKerbixCore::ElementMeetsTray(*m_pBase, *m_pElement)) {
        // An element clear of the tray would stay a loose part that the merge
        // cannot join: the tool stays open, the element as it was, so that
        // the user can move it onto the tray.
        orvena::platform::Ui().Message(Text(kOffTrayString,
                                            "The element does not reach the tray and would not be merged. Move it onto "
                                            "the tray (the wheel over its centre moves it up and down), then press OK "
                                            "again."));
        return -1;
    } else
        result = core.TrimElementAtTray(*m_pBase, *m_pElement, m_pNoGo, m_nFoldVertex >= 0 ? 1 : 0);
    if (result != 0)
        return -1;
    // The union took the element out of the document and deleted it.
    if (m_nMode == ModeWaxGeometry)
        m_pElement = nullptr;
    // Saved only after the merge has succeeded, so that the saved state contains its result.
    if (m_pDoc && m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    // Has to precede DestroyWindow: while it is 0, PostNcDestroy undoes the placement.
    m_nSuccess = 1;
    DestroyWindow();
    return 0;
}

// ---- placing -------------------------------------------------------------------------------

bool CKerbixAttachHandleDlg::LoadSelected(CObjTriMesh& mesh) const
{
    const std::vector<Element>& list = GetElements();
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= list.size())
        return false;
    // A file that loads but holds no triangles is treated as a failure, since the grid and the ray
    // tests need a surface.
    return CCastIO().LoadGeometryByName(list[static_cast<size_t>(m_nSelected)].file, mesh) == 0 &&
           mesh.GetNumTriangles() > 0;
}

void CKerbixAttachHandleDlg::OnObjectPicked(CORVAObject* object, int /*pointIndex*/, int elementIndex,
                                            const float hitPoint[3], int flags)
{
    OnPicked(object, flags, elementIndex, hitPoint);
}

void CKerbixAttachHandleDlg::OnPicked(CORVAObject* /*object*/, int /*flags*/, int /*index*/, const float point[3])
{
    // Only the first valid pick places an element; later changes of position go through dragging
    // and the wheel.
    if (m_bPlaced || !m_pDoc || !point)
        return;
    // An element that does not load is never placed: the views stay in
    // picking mode and the document as it was.
    CObjTriMesh loaded;
    if (!LoadSelected(loaded)) {
        orvena::platform::Ui().Message(Text(kLoadFailedString, "Error loading data!"));
        return;
    }
    // m_fOrigin travels with the element from now on, while m_fPicked stays put as the reference
    // for the height limit in OnMouseWheel.
    orvena::core::Copy3(point, m_fOrigin);
    orvena::core::Copy3(point, m_fPicked);
    if (m_pView)
        m_pView->EndInteractionMode(false);
    SetHint(std::string());
    auto* element = new CObjTriMesh;
    // The step is opened before the object is added, and the new id is entered in it below.
    // PostNcDestroy looks for that id to decide whether cancelling the step removes the element.
    m_pDoc->m_Undo.BeginStep(Text(kUndoLabelString, "Library Tooth"));
    m_pDoc->AddObject(nullptr, element, 0);
    element->SetName(m_nMode == ModeWaxGeometry ? kWaxGeometryName : kAttachmentName);
    element->SetStatus(ElementStatus);
    element->SetColor(ElementColour);
    element->SetDisplayMode(ElementDisplayMode);
    m_pDoc->m_Undo.AddCreatedObjectId(element->GetId());
    m_pElement = element;
    // Set before PlaceElement, whose redraw asks GetMovingObject for the element.
    m_bPlaced = true;
    PlaceElement(loaded, true);
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IdOk, true);
    if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
        wizard->EnableControl(m_nMode == ModeWaxGeometry ? WizardOkWaxGeometry : WizardOkAttachment, true);
}

bool CKerbixAttachHandleDlg::LoadAndPlaceElement(bool first)
{
    if (!m_bPlaced || !m_pElement)
        return false;
    // Loaded into a separate mesh first, so that a failure leaves the placed element untouched.
    CObjTriMesh loaded;
    if (!LoadSelected(loaded))
        return false;
    PlaceElement(loaded, first);
    return true;
}

// Fills the element with the loaded mesh, finds the rotation and origin that stand it on the tray,
// corrects the height by the fold distance and transforms the mesh. With `first` false it keeps
// the origin's lateral position and the turned axes of the element before, but not its scaling, as
// the loaded mesh is only rotated and moved.
void CKerbixAttachHandleDlg::PlaceElement(CObjTriMesh& loaded, bool first)
{
    const Element& entry = GetElements()[static_cast<size_t>(m_nSelected)];
    // Before the element is replaced: the distance its fold vertex shows
    // now, which the new element keeps.
    float keptDistance = 0.0f;
    // Must be measured before Clear, while m_nFoldVertex still refers to the old mesh.
    const bool keepDistance = !first && MeasureFoldDistance(keptDistance);
    if (keepDistance)
        m_fFoldDistance = std::fabs(keptDistance);
    // The object itself is kept and only its contents are exchanged, so the id recorded in the
    // undo step stays valid.
    m_pElement->Clear();
    m_pElement->AppendMesh(loaded);
    // The cached centre and edge length belong to the old mesh and are marked as out of date.
    m_pElement->m_bCenterValid = 0;
    m_pElement->m_fAverageEdgeLength = -1.0f;
    // A fold vertex that names no vertex of the mesh (a custom package may
    // say anything) counts as none.
    m_nFoldVertex = m_nMode == ModeWaxGeometry ? -1 : entry.foldVertex;
    if (m_nFoldVertex < 0 || m_nFoldVertex >= m_pElement->GetNumPoints())
        m_nFoldVertex = -1;
    m_nFixedSize = entry.fixedSize;

    const float source[3] = {0.0f, 0.0f, 0.0f};
    // A and B are the element's own y and z axes. They are brought onto D and E, so the element's
    // z axis points along m_fUp at the first placement.
    const float A[3] = {0.0f, 1.0f, 0.0f};
    const float B[3] = {0.0f, 0.0f, 1.0f};
    float D[3], E[3];
    if (first) {
        CORVAKerbixCore().FindElementOrientation(*m_pBase, m_fOrigin, m_fUp, D);
        orvena::core::Copy3(m_fUp, E);
        if (m_nFoldVertex >= 0 && m_pApp) {
            // Shows in the result only when there is no fold plane. With one, the correction below
            // measures the lifted vertex and cancels the lift: a lift of 2 raises c by 2 and
            // lowers d by 2.
            const float lift = m_pApp->m_Settings.m_fDefHandlePenetration;
            for (int k = 0; k < 3; ++k)
                m_fOrigin[k] += lift * m_fUp[k];
        }
    } else {
        // The current axes are taken over, so turns made by the user survive the change of
        // element.
        orvena::core::Copy3(m_fAxis[1], D);
        orvena::core::Copy3(m_fAxis[2], E);
    }
    float R[9], t[3];
    m_pMathCore->ComputeTransformBetweenAxisPairs(source, m_fOrigin, A, D, B, E, R, t);

    float foldPoint[3];
    // The fold vertex is first transformed on its own to see how high it would stand; only then is
    // the origin corrected.
    if (m_nFoldVertex >= 0 && FoldPlane(foldPoint)) {
        const CORVAPt& v = m_pElement->m_vPoints[static_cast<size_t>(m_nFoldVertex)];
        const float p[3] = {v.x, v.y, v.z};
        float moved[3];
        m_pMathCore->TransformPoint(p, moved, R, t);
        const float c = m_pMathCore->SignedDistancePointPlane(moved, foldPoint, m_fUp);
        // Before any fold distance was shown (the element before had no fold
        // vertex) the new element takes the default one.
        const float target = first || !m_bFoldDistanceKnown ? (m_pApp ? m_pApp->m_Settings.m_fDefFoldDistance : 0.0f)
                                                            : m_fFoldDistance;
        // For a target of 3 and a measured height c of 5, d is -2 and the element goes down by 2
        // along m_fUp.
        const float d = target - c;
        const float shift[3] = {d * m_fUp[0], d * m_fUp[1], d * m_fUp[2]};
        for (int k = 0; k < 3; ++k)
            m_fOrigin[k] += shift[k];
        // At the first placement the rings still lie about their own origin and get the whole
        // transform further down, so shifting them here as well would count the shift twice.
        if (!first)
            for (CObjPtCloud& ring : m_Rings)
                ring.Transform(Translation(shift));
        // Computed again because the origin has moved since R and t were found.
        m_pMathCore->ComputeTransformBetweenAxisPairs(source, m_fOrigin, A, D, B, E, R, t);
    }
    m_Trafo = TrafoFrom(R, t);
    if (first) {
        // Column k of R is the direction in the world of the element's own axis k, hence the index
        // row * 3 + k.
        for (int k = 0; k < 3; ++k)
            for (int row = 0; row < 3; ++row)
                m_fAxis[k][row] = R[row * 3 + k];
        for (CObjPtCloud& ring : m_Rings)
            ring.Transform(m_Trafo);
    }
    m_pElement->Transform(m_Trafo);
    m_pElement->ComputeBoundingBox();
    m_pElement->BuildMeshGrid(m_pElement->GetAverageEdgeLength());
    UpdateFoldDistance();
    RedrawAllViews();
}

// The fold plane passes through the first point of "FoldPoint" with m_fUp as its normal. Without
// that point the result is false, and the fold distance is neither corrected, measured nor drawn.
bool CKerbixAttachHandleDlg::FoldPlane(float point[3]) const
{
    const auto* fold = m_pDoc ? dynamic_cast<const CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kFoldPointName))
                              : nullptr;
    if (!fold || fold->m_vPoints.empty())
        return false;
    const CORVAPt& p = fold->m_vPoints[0];
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
    return true;
}

bool CKerbixAttachHandleDlg::MeasureFoldDistance(float& distance) const
{
    float foldPoint[3];
    // Checks the vertex against the current mesh, because the index comes from the element list
    // and not from the mesh.
    if (!m_pElement || m_nFoldVertex < 0 || m_nFoldVertex >= m_pElement->GetNumPoints() || !FoldPlane(foldPoint))
        return false;
    const CORVAPt& v = m_pElement->m_vPoints[static_cast<size_t>(m_nFoldVertex)];
    const float p[3] = {v.x, v.y, v.z};
    distance = m_pMathCore->SignedDistancePointPlane(p, foldPoint, m_fUp);
    return true;
}

// Keeps the last known distance when the current element has no fold vertex, so that a later
// element with one can still take it over.
void CKerbixAttachHandleDlg::UpdateFoldDistance()
{
    float distance;
    if (MeasureFoldDistance(distance)) {
        m_fFoldDistance = std::fabs(distance);
        m_bFoldDistanceKnown = true;
    }
}

// ---- transforms ----------------------------------------------------------------------------

void CKerbixAttachHandleDlg::ApplyTransform(bool withOrigin)
{
    if (m_pElement)
        m_pElement->Transform(m_Trafo);
    if (withOrigin)
        ApplyToPoint(m_Trafo, m_fOrigin, true);
    else
        for (float* axis : m_fAxis)
            ApplyToPoint(m_Trafo, axis, false);
    for (CObjPtCloud& ring : m_Rings)
        ring.Transform(m_Trafo);
    // The grid still describes the old position. It is dropped here and built again by
    // UpdateHover, not at each step of a drag.
    if (m_pElement)
        m_pElement->DeleteMeshGrid();
    UpdateFoldDistance();
}

void CKerbixAttachHandleDlg::ScaleElement(float factor) { ScaleInFrame(-1, factor); }

void CKerbixAttachHandleDlg::ScaleElementAlongAxis(int axis, float factor)
{
    if (axis >= 0 && axis < 3)
        ScaleInFrame(axis, factor);
}

// Takes each vertex into the element's frame, scales it there and takes it back with the inverse.
// The origin therefore stays fixed: with axis 0 and factor 1.5 the local point (2, 1, 0) becomes
// (3, 1, 0).
void CKerbixAttachHandleDlg::ScaleInFrame(int axis, float factor)
{
    if (!m_pElement)
        return;
    // In the element's frame: axis -1 scales all three coordinates.
    const bool uniform = axis < 0;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float X[3] = {1.0f, 0.0f, 0.0f};
    const float Y[3] = {0.0f, 1.0f, 0.0f};
    const float Z[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeTransformBetweenFrames(m_fOrigin, zero, m_fAxis[0], X, m_fAxis[1], Y, m_fAxis[2], Z, R, t);
    for (CORVAPt& v : m_pElement->m_vPoints) {
        float p[3] = {v.x, v.y, v.z};
        m_pMathCore->TransformPoint(p, p, R, t);
        if (uniform) {
            for (float& c : p)
                c *= factor;
        } else {
            p[axis] *= factor;
        }
        m_pMathCore->InverseTransformPoint(p, p, R, t);
        v.x = p[0];
        v.y = p[1];
        v.z = p[2];
    }
    m_pElement->ComputeBoundingBox();
    // Sizes have changed, so the cached centre and average edge length no longer hold.
    m_pElement->m_bCenterValid = 0;
    m_pElement->m_fAverageEdgeLength = -1.0f;
    UpdateFoldDistance();
}

// Turns the element about the axis under the cursor. Which mouse direction counts, and with which
// sign, depends on how the axis lies on the screen, so that the element follows the hand.
void CKerbixAttachHandleDlg::RotateElementAboutAxis(int dx, int dy)
{
    if (!m_pView || m_nHover < HoverAxis1 || m_nHover > HoverAxis3)
        return;
    const float* A = m_fAxis[m_nHover - HoverAxis1];
    const float pi = std::numbers::pi_v<float>;
    int sx = 0, sy = 0;
    m_pView->MakeCurrent();
    m_pView->GetOpenGL().WorldToClient(m_fOrigin[0], m_fOrigin[1], m_fOrigin[2], sx, sy);
    float Rv[3], Uv[3], Vv[3];
    m_pView->GetOpenGL().GetRightVector(Rv);
    m_pView->GetOpenGL().GetUpVector(Uv);
    m_pView->GetOpenGL().GetViewDirection(Vv);
    int w = 1, h = 1;
    m_pView->GetClientSize(w, h);
    // A view of no width or height would otherwise lead to a division by zero.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Together with the factor 2 at the end, a drag over the full height is one full turn: 200
    // pixels in a view 800 high give pi / 4 here and a rotation of 90 degrees.
    const float av = static_cast<float>(dy) * pi / static_cast<float>(h);
    const float ah = -static_cast<float>(dx) * pi / static_cast<float>(w);
    const float c = m_pMathCore->AngleBetweenVectors(Vv, A);
    float a;
    // Between 45 and 135 degrees to the view direction the axis is seen from the side, otherwise
    // from its end.
    if (c > pi / 4.0f && c < 3.0f * pi / 4.0f) {
        // The axis lies rather in the screen plane.
        const float g = m_pMathCore->AngleBetweenVectors(Rv, A);
        const float u = m_pMathCore->AngleBetweenVectors(Uv, A);
        // An axis farther from the right vector than from the up vector stands rather upright, so
        // horizontal motion turns it; a lying axis is turned by vertical motion. The sign follows
        // from which way the axis points.
        if (FoldAngle(g) >= FoldAngle(u))
            a = u > pi / 2.0f ? ah : -ah;
        else
            a = g > pi / 2.0f ? -av : av;
    } else {
        // The axis points rather toward the viewer.
        if (std::fabs(av) <= std::fabs(ah))
            a = sy < m_nLastMouse[1] ? -ah : ah;
        else
            a = sx < m_nLastMouse[0] ? -av : av;
        // Seen from its other end, an axis turns in the opposite sense on the screen, which this
        // evens out.
        if (Dot3(Vv, A) < 0.0f)
            a = -a;
    }
    m_Trafo.SetRotationAboutAxis(m_fOrigin[0], m_fOrigin[1], m_fOrigin[2], A[0], A[1], A[2], 2.0 * a);
    ApplyTransform(false);
    RedrawToolOverlay();
}

// Turns about an axis in the screen plane at right angles to the drag; a drag as long as the
// shorter side of the view makes one full turn.
void CKerbixAttachHandleDlg::RotateElementFree(int dx, int dy)
{
    if (!m_pView)
        return;
    int w = 1, h = 1;
    m_pView->GetClientSize(w, h);
    const float side = static_cast<float>(std::max(1, std::min(w, h)));
    const float angle =
        2.0f * std::numbers::pi_v<float> *
        std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy)) /
        side;
    float a[3], b[3];
    m_pView->MakeCurrent();
    m_pView->ClientToWorld(0.0, 0.0, CursorDepth, a);
    // The pixel offset (dy, -dx) is the drag turned by a right angle: a drag of 10 to the right
    // gives (0, -10), a vertical axis. Without any motion the axis has no length and nothing is
    // turned.
    m_pView->ClientToWorld(static_cast<double>(dy), static_cast<double>(-dx), CursorDepth, b);
    float axis[3];
    Sub3(b, a, axis);
    if (m_pMathCore->Normalize(axis[0], axis[1], axis[2]) != 0)
        return;
    m_Trafo.SetRotationAboutAxis(m_fOrigin[0], m_fOrigin[1], m_fOrigin[2], axis[0], axis[1], axis[2], angle);
    ApplyTransform(false);
    RedrawToolOverlay();
}

// ---- the views' protocol -------------------------------------------------------------------

bool CKerbixAttachHandleDlg::ViewPoint(int x, int y, float out[3]) const
{
    if (!m_pView)
        return false;
    // The view's context has to be current before its projection is used.
    m_pView->MakeCurrent();
    return m_pView->ClientToWorld(x, y, CursorDepth, out);
}

// Finds what lies under the cursor. The tests run from the weakest to the strongest, each
// overwriting the code before it: body, rings, axis bars and finally the centre, so handles win
// even where the body covers them.
void CKerbixAttachHandleDlg::UpdateHover(int x, int y)
{
    if (!m_pView || !m_pElement || !m_pBase)
        return;
    // Moving, turning and scaling drop the element's grid, which the ray test needs.
    PrepareGrid(*m_pElement);
    const int before = m_nHover;
    int code = HoverNone;
    float S[3], corner[3], eye[3];
    ViewPoint(x, y, S);
    ViewPoint(x + HoverTolerancePixels, y + HoverTolerancePixels, corner);
    m_pView->GetViewDirection(eye);
    // One direction serves for each cursor position; only the start point S changes with the
    // pixel.
    const float dir[3] = {-eye[0], -eye[1], -eye[2]};
    float step[3];
    Sub3(corner, S, step);
    // The pick tolerance as a length in the world. It is the diagonal of the pixel square, so n
    // tolerance pixels give about 1.41 n pixels, and it shrinks as the view is zoomed in.
    const float e = std::sqrt(Dot3(step, step));

    // The nearest hit along the ray of a mesh, or a negative value for none.
    const auto hitDistance = [&](CObjTriMesh* mesh) {
        if (!mesh || mesh->GetNumTriangles() == 0)
            return -1.0f;
        const CORVAMeshGrid* grid = mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
        if (!grid)
            return -1.0f;
        int triangle = -1;
        float hit[3];
        const float d = grid->IntersectRay(S, dir, triangle, hit, nullptr);
        return triangle >= 0 ? d : -1.0f;
    };
    const float f = hitDistance(m_pBase);
    const float g = m_nMode == ModeAttachment ? hitDistance(m_pWorkModel) : -1.0f;
    const float hDist = hitDistance(m_pElement);
    // The element counts only when it is hit first, before the tray and the work model; a negative
    // distance means that the mesh was not hit and cannot hide it.
    if (hDist >= 0.0f && (f < 0.0f || hDist < f) && (g < 0.0f || hDist < g))
        code = HoverBody;
    for (int k = 0; k < 3; ++k) {
        int index = -1, element = -1;
        float hit[3];
        if (m_Rings[k].PickPolyline(S, dir, e * e, &index, &element, hit) >= 0.0f && index >= 0)
            code = HoverAxis1 + k;
    }
    for (int k = 0; k < 3; ++k) {
        float c0[3], c1[3];
        for (int i = 0; i < 3; ++i) {
            c0[i] = m_fOrigin[i] - AxisHalfLength * m_fAxis[k][i];
            c1[i] = m_fOrigin[i] + AxisHalfLength * m_fAxis[k][i];
        }
        float first[3], second[3];
        if (m_pMathCore->IntersectLineFiniteCylinder(S, dir, c0, c1, e, first, second) > 0)
            code = HoverAxis1 + k;
    }
    if (m_pMathCore->SquaredDistancePointLine(m_fOrigin, S, dir) < e * e)
        code = HoverCentre;
    m_nHover = code;
    // While a vertical move is running, its handle and hint stay on whatever the cursor touches;
    // OnTimer shows the current hint afterwards.
    if (code != before && !m_bVerticalMove) {
        // The hover changes only the handles the overlay draws.
        RedrawToolOverlay();
        ShowHoverHint();
    }
}

void CKerbixAttachHandleDlg::ShowHoverHint()
{
    switch (m_nHover) {
    case HoverBody:
        SetHint(Text(kMoveHintString, "LMB to move, wheel to zoom element"));
        break;
    case HoverCentre:
        SetHint(Text(kVerticalHintString, "Wheel to move element vertically"));
        break;
    case HoverAxis1:
    case HoverAxis2:
    case HoverAxis3:
        SetHint(Text(kAxisHintString, "LMB to move, RMB to rotate, wheel to zoom element"));
        break;
    default:
        SetHint(std::string());
        break;
    }
}

void CKerbixAttachHandleDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_bPlaced)
        return;
    if (m_nDragMode == DragMove) {
        m_bMoved = true;
        if (x == m_nLastMouse[0] && y == m_nLastMouse[1])
            return;
        // The step is the part of the cursor's motion at right angles to m_fUp: with m_fUp = (0,
        // 0, 1), a motion of (2, 1, 3) moves the element by (2, 1, 0).
        float P[3], foot[3];
        if (!ViewPoint(x, y, P))
            return;
        // The element slides in the plane perpendicular to the up direction.
        m_pMathCore->ProjectPointOnPlane(P, m_fLastWorld, m_fUp, foot);
        float d[3];
        Sub3(foot, m_fLastWorld, d);
        m_Trafo = Translation(d);
        m_nLastMouse[0] = x;
        m_nLastMouse[1] = y;
        // The unprojected point becomes the next reference, so each step measures only the motion
        // since the last one.
        orvena::core::Copy3(P, m_fLastWorld);
        ApplyTransform(true);
        RedrawToolOverlay();
        return;
    }
    if (m_nDragMode == DragTurn) {
        m_bMoved = true;
        // The method reads the previous cursor position from m_nLastMouse, which is therefore
        // updated only after it.
        RotateElementAboutAxis(x - m_nLastMouse[0], y - m_nLastMouse[1]);
        m_nLastMouse[0] = x;
        m_nLastMouse[1] = y;
        return;
    }
    // With a button held the move belongs to the view's navigation, and the hover is left as it
    // is.
    if ((flags & (MouseKeyLeft | MouseKeyRight | MouseKeyMiddle)) == 0)
        UpdateHover(x, y);
}

bool CKerbixAttachHandleDlg::OnMouseDrag(int /*x*/, int /*y*/, int /*flags*/) { return m_nDragMode != DragTurn; }

void CKerbixAttachHandleDlg::StartDrag(int mode, int x, int y)
{
    m_nDragMode = mode;
    m_nLastMouse[0] = x;
    m_nLastMouse[1] = y;
    ViewPoint(x, y, m_fLastWorld);
    m_bMoved = false;
    if (m_pView) {
        // Saved before it is switched off; EndDrag restores it, or PostNcDestroy when the tool
        // ends during the drag.
        m_nSavedNavigation = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(CORVAView::NavNothing);
    }
}

void CKerbixAttachHandleDlg::EndDrag(int x, int y, int flags)
{
    // ApplyTransform does not refresh the box and the centre, so this is made up for once at the
    // end of a drag.
    if (m_bMoved && m_pElement) {
        m_pElement->ComputeBoundingBox();
        m_pElement->m_bCenterValid = 0;
    }
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
    m_nDragMode = DragNone;
    // With the drag mode already cleared, this call goes on to the hover test at the place of
    // release.
    OnMouseMove(x, y, flags);
}

void CKerbixAttachHandleDlg::OnLButtonDown(int x, int y, int /*flags*/)
{
    // Each handle can start a move, not just the body. The test for DragNone keeps a second button
    // from starting another drag, which would save the switched-off navigation as the one to
    // restore.
    if (m_bPlaced && m_nHover != HoverNone && !m_bVerticalMove && m_nDragMode == DragNone)
        StartDrag(DragMove, x, y);
}

void CKerbixAttachHandleDlg::OnLButtonUp(int x, int y, int flags)
{
    // Only the button that started a drag ends it; releasing the other one changes nothing.
    if (m_nDragMode == DragMove)
        EndDrag(x, y, flags);
}

void CKerbixAttachHandleDlg::OnRButtonDown(int x, int y, int /*flags*/)
{
    if (m_bPlaced && m_nHover >= HoverAxis1 && m_nHover <= HoverAxis3 && !m_bVerticalMove && m_nDragMode == DragNone)
        StartDrag(DragTurn, x, y);
}

void CKerbixAttachHandleDlg::OnRButtonUp(int x, int y, int flags)
{
    if (m_nDragMode == DragTurn)
        EndDrag(x, y, flags);
}

// Over the centre the wheel moves the element along m_fUp, over the body it scales the whole
// element, and over an axis it scales along that axis. The result is false when the wheel is not
// meant for the element.
bool CKerbixAttachHandleDlg::OnMouseWheel(int /*keyFlags*/, int delta, int /*x*/, int /*y*/)
{
    if (!m_bPlaced || !m_pElement)
        return false;
    if (m_nHover == HoverNone && !m_bVerticalMove)
        return false;
    if (m_nHover == HoverCentre || m_bVerticalMove) {
        const float step = static_cast<float>(delta) / WheelUnitsPerMm;
        const float height = m_pMathCore->SignedDistancePointPlane(m_fOrigin, m_fPicked, m_fUp);
        // The height is taken before the step, so the last step may go a little past the limit.
        // Beyond it only steps leading back are accepted.
        if (!((step > 0.0f && height > MaxVerticalOffset) || (step < 0.0f && height < -MaxVerticalOffset))) {
            const float d[3] = {step * m_fUp[0], step * m_fUp[1], step * m_fUp[2]};
            m_Trafo = Translation(d);
            ApplyTransform(true);
            RedrawToolOverlay();
        }
        // The centre moves away from under the cursor with each step. This flag keeps the wheel on
        // the vertical move until no step has come for VerticalMoveMs; each new one starts the
        // time again.
        m_bVerticalMove = true;
        StopVerticalTimer();
        m_nTimerId = orvena::platform::Timers().StartTimer(VerticalMoveMs, [this]() { OnTimer(VerticalMoveTimer); });
        return true;
    }
    // An element of fixed size ignores the wheel, which is still reported as used.
    if (m_nFixedSize == 0) {
        // Steps multiply, so one up and one down do not cancel exactly: 1.1 times 0.9 is 0.99.
        const float factor = static_cast<float>(delta) / WheelUnitsPerScale + 1.0f;
        if (m_nHover == HoverBody)
            ScaleElement(factor);
        else
            ScaleElementAlongAxis(m_nHover - HoverAxis1, factor);
        // Scaling does not pass through ApplyTransform, so the outdated grid is dropped here.
        m_pElement->DeleteMeshGrid();
        RedrawToolOverlay();
    }
    return true;
}

void CKerbixAttachHandleDlg::OnTimer(int id)
{
    if (id != VerticalMoveTimer)
        return;
    StopVerticalTimer();
    m_bVerticalMove = false;
    ShowHoverHint();
    RedrawToolOverlay();
}

// ---- drawing -------------------------------------------------------------------------------

void CKerbixAttachHandleDlg::Draw() {}

CORVAObject* CKerbixAttachHandleDlg::GetMovingObject() const
{
    // Moving, turning and scaling change the element alone: the views draw it
    // over their kept frames of the rest.
    return m_bPlaced ? m_pElement : nullptr;
}

// Draws the fold distance and the handles over the finished scene. The depth attributes pushed
// here are popped exactly once, by DrawHandles when it runs and otherwise in the else branch; a
// change to one of them has to keep this pairing.
void CKerbixAttachHandleDlg::DrawLate()
{
    if (!m_bPlaced || !m_pView)
        return;
    glEnable(GL_COLOR_MATERIAL);
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    // Without the depth test the lines and handles show through the element and the tray.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawFoldDistance();
    if (m_nHover != HoverNone || m_bVerticalMove) {
        DrawHandles();
    } else {
        glPopAttrib();
    }
    glDisable(GL_COLOR_MATERIAL);
}

void CKerbixAttachHandleDlg::DrawFoldDistance()
{
    float foldPoint[3];
    if (!m_pElement || m_nFoldVertex < 0 || m_nFoldVertex >= m_pElement->GetNumPoints() || !FoldPlane(foldPoint))
        return;
    const CORVAPt& v = m_pElement->m_vPoints[static_cast<size_t>(m_nFoldVertex)];
    const float p[3] = {v.x, v.y, v.z};
    float F[3];
    // F is the foot of the vertex in the fold plane, so the dashed line shows the distance along
    // m_fUp.
    m_pMathCore->ProjectPointOnPlane(p, foldPoint, m_fUp, F);
    glPushAttrib(GL_LINE_BIT | GL_POINT_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3fv(p);
    glVertex3fv(F);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    const int pointSize = m_pApp ? m_pApp->m_Settings.m_nDefaultPtSize : 0;
    glPointSize(static_cast<float>(pointSize + 3));
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3fv(p);
    glVertex3fv(F);
    glEnd();
    float d[3];
    Sub3(p, F, d);
    const float distance = std::sqrt(Dot3(d, d));
    const std::string text = NumericLocale::Format("%.2f", static_cast<double>(distance));
    glColor3f(0.0f, 1.0f, 1.0f);
    // The text starts one unit beside the foot, against the element's second axis, so that it does
    // not cover the point.
    glRasterPos3f(F[0] - m_fAxis[1][0], F[1] - m_fAxis[1][1], F[2] - m_fAxis[1][2]);
    DrawText(text, 1);
    glPopAttrib();
    // The distance shown is remembered as the one that the next chosen element takes over.
    m_fFoldDistance = distance;
    m_bFoldDistanceKnown = true;
}

// Draws one vertical arrow during a vertical move, otherwise the three axes with their rings and
// the one under the cursor highlighted. DrawLate must have pushed the depth attributes before, as
// they are popped in here.
void CKerbixAttachHandleDlg::DrawHandles()
{
    const bool vertical = m_nHover == HoverCentre || m_bVerticalMove;
    if (vertical) {
        // Measured in pixels, so the arrow keeps its thickness on the screen while its length
        // stays fixed in the world.
        const float r = m_pView->PixelsToWorldLength(3);
        float below[3], above[3];
        for (int k = 0; k < 3; ++k) {
            below[k] = m_fOrigin[k] - AxisHalfLength * m_fUp[k];
            above[k] = m_fOrigin[k] + AxisHalfLength * m_fUp[k];
        }
        glColor3f(0.0f, 1.0f, 1.0f);
        m_pView->DrawCylinder(below, above, r, true);
        // The heads: cones of radius 4r over 8r beyond both ends.
        for (const float sign : {-1.0f, 1.0f}) {
            const float* base = sign < 0.0f ? below : above;
            float tip[3];
            for (int k = 0; k < 3; ++k)
                tip[k] = base[k] + sign * 8.0f * r * m_fUp[k];
            orvena::objects::DrawRevolutionMantle(base, tip, 4.0f * r, 0.0f, 24, 1, true);
        }
    } else {
        // Lines carry no normals, so they are drawn unlit and keep their plain colours.
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
        glDisable(GL_LIGHTING);
        glLineWidth(2.0f);
        for (int k = 0; k < 3; ++k) {
            if (m_nHover == HoverAxis1 + k)
                glColor3f(1.0f, 1.0f, 0.0f);
            else
                glColor3f(1.0f, 0.0f, 0.0f);
            glBegin(GL_LINES);
            glVertex3f(m_fOrigin[0] - AxisHalfLength * m_fAxis[k][0], m_fOrigin[1] - AxisHalfLength * m_fAxis[k][1],
                       m_fOrigin[2] - AxisHalfLength * m_fAxis[k][2]);
            glVertex3f(m_fOrigin[0] + AxisHalfLength * m_fAxis[k][0], m_fOrigin[1] + AxisHalfLength * m_fAxis[k][1],
                       m_fOrigin[2] + AxisHalfLength * m_fAxis[k][2]);
            glEnd();
            glBegin(GL_LINE_LOOP);
            for (const CORVAPt& p : m_Rings[k].m_vPoints)
                glVertex3f(p.x, p.y, p.z);
            glEnd();
        }
        glLineWidth(1.0f);
        glPopAttrib();
    }
    // Restores the depth state pushed by DrawLate before the centre sphere is drawn. The depth
    // buffer was cleared there, so the scene does not hide the sphere.
    glPopAttrib();
    if (vertical)
        glColor3f(1.0f, 1.0f, 0.0f);
    else
        glColor3f(1.0f, 0.0f, 0.0f);
    m_pView->DrawSphere(m_fOrigin, m_pView->PixelsToWorldLength(10), true);
}

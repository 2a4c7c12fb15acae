// The locate implant tool: opening for a new or a reopened implant, the two
// cylinders and the diameter ring, handles, drags, wheel and its pause, the
// overlay, Delete, OK, Cancel and the end of the tool.
#include "tray/wizard/CKerbixLocateImplantDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAQTrafo.h"
#include "core/CORVASettings.h"
#include "document/CCastIO.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/document/ObjectTags.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kPickPromptString = 440;
constexpr int kLocateImplantString = 479;
constexpr uint32_t kUnitCircleColour = 0xD0D0C0;
// Flag bit for the ring's m_cDrawFlags; the ring's points do not repeat the first one at the end,
// so the outline needs closing.
constexpr int kRingDrawClosed = 2;
constexpr float kRingLineWidth = 2.0f;
constexpr int kViewPickInteractionMode = 2;
// Set on the view while a handle is dragged, so that the same mouse moves do not also navigate;
// the mode before it is kept in m_nSavedNavigationMode.
constexpr int kNavigationNone = 1;

// The template in code when the package lacks it: a closed cylinder of
// diameter 1 around the z axis from z = 0 to 1.
void MakeCylinderTemplate(CObjTriMesh& mesh)
{
    // Vertex order: 0 to 47 the bottom ring, 48 to 95 the top ring, 96 the bottom centre, 97 the
    // top centre. The triangles below count on this order.
    constexpr int segments = 48;
    mesh.Clear();
    for (int ring = 0; ring < 2; ++ring)
        for (int j = 0; j < segments; ++j) {
            const double a = 2.0 * std::numbers::pi * j / segments;
            const float p[3] = {0.5f * static_cast<float>(std::cos(a)), 0.5f * static_cast<float>(std::sin(a)),
                                static_cast<float>(ring)};
            mesh.AddVertex(CORVAPt::At(p));
        }
    const float bottom[3] = {0.0f, 0.0f, 0.0f};
    const float top[3] = {0.0f, 0.0f, 1.0f};
    mesh.AddVertex(CORVAPt::At(bottom));
    mesh.AddVertex(CORVAPt::At(top));
    const int b = 2 * segments, t = b + 1;
    for (int j = 0; j < segments; ++j) {
        // The modulo closes the ring: for j = 47, d is 0. Each segment gives two wall and two cap
        // triangles, 192 in all, wound so that their normals point out of the cylinder.
        const int c = j, d = (j + 1) % segments;
        mesh.m_vTriangles.emplace_back(c, d, d + segments);
        mesh.m_vTriangles.emplace_back(c, d + segments, c + segments);
        mesh.m_vTriangles.emplace_back(b, d, c);
        mesh.m_vTriangles.emplace_back(t, c + segments, d + segments);
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

// Fills the mesh from the package entry or, when that fails, throws or gives an unusable mesh,
// from MakeCylinderTemplate. The caller gets a mesh with triangles either way.
void LoadCylinderTemplate(CObjTriMesh& mesh, CORVAMonitor* monitor)
{
    mesh.Clear();
    try {
        CCastIO io;
        if (io.LoadGeometryByName(CKerbixLocateImplantDlg::TemplateEntry, mesh) != 0)
            mesh.Clear();
    } catch (...) {
        mesh.Clear();
    }
    // A triangle index outside the points would make later passes over the triangles read past the
    // point array, so one bad index rejects the whole loaded mesh.
    bool usable = mesh.GetNumTriangles() > 0;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (const int32_t v : {tri.i0, tri.i1, tri.i2})
            usable = usable && v >= 0 && v < mesh.GetNumPoints();
    if (usable) {
        mesh.ComputeBoundingBox();
        return;
    }
    MakeCylinderTemplate(mesh);
    // Static, so the line is logged once per program run and not at each opening of the tool.
    static bool logged = false;
    if (!logged) {
        logged = true;
        KerbixLogSwitch log(monitor);
        log.Line(std::string("Built-in geometry \"") + CKerbixLocateImplantDlg::TemplateEntry +
                 "\" missing: made in code\n");
    }
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Compares addresses only and never reads through the object, so it may be asked about a pointer
// whose object may already be gone. Null gives false.
bool IsInDocument(const CORVADoc& doc, const CORVAObject* object)
{
    for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
        if (p == object)
            return true;
    return false;
}

// The wizard's implant panel behind the tool's host interface.
class WizardImplantHost : public CLocateImplantHost {
public:
    // Keeps a reference only, so the wizard must outlive the tool that owns this adapter.
    explicit WizardImplantHost(CKerbixWizardDlg& wizard) : m_Wizard(wizard) {}
    ImplantValues ReadImplantPanel() override
    {
        const CKerbixWizardDlg::ImplantParameters p = m_Wizard.GetImplantParameters();
        ImplantValues v;
        std::copy(p.indices, p.indices + 4, v.selection);
        v.postDiameter = p.postDiameter;
        v.capHeight = p.capHeight;
        v.channelHeight = p.channelHeight;
        v.postHeight = p.postHeight;
        // The wizard calls this value remainingHeight, the tool calls it length: the distance from
        // the base point to the top point. WriteImplantPanel maps it back the same way.
        v.length = p.remainingHeight;
        v.channelFlag = p.withChannel;
        return v;
    }
    void WriteImplantPanel(const ImplantValues& v) override
    {
        CKerbixWizardDlg::ImplantParameters p;
        std::copy(v.selection, v.selection + 4, p.indices);
        p.postDiameter = v.postDiameter;
        p.capHeight = v.capHeight;
        p.channelHeight = v.channelHeight;
        p.postHeight = v.postHeight;
        p.remainingHeight = v.length;
        p.withChannel = v.channelFlag;
        m_Wizard.SetImplantParameters(p);
    }
    // Both step calls pass the wizard's result on unchanged; OnMouseWheel takes 0 as "the value
    // changed" and rebuilds the cylinders only then.
    int StepPostDiameter(float step) override { return m_Wizard.StepPostDiameter(step); }
    int StepImplantHeight(float step) override { return m_Wizard.StepImplantHeight(step); }
    bool IsCapHeightInvalid() const override { return m_Wizard.m_bCapHeightInvalid; }
    void EnableImplantControl(int id, bool enable) override { m_Wizard.EnablePanelControl(id, enable); }

private:
    CKerbixWizardDlg& m_Wizard;
};

}   // namespace

CKerbixLocateImplantDlg::CKerbixLocateImplantDlg() : CStepToolDlg(EmptyTemplate) { pickMode = PickModeObjects; }

CKerbixLocateImplantDlg::~CKerbixLocateImplantDlg()
{
    // The timer's callback captures this, so it must not outlive the tool.
    StopWheelTimer();
    // Replaced objects still held belong to nobody else.
    delete m_pReplacedImplant;
    // Both pointers are null by now if OnBnClickedOk gave the objects to the undo step or
    // PostNcDestroy put them back, and delete then does nothing.
    delete m_pReplacedChannel;
}

CKerbixLocateImplantDlg* CKerbixLocateImplantDlg::Open(CKerbixWizardDlg& wizard, CObjTriMesh* model,
                                                       CORVAObject* editedImplant)
{
    auto* tool = new CKerbixLocateImplantDlg;
    // The tool owns this adapter, while the rest of the code uses the plain pointer m_pHost, so it
    // need not know which Open was used.
    tool->m_pOwnedHost = std::make_unique<WizardImplantHost>(wizard);
    tool->m_pHost = tool->m_pOwnedHost.get();
    tool->parentTool = &wizard;
    // Host, implant and object list are set before Create because OnInitDialog and the Init
    // methods read them.
    tool->m_pEditedImplant = editedImplant;
    tool->SetObjectList({model});
    tool->Create(EmptyTemplate);
    return tool;
}

CKerbixLocateImplantDlg* CKerbixLocateImplantDlg::Open(CInteractionDlg* parent, CLocateImplantHost* host,
                                                       CObjTriMesh* model, CORVAObject* editedImplant)
{
    auto* tool = new CKerbixLocateImplantDlg;
    // The host stays the caller's here and must live as long as the tool. It may be null: the uses
    // of m_pHost test for that, and the tool then works with the values it holds.
    tool->m_pHost = host;
    tool->parentTool = parent;
    tool->m_pEditedImplant = editedImplant;
    tool->SetObjectList({model});
    tool->Create(EmptyTemplate);
    return tool;
}

// ---- small helpers -------------------------------------------------------------------------

void CKerbixLocateImplantDlg::ReadPanel()
{
    if (m_pHost)
        m_Implant = m_pHost->ReadImplantPanel();
}

// Keeps the tool's own pickMode and the view's interaction mode in step; without a view only
// pickMode changes.
void CKerbixLocateImplantDlg::SetPickMode(bool on)
{
    pickMode = on ? PickModeObjects : PickModeNone;
    if (!m_pView)
        return;
    if (on)
        m_pView->SetInteractionMode(kViewPickInteractionMode);
    else
        m_pView->EndInteractionMode(false);
}

// Gives the line of sight under the cursor as a point and a direction, false without a view or a
// world point. The tolerance, when asked for, is the grab distance of the handles in world units.
bool CKerbixLocateImplantDlg::CursorRay(int x, int y, float origin[3], float direction[3], float* tolerance)
{
    if (!m_pView || !m_pView->ClientToWorld(x, y, CursorDepth, origin))
        return false;
    float eye[3];
    m_pView->GetViewDirection(eye);
    // GetViewDirection points towards the viewer, the ray has to run into the scene. It is the
    // same for every pixel, as in a parallel projection.
    for (int k = 0; k < 3; ++k)
        direction[k] = -eye[k];
    if (tolerance) {
        float corner[3];
        // The second point lies HandlePixels to the right and HandlePixels down, so the tolerance
        // is the diagonal, about 1.41 times HandlePixels on screen, whatever the zoom.
        m_pView->ClientToWorld(x + HandlePixels, y + HandlePixels, CursorDepth, corner);
        const float d[3] = {corner[0] - origin[0], corner[1] - origin[1], corner[2] - origin[2]};
        *tolerance = std::sqrt(Dot(d, d));
    }
    return true;
}

// May be called at any time and repeatedly: an id of 0 means that no timer runs.
void CKerbixLocateImplantDlg::StopWheelTimer()
{
    if (m_nTimer != 0)
        orvena::platform::Timers().StopTimer(m_nTimer);
    m_nTimer = 0;
}

std::string CKerbixLocateImplantDlg::NextFreeTag() const
{
    // The taken-out originals are passed along because the document's object list no longer holds
    // them. The :: is needed, since the member of the same name hides the free function.
    return ::NextFreeTag(m_pDoc, {m_pReplacedImplant, m_pReplacedChannel});
}

// Writes the placement in the layout that InitEditImplant reads back: base point, then axis, then
// cap, channel, post height and length. A change of order here must be made there too. The top
// point is not stored, as it follows from base, axis and length.
void CKerbixLocateImplantDlg::StoreRecord(CORVAObject& object) const
{
    const float points[6] = {m_B[0], m_B[1], m_B[2], m_A[0], m_A[1], m_A[2]};
    const float floats[4] = {m_Implant.capHeight, m_Implant.channelHeight, m_Implant.postHeight, m_Implant.length};
    object.m_ParamRecord.StoreImplantLocation(m_Implant.selection, points,
                                              std::bit_cast<int32_t>(m_Implant.postDiameter), floats,
                                              m_Implant.channelFlag);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CKerbixLocateImplantDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Stays -1 until OnBnClickedOk sets it to 1, so a cancelled tool leaves -1.
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = -1;
    if (m_pEditedImplant)
        InitEditImplant();
    else
        InitNewImplant();
    RedrawAllViews();
    return true;
}

// Prepares what both ways of opening need: model, cylinder template, unit circle and ring style.
// InitEditImplant calls it too and then takes back the pick prompt.
void CKerbixLocateImplantDlg::InitNewImplant()
{
    m_pModel = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    if (m_pModel && m_pModel->GetNumTriangles() > 0) {
        m_pModel->ComputeBoundingBox();
        // HitTestHandles and MoveBasePointToCursor ask for the grid with this same cell size, the
        // model's average edge length.
        m_pModel->GetMeshGrid(m_pModel->GetAverageEdgeLength());
        m_pModel->EnsureMeshEdges();
    }
    LoadCylinderTemplate(m_CylinderTemplate, m_pMonitor);
    if (m_pDoc)
        if (const auto* direction = dynamic_cast<const CObjPtCloud*>(m_pDoc->GetObjects().FindByName("OptDir")))
            if (!direction->m_vPoints.empty()) {
                // The direction is carried by the normal of the cloud's first point, not by its
                // position. Without "OptDir", or with an empty one, m_fInsertionDirection keeps
                // the value it had.
                const CORVAPt& p = direction->m_vPoints.front();
                m_fInsertionDirection[0] = p.nx;
                m_fInsertionDirection[1] = p.ny;
                m_fInsertionDirection[2] = p.nz;
            }
    BuildUnitCircle();
    m_DiameterRing.SetDisplayMode(dispPolyline);
    m_DiameterRing.m_cDrawFlags |= kRingDrawClosed;
    // For this polyline the point size serves as line width; Draw reads it back for glLineWidth.
    m_DiameterRing.SetPointSize(kRingLineWidth);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kPickPromptString, "LMB to pick"), 1);
}

// Swaps an object of the document for an editable copy with the same tag and lock flag. The
// original is taken out but stays alive, and the caller must hold its pointer, since the cancel
// path puts it back. Needs a document.
void CKerbixLocateImplantDlg::TakeOutAndCopy(CORVAObject* original, const char* name, uint32_t colour,
                                             CObjTriMesh*& copy)
{
    const auto* mesh = dynamic_cast<const CObjTriMesh*>(original);
    // An original that is not a mesh gives an empty copy, which the next UpdateImplantCylinders
    // fills from the template.
    copy = mesh ? new CObjTriMesh(*mesh) : new CObjTriMesh;
    const int32_t lock = original->m_nLockFlag;
    // RemoveById, unlike the DeleteById used for the tool's own cylinders, leaves the object
    // alive; its tag is still read below.
    m_pDoc->GetObjects().RemoveById(original->GetId());
    m_pDoc->AddObject(nullptr, copy, 0);
    copy->SetName(name);
    copy->SetStatus("Added");
    copy->SetColor(colour);
    copy->SetDisplayMode(CylinderDisplayMode);
    copy->SetTag(original->GetTag());
    copy->m_nLockFlag = lock;
}

// Takes the placement from the implant's record, shows it in the panel and replaces implant and
// channel by copies. The tool then stands where a fresh pick would have left it.
void CKerbixLocateImplantDlg::InitEditImplant()
{
    int32_t selection[4];
    float points[6];
    int32_t diameterBits = 0;
    float floats[4];
    int32_t channelFlag = 0;
    // The order of the tests matters: the pointer is looked up in the document before its record
    // is read through it.
    if (!m_pDoc || !IsInDocument(*m_pDoc, m_pEditedImplant) ||
        m_pEditedImplant->m_ParamRecord.LoadImplantLocation(selection, points, diameterBits, floats, channelFlag) !=
            0) {
        // Nothing to reopen: the tool locates a new implant instead.
        m_pEditedImplant = nullptr;
        InitNewImplant();
        return;
    }
    std::copy(selection, selection + 4, m_Implant.selection);
    std::copy(points, points + 3, m_B);
    std::copy(points + 3, points + 6, m_A);
    m_Implant.postDiameter = std::bit_cast<float>(diameterBits);
    m_Implant.capHeight = floats[0];
    m_Implant.channelHeight = floats[1];
    m_Implant.postHeight = floats[2];
    m_Implant.length = floats[3];
    m_Implant.channelFlag = channelFlag;
    // The panel must get the record's values before the first change: UpdateImplantCylinders reads
    // the panel back and would otherwise rebuild the implant with whatever the panel showed.
    if (m_pHost)
        m_pHost->WriteImplantPanel(m_Implant);
    // Must come before any geometry is built, because BuildCylinderMesh copies the template and
    // BuildDiameterRing the unit circle made here. It also sets the pick prompt, which the next
    // lines withdraw.
    InitNewImplant();
    SetPickMode(false);
    if (m_pApp)
        m_pApp->SetStatusText(std::string(), 1);
    const float L = m_Implant.length;
    // The top is the base moved along the unit axis by the length: base at z = 2, axis straight
    // up, length 10 gives z = 12.
    for (int k = 0; k < 3; ++k)
        m_T[k] = m_B[k] + L * m_A[k];
    m_pDoc->BeginUndoStep(Text(kLocateImplantString, "Locate Implant"));

    const std::string tag = m_pEditedImplant->GetTag();
    CORVAObject* channel = nullptr;
    // Implant and channel are linked only by their common tag; the first "ChannelCyl" carrying it
    // is taken.
    for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p && !channel; p = p->GetNext())
        if (p->GetName() == "ChannelCyl" && p->GetTag() == tag)
            channel = p;
    m_pReplacedImplant = m_pEditedImplant;
    TakeOutAndCopy(m_pEditedImplant, "ImpCyl", ImplantColour, m_pImplantCylinder);
    // The ring is no object of the document and cannot be copied like the cylinders, so it is made
    // from the record's values.
    BuildDiameterRing(m_B, m_A, m_Implant.postDiameter, L);
    if (channel) {
        m_pReplacedChannel = channel;
        TakeOutAndCopy(channel, "ChannelCyl", ChannelColour, m_pChannelCylinder);
    } else {
        // An implant without its channel gets one from its record.
        m_pChannelCylinder = new CObjTriMesh;
        m_pDoc->AddObject(nullptr, m_pChannelCylinder, 0);
        m_pChannelCylinder->SetName("ChannelCyl");
        m_pChannelCylinder->SetStatus("Added");
        m_pChannelCylinder->SetColor(ChannelColour);
        m_pChannelCylinder->SetDisplayMode(CylinderDisplayMode);
        const float E[3] = {m_T[0] + ChannelLength * m_A[0], m_T[1] + ChannelLength * m_A[1],
                            m_T[2] + ChannelLength * m_A[2]};
        BuildCylinderMesh(m_T, E, m_Implant.postDiameter, *m_pChannelCylinder);
        m_pChannelCylinder->SetTag(tag);
        m_pChannelCylinder->m_nLockFlag = m_Implant.channelFlag != 1 ? 1 : 0;
    }
    m_bLocated = true;
    // Hover and drags wait for the next release of the left button. Until then the body stays
    // highlighted, so the wheel can change the diameter at once.
    m_nDrag = DragRelease;
    m_nHighlight = HighlightBody;
}

void CKerbixLocateImplantDlg::OnOK()
{
    if (!IsWindowDestroyed())
        OnBnClickedOk();
}

// Only ends the window. Because m_bAccepted is still false, PostNcDestroy takes the changes back.
void CKerbixLocateImplantDlg::OnCancel()
{
    if (!IsWindowDestroyed())
        DestroyWindow();
}

bool CKerbixLocateImplantDlg::PreTranslateKey(int virtualKey)
{
    // Delete is acted on but not consumed. Should the same key also reach OnKeyDown, the second
    // DeleteImplant returns at once, as nothing is located any more.
    if (virtualKey == KeyDelete)
        DeleteImplant();
    if (virtualKey == KeyEscape) {
        HandleToolCommand(CommandCancel);
        return true;
    }
    return false;
}

// Entry for the panel's codes. OK and Cancel end the window, so codes that arrive after that are
// dropped, as are unknown ones.
void CKerbixLocateImplantDlg::HandleToolCommand(int code)
{
    if (IsWindowDestroyed())
        return;
    switch (code) {
    case CommandOk:
        OnBnClickedOk();
        break;
    case CommandUpdate:
        UpdateImplantCylinders();
        break;
    case CommandDelete:
        DeleteImplant();
        break;
    case CommandCancel:
        DestroyWindow();
        break;
    default:
        break;
    }
}

void CKerbixLocateImplantDlg::OnWizardMessage(int code, void*) { HandleToolCommand(code); }

// Commits what stands: with a located implant both cylinders enter the undo step as created, and
// the originals of a reopened one as removed. After DeleteImplant on a reopened implant only the
// removals remain, so OK then confirms the deletion.
void CKerbixLocateImplantDlg::OnBnClickedOk()
{
    if (IsWindowDestroyed() || !m_pDoc)
        return;
    m_pDoc->BeginUndoStep(Text(kLocateImplantString, "Locate Implant"));
    if (m_bLocated) {
        m_pDoc->m_Undo.AddCreatedObjectId(m_pImplantCylinder->GetId());
        m_pDoc->m_Undo.AddCreatedObjectId(m_pChannelCylinder->GetId());
    }
    for (CORVAObject** replaced : {&m_pReplacedImplant, &m_pReplacedChannel})
        if (*replaced) {
            // The undo step takes the originals over; the pointers are cleared so that neither
            // PostNcDestroy restores nor the destructor deletes them.
            m_pDoc->m_Undo.AddRemovedObject(*replaced);
            *replaced = nullptr;
        }
    m_pDoc->m_nToolUndoState = 1;
    if (m_bLocated) {
        // Both cylinders get the record, before the autosave below, so that the saved state can be
        // reopened by InitEditImplant.
        StoreRecord(*m_pImplantCylinder);
        StoreRecord(*m_pChannelCylinder);
    }
    m_pDoc->m_bChanged = 1;
    if (m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    // Must be set before DestroyWindow: PostNcDestroy reads it to choose between keeping and
    // rolling back, and for the result it gives the parent.
    m_bAccepted = true;
    DestroyWindow();
}

// Common end of OK, Cancel and Escape. Unless accepted, the tool's cylinders are deleted first and
// the originals put back after, so the document never holds both under one tag.
void CKerbixLocateImplantDlg::PostNcDestroy()
{
    StopWheelTimer();
    if (!m_bAccepted && m_pDoc) {
        if (m_bLocated) {
            // The document is asked first, since a cylinder may have left it by another way and
            // must not be deleted twice.
            for (CObjTriMesh* cylinder : {m_pImplantCylinder, m_pChannelCylinder})
                if (cylinder && IsInDocument(*m_pDoc, cylinder))
                    m_pDoc->GetObjects().DeleteById(cylinder->GetId());
        }
        for (CORVAObject** replaced : {&m_pReplacedImplant, &m_pReplacedChannel})
            if (*replaced) {
                // The document owns the original again, so the pointer is cleared before the
                // destructor could delete it.
                m_pDoc->RestoreObject(*replaced);
                *replaced = nullptr;
            }
    }
    m_pImplantCylinder = m_pChannelCylinder = nullptr;
    m_bLocated = false;
    // The tool may end in the middle of a drag, with no button release to come; without this the
    // view would stay unable to navigate.
    if (m_pView && (m_nDrag == DragMoveBase || m_nDrag == DragTilt))
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
    EndInteraction();
    RedrawAllViews();
    // The parent hears the end, 1 for accepted and 0 for not, before the base class finishes; the
    // base call stays last because members are used up to here.
    if (parentTool)
        parentTool->OnChildToolEnded(ToolCode, m_bAccepted ? 1 : 0);
    CInteractionDlg::PostNcDestroy();
}

// ---- cylinders and ring --------------------------------------------------------------------

void CKerbixLocateImplantDlg::BuildUnitCircle()
{
    m_UnitCircle.Clear();
    for (int i = 0; i < UnitCirclePoints; ++i) {
        const double a = 2.0 * std::numbers::pi * i / UnitCirclePoints;
        const float p[3] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
        m_UnitCircle.AddPoint(CORVAPt::At(p, 0));
    }
    m_UnitCircle.SetColor(kUnitCircleColour);
    m_UnitCircle.ComputeBoundingBox();
}

// Makes a cylinder of diameter D from S to E. It starts from a new copy of the template each time,
// so repeated updates do not add up their scaling or rounding.
void CKerbixLocateImplantDlg::BuildCylinderMesh(const float S[3], const float E[3], float D, CObjTriMesh& target) const
{
    target.m_vPoints = m_CylinderTemplate.m_vPoints;
    target.m_vTriangles = m_CylinderTemplate.m_vTriangles;
    // Edges and grid describe the target's former points; a kept grid would make HitTestHandles
    // hit the old cylinder.
    target.DeleteMeshEdges();
    target.DeleteMeshGrid();
    target.ComputeBoundingBox();
    float box[6];
    target.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    float axis[3] = {E[0] - S[0], E[1] - S[1], E[2] - S[2]};
    const float length = std::sqrt(Dot(axis, axis));
    // The scale comes from the template's own box, so its size is free: a template 2 wide and 5
    // high, with D = 4 and length 10, is scaled by 2 both across and along. A flat box gives scale
    // 0 instead of a division by zero.
    const float width = box[1] - box[0], height = box[5] - box[4];
    const float sxy = width > 0.0f ? D / width : 0.0f;
    const float sz = height > 0.0f ? length / height : 0.0f;
    for (CORVAPt& p : target.m_vPoints) {
        p.x *= sxy;
        p.y *= sxy;
        p.z *= sz;
    }
    // Only now, since the length above was taken from the axis before it became a unit vector.
    m_pMathCore->Normalize(axis[0], axis[1], axis[2]);
    // The centre of the scaled bottom, which the alignment lays onto S. The template may start at
    // any z but has to be centred on the z axis.
    const float origin[3] = {0.0f, 0.0f, sz * box[4]};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(origin, S, up, axis, R, t, false);
    for (CORVAPt& p : target.m_vPoints) {
        float q[3];
        m_pMathCore->TransformPoint(&p.x, q, R, t);
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
    }
    target.UpdateNormals(false);
    target.ComputeBoundingBox();
    // HitTestHandles uses this length as the cell size of the cylinder's grid, so it has to follow
    // the new size.
    target.ComputeAverageEdgeLength();
}

// Lays the unit circle across the axis, halfway between base and top: for L = 10 its centre is 5
// from the base.
void CKerbixLocateImplantDlg::BuildDiameterRing(const float B[3], const float A[3], float D, float L)
{
    m_DiameterRing.m_vPoints = m_UnitCircle.m_vPoints;
    m_DiameterRing.SetColor(m_UnitCircle.GetColor());
    const float centre[3] = {B[0] + 0.5f * L * A[0], B[1] + 0.5f * L * A[1], B[2] + 0.5f * L * A[2]};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(origin, centre, up, A, R, t, false);
    for (CORVAPt& p : m_DiameterRing.m_vPoints) {
        // The circle has radius 1, hence half the diameter as factor: D = 4 gives a ring of radius
        // 2.
        const float local[3] = {0.5f * D * p.x, 0.5f * D * p.y, p.z};
        float q[3];
        m_pMathCore->TransformPoint(local, q, R, t);
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
    }
    m_DiameterRing.ComputeBoundingBox();
}

// Adds the two cylinders of a new implant to the document at once, where they stay provisional:
// PostNcDestroy deletes them again unless OK was given.
void CKerbixLocateImplantDlg::CreateImplantCylinders(const float B[3], const float A[3], float D, float L,
                                                     int channelFlag)
{
    if (!m_pDoc)
        return;
    m_pImplantCylinder = new CObjTriMesh;
    m_pDoc->AddObject(nullptr, m_pImplantCylinder, 0);
    m_pImplantCylinder->SetName("ImpCyl");
    m_pImplantCylinder->SetStatus("Added");
    m_pImplantCylinder->SetColor(ImplantColour);
    m_pImplantCylinder->SetDisplayMode(CylinderDisplayMode);
    for (int k = 0; k < 3; ++k)
        m_T[k] = B[k] + L * A[k];
    // The cylinder begins BaseDrop below the base point while its top stays at L above it, so it
    // is longer than L by BaseDrop.
    const float S[3] = {B[0] - BaseDrop * A[0], B[1] - BaseDrop * A[1], B[2] - BaseDrop * A[2]};
    BuildCylinderMesh(S, m_T, D, *m_pImplantCylinder);
    BuildDiameterRing(B, A, D, L);
    // One tag for both cylinders; InitEditImplant finds the channel of an implant by it.
    const std::string tag = NextFreeTag();
    m_pImplantCylinder->SetTag(tag);

    m_pChannelCylinder = new CObjTriMesh;
    m_pDoc->AddObject(nullptr, m_pChannelCylinder, 0);
    m_pChannelCylinder->SetName("ChannelCyl");
    m_pChannelCylinder->SetStatus("Added");
    m_pChannelCylinder->SetColor(ChannelColour);
    m_pChannelCylinder->SetDisplayMode(CylinderDisplayMode);
    const float E[3] = {m_T[0] + ChannelLength * A[0], m_T[1] + ChannelLength * A[1], m_T[2] + ChannelLength * A[2]};
    BuildCylinderMesh(m_T, E, D, *m_pChannelCylinder);
    m_pChannelCylinder->SetTag(tag);
    m_pChannelCylinder->m_nLockFlag = channelFlag != 1 ? 1 : 0;
}

// Rebuilds cylinders and ring from base, axis and panel. Drags change m_B or m_A first, the wheel
// changes the panel first, and all of them then come here, so the derived top point and the meshes
// stay consistent.
void CKerbixLocateImplantDlg::UpdateImplantCylinders()
{
    if (!m_bLocated || !m_pImplantCylinder || !m_pChannelCylinder)
        return;
    // The panel decides diameter and length; the values held in m_Implant are overwritten on each
    // update.
    ReadPanel();
    const float D = m_Implant.postDiameter, L = m_Implant.length;
    for (int k = 0; k < 3; ++k)
        m_T[k] = m_B[k] + L * m_A[k];
    const float S[3] = {m_B[0] - BaseDrop * m_A[0], m_B[1] - BaseDrop * m_A[1], m_B[2] - BaseDrop * m_A[2]};
    BuildCylinderMesh(S, m_T, D, *m_pImplantCylinder);
    m_pImplantCylinder->DeleteMeshGrid();
    BuildDiameterRing(m_B, m_A, D, L);
    const float E[3] = {m_T[0] + ChannelLength * m_A[0], m_T[1] + ChannelLength * m_A[1],
                        m_T[2] + ChannelLength * m_A[2]};
    BuildCylinderMesh(m_T, E, D, *m_pChannelCylinder);
    m_pChannelCylinder->DeleteMeshGrid();
    m_pChannelCylinder->m_nLockFlag = m_Implant.channelFlag == 0 ? 1 : 0;
    RedrawAllViews();
}

// Removes the cylinders and waits for a new pick with the tool still open. The originals of a
// reopened implant stay held, so Cancel can still bring them back.
void CKerbixLocateImplantDlg::DeleteImplant()
{
    if (!m_bLocated || !m_pDoc)
        return;
    for (CObjTriMesh* cylinder : {m_pImplantCylinder, m_pChannelCylinder})
        if (cylinder && IsInDocument(*m_pDoc, cylinder))
            m_pDoc->GetObjects().DeleteById(cylinder->GetId());
    m_pImplantCylinder = m_pChannelCylinder = nullptr;
    SetPickMode(true);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kPickPromptString, "LMB to pick"), 1);
    m_bLocated = false;
    m_nDrag = DragNone;
    if (m_pHost) {
        // For a new implant there is nothing left to accept. For a reopened one OK stays enabled,
        // because accepting now means deleting it.
        if (!m_pReplacedImplant)
            m_pHost->EnableImplantControl(IdPanelOk, false);
        m_pHost->EnableImplantControl(IdPanelDelete, false);
    }
    // The pending value is cleared too: a wheel pause may still be running, and its end would copy
    // an old highlight back.
    m_nHighlight = m_nPendingHighlight = HighlightNone;
    RedrawAllViews();
}

// ---- picking, handles, drags ---------------------------------------------------------------

void CKerbixLocateImplantDlg::OnObjectPicked(CORVAObject*, int, int elementIndex, const float hitPoint[3], int)
{
    if (m_bLocated || (m_pHost && m_pHost->IsCapHeightInvalid()))
        return;
    // The index names a model triangle whichever object reported it; one
    // outside the model cannot seed the detection.
    if (!m_pModel || elementIndex < 0 || elementIndex >= m_pModel->GetNumTriangles())
        return;
    // Ends picking before the implant is made, so further clicks reach the handles instead of
    // picking the model again.
    SetPickMode(false);
    if (m_pApp)
        m_pApp->SetStatusText(std::string(), 1);
    // Sets base point and axis from the picked triangle and point; diameter and length come from
    // the panel, read next.
    FindImplantAxis(*m_pModel, elementIndex, hitPoint, m_B, m_A);
    ReadPanel();
    CreateImplantCylinders(m_B, m_A, m_Implant.postDiameter, m_Implant.length, m_Implant.channelFlag);
    m_bLocated = true;
    // The release that belongs to the pick must not count as the end of a drag: OnLButtonUp only
    // clears this state, and hover and drags stay off until then.
    m_nDrag = DragRelease;
    if (m_pHost) {
        m_pHost->EnableImplantControl(IdPanelOk, true);
        m_pHost->EnableImplantControl(IdPanelDelete, true);
    }
    m_nHighlight = HighlightBody;
    RedrawAllViews();
}

// Finds the part under the cursor. Later tests override earlier ones, so the base wins over the
// top and the top over the body.
int CKerbixLocateImplantDlg::HitTestHandles(int x, int y)
{
    if (!m_bLocated || !m_pImplantCylinder)
        return HighlightNone;
    float P0[3], dir[3], tolerance = 0.0f;
    if (!CursorRay(x, y, P0, dir, &tolerance))
        return HighlightNone;
    int hit = HighlightNone;
    if (CORVAMeshGrid* cylinderGrid = m_pImplantCylinder->GetMeshGrid(m_pImplantCylinder->GetAverageEdgeLength())) {
        int triangle = -1;
        float point[3];
        const float dC = cylinderGrid->IntersectRay(P0, dir, triangle, point, nullptr);
        if (triangle >= 0) {
            // Starts behind the cylinder, so that a ray that misses the model counts as
            // unobstructed. With the cylinder hit at 12, a model hit at 10 hides the body and one
            // at 15 does not.
            float dM = dC + 1.0f;
            if (m_pModel && m_pModel->GetNumTriangles() > 0)
                if (CORVAMeshGrid* modelGrid = m_pModel->GetMeshGrid(m_pModel->GetAverageEdgeLength())) {
                    int modelTriangle = -1;
                    const float d = modelGrid->IntersectRay(P0, dir, modelTriangle, point, nullptr);
                    if (modelTriangle >= 0)
                        dM = d;
                }
            if (dM > dC)
                hit = HighlightBody;
        }
    }
    // The distances below are squared, so the tolerance is squared too. The handles are not tested
    // against the model because Draw shows them through it.
    const float t2 = tolerance * tolerance;
    if (m_pMathCore->SquaredDistancePointLine(m_T, P0, dir) < t2)
        hit = HighlightTop;
    if (m_pMathCore->SquaredDistancePointLine(m_B, P0, dir) < t2)
        hit = HighlightBase;
    return hit;
}

// Puts the base where the cursor's ray meets the model; off the model it stays where it was. Axis
// and length are kept, so the whole implant moves along without turning.
void CKerbixLocateImplantDlg::MoveBasePointToCursor(int x, int y)
{
    float P0[3], dir[3];
    if (!m_pModel || m_pModel->GetNumTriangles() == 0 || !CursorRay(x, y, P0, dir, nullptr))
        return;
    CORVAMeshGrid* grid = m_pModel->GetMeshGrid(m_pModel->GetAverageEdgeLength());
    if (!grid)
        return;
    int triangle = -1;
    float point[3];
    grid->IntersectRay(P0, dir, triangle, point, nullptr);
    if (triangle < 0)
        return;
    std::copy(point, point + 3, m_B);
    UpdateImplantCylinders();
}

// Turns the axis about the base point by the mouse step; the base stays and the top swings.
void CKerbixLocateImplantDlg::TiltAxis(int dx, int dy)
{
    if (!m_pView)
        return;
    int width = 0, height = 0;
    m_pView->GetClientSize(width, height);
    const int side = std::min(width, height);
    if (side <= 0)
        return;
    const float factor = m_pApp ? m_pApp->m_Settings.m_fAlignFactor : 0.5f;
    // A drag across the shorter side of the view turns by 180 degrees times the factor: 400 pixels
    // on a side of 800 with factor 0.5 give 45 degrees.
    const double angle = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * std::numbers::pi /
                         side * factor;
    float P0[3], P1[3], foot[3];
    m_pView->ClientToWorld(0, 0, CursorDepth, P0);
    // The screen step (dy, -dx) is at right angles to the drag (dx, dy), so the implant tips in
    // the direction in which the mouse moves.
    m_pView->ClientToWorld(dy, -dx, CursorDepth, P1);
    // Dropped into the plane across the axis, the rotation axis has no part along the implant, and
    // the whole angle goes into tilting.
    m_pMathCore->ProjectPointOnPlane(P1, P0, m_A, foot);
    float w[3] = {foot[0] - P0[0], foot[1] - P0[1], foot[2] - P0[2]};
    // A step that leaves no usable rotation axis changes nothing.
    if (m_pMathCore->Normalize(w[0], w[1], w[2]) < 0)
        return;
    CORVAQTrafo turn;
    // Rotation about the origin, because the axis is a direction and not a point. The matrix is
    // stored by columns: a[1] takes R[1], R[4] and R[7].
    turn.SetRotationAboutAxis(0.0, 0.0, 0.0, w[0], w[1], w[2], angle);
    const double* R = turn.m_dR;
    double a[3];
    for (int r = 0; r < 3; ++r)
        a[r] = R[r] * m_A[0] + R[r + 3] * m_A[1] + R[r + 6] * m_A[2];
    for (int k = 0; k < 3; ++k)
        m_A[k] = static_cast<float>(a[k]);
    // A drag is many small turns; without this their rounding would add up and change the length,
    // since the top is base plus L times the axis.
    m_pMathCore->Normalize(m_A[0], m_A[1], m_A[2]);
    UpdateImplantCylinders();
}

void CKerbixLocateImplantDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_bLocated)
        return;
    if (m_nDrag == DragMoveBase) {
        MoveBasePointToCursor(x, y);
        return;
    }
    if (m_nDrag == DragTilt) {
        // The drag is given step by step, so the last position must be moved on after each turn.
        TiltAxis(x - m_nLastMouse[0], y - m_nLastMouse[1]);
        m_nLastMouse[0] = x;
        m_nLastMouse[1] = y;
        return;
    }
    // No hover test while the release of a pick is awaited or a button is down, for instance while
    // the user turns the view.
    if (m_nDrag != DragNone || (flags & (MouseKeyLeft | MouseKeyRight)) != 0)
        return;
    const int h = HitTestHandles(x, y);
    // During the wheel pause the result is only noted, and OnTimer makes it the highlight later.
    int32_t& slot = m_bWheelPause ? m_nPendingHighlight : m_nHighlight;
    if (slot != h) {
        slot = h;
        RedrawAllViews();
    }
}

void CKerbixLocateImplantDlg::OnLButtonDown(int x, int y, int)
{
    // What the button grabs is the highlight of the last mouse move, which is held fixed during
    // the wheel pause, so no drag starts then.
    if (m_bWheelPause || m_nDrag != DragNone)
        return;
    if (m_nHighlight == HighlightBase)
        m_nDrag = DragMoveBase;
    else if (m_nHighlight == HighlightTop) {
        // Tilting works with mouse steps and needs a starting position; moving the base uses the
        // cursor's place itself and does not.
        m_nDrag = DragTilt;
        m_nLastMouse[0] = x;
        m_nLastMouse[1] = y;
    } else
        return;
    if (m_pView) {
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(kNavigationNone);
    }
}

void CKerbixLocateImplantDlg::OnLButtonUp(int x, int y, int flags)
{
    if (m_nDrag == DragRelease) {
        m_nDrag = DragNone;
        return;
    }
    if (m_nDrag != DragMoveBase && m_nDrag != DragTilt)
        return;
    m_nDrag = DragNone;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
    // Refreshes the highlight where the button was let go. The drag state is cleared before, and
    // the left flag is taken out, or OnMouseMove would skip the hover test.
    OnMouseMove(x, y, flags & ~MouseKeyLeft);
}

void CKerbixLocateImplantDlg::OnKeyDown(int virtualKey, int, int)
{
    // Escape through a view does nothing: only the tool's own window (the
    // panel) takes it as Cancel.
    if (virtualKey == KeyDelete)
        DeleteImplant();
}

// ---- wheel and its pause -------------------------------------------------------------------

bool CKerbixLocateImplantDlg::OnMouseWheel(int, int delta, int, int)
{
    // False leaves the wheel to the caller when no part of the implant is highlighted.
    if (!m_bLocated || m_nHighlight == HighlightNone)
        return false;
    // The delta may arrive as an unsigned 16-bit word; the cast restores its sign: 65416 becomes
    // -120.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / WheelUnitsPerMm;
    // Top changes the height, body the diameter. Over the base the wheel changes nothing but still
    // counts as handled.
    int changed = -1;
    if (m_pHost && m_nHighlight == HighlightTop)
        changed = m_pHost->StepImplantHeight(step);
    else if (m_pHost && m_nHighlight == HighlightBody)
        changed = m_pHost->StepPostDiameter(step);
    if (changed == 0) {
        UpdateImplantCylinders();
        StartWheelPause();
    }
    return true;
}

// Holds the highlight after a wheel step, so that the next notches change the same value although
// the resized part may no longer lie under the cursor. Each step starts the time anew.
void CKerbixLocateImplantDlg::StartWheelPause()
{
    m_bWheelPause = true;
    StopWheelTimer();
    m_nTimer = orvena::platform::Timers().StartTimer(WheelPauseMs, [this] { OnTimer(WheelPauseTimerId); });
}

void CKerbixLocateImplantDlg::OnTimer(int timerId)
{
    if (timerId != WheelPauseTimerId)
        return;
    // A repeating timer: stopping it here drops the ticks that would follow.
    StopWheelTimer();
    m_bWheelPause = false;
    m_nHighlight = m_nPendingHighlight;
    m_nPendingHighlight = HighlightNone;
    RedrawAllViews();
}

// ---- drawing -------------------------------------------------------------------------------

void CKerbixLocateImplantDlg::DrawAxisLine() const
{
    glColor3f(1.0f, 0.0f, 0.0f);
    // The pattern draws four pixels and leaves four out.
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    glVertex3fv(m_B);
    glVertex3fv(m_T);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);
}

// Paints axis, ring and the two handles over the scene; the highlighted part is yellow, the others
// red. Nothing is drawn before an implant is located.
void CKerbixLocateImplantDlg::Draw()
{
    if (!m_bLocated)
        return;
    CORVAView* view = PaintingView();
    // The handle size is converted from pixels for the view being painted, so the handles look
    // equally large at any zoom. Without a view they are left out.
    const float s = view ? view->PixelsToWorldLength(HandlePixels) : 0.0f;
    // Covers the lighting, depth, culling and line settings changed below; glPopAttrib at the end
    // gives them back to the view.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
    // With colour material on, glColor also sets the diffuse colour of the lit spheres. The mode
    // is chosen before enabling, so the colour never reaches another material property.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    DrawAxisLine();
    const float red[3] = {1.0f, 0.0f, 0.0f};
    const float yellow[3] = {1.0f, 1.0f, 0.0f};
    glColor3fv(m_nHighlight == HighlightBody ? yellow : red);
    glLineWidth(m_DiameterRing.GetPointSize());
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < m_DiameterRing.GetNumPoints(); ++i)
        CORVAInteractionElement::EmitPoint(m_DiameterRing, i);
    glEnd();
    glLineWidth(1.0f);
    if (view) {
        // Lit, but without the depth test that the view's lit spheres turn
        // on: the handles stay visible through the model, and culling keeps
        // each sphere's far side from painting over its near side.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        const std::pair<const float*, int> handles[2] = {{m_B, HighlightBase}, {m_T, HighlightTop}};
        for (const auto& [centre, code] : handles) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glColor3fv(m_nHighlight == code ? yellow : red);
            view->DrawSphere(centre, s, false);
        }
    }
    glPopAttrib();
}

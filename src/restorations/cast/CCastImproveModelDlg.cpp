/*
 * Drives the improvement as a small state machine: buttons start a pass, picks and Enter move it
 * forward, Escape or closing the window unwinds it. A crown import goes from picking on the scan
 * to picking on the model, then to matched, and the merge ends it; a crown-position pass ends
 * after its first picking state. The geometry is left to short-lived CCastImproveModel objects,
 * with the work model's tags put back after each call. A single saved colour and display mode
 * serves the work model and the scan in turn, so the order of saving, dimming and restoring
 * matters.
 */
#include "restorations/cast/CCastImproveModelDlg.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/CCastIO.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/cast/CCastCrownExtensionsDlg.h"
#include "restorations/cast/CCastImproveModel.h"

namespace {

constexpr int kProcessingString = 204;
constexpr int kWaitCursorState = 2;
constexpr int kPickInteractionMode = 2;
// Disabled as a group while a pass runs. The crown-extension button is not among them, so the
// diameter and angle can still be changed between the picks and the matching or merging that reads
// them.
constexpr int kPickingButtons[] = {CCastImproveModelDlg::IdAddGingivaMask, CCastImproveModelDlg::IdCompletePrimaryCrown,
                                   CCastImproveModelDlg::IdCompleteAdjacentTeeth,
                                   CCastImproveModelDlg::IdPickCompleteCrown};

constexpr const char* kPrimaryCrownsTitle = "Import Primary Crowns";
constexpr const char* kAdjacentTeethTitle = "Import Adjacent Teeth";
constexpr const char* kGingivaMaskTitle = "Import Gingiva Mask";
constexpr const char* kPickOnCrownsText =
    "SHIFT + LMB to pick on each primary crown, mouse to transform view, ENTER to finish, ESC to abort";
constexpr const char* kPickOnTeethText =
    "SHIFT + LMB to pick on each adjacent tooth, mouse to transform view, ENTER to finish, ESC to abort";
constexpr const char* kPickOnModelText =
    "SHIFT + LMB to pick corresponding points on model, mouse to transform view, ESC to abort";
constexpr const char* kMergeText = "ENTER to improve model, ESC to abort";

// While the crowns are matched or merged: the wait cursor, the view's
// cursor state 2 and "Processing..." in the main pane, then "Ready".
class ProcessingScope {
public:
    ProcessingScope(CORVAApp* app, CORVAView* view)
        : m_Status(app, app ? app->GetString(kProcessingString, "Processing...") : std::string()), m_pView(view)
    {
        if (m_pView)
            m_pView->SetCursorMode(kWaitCursorState);
    }
    ~ProcessingScope()
    {
        // This body runs before the members are destroyed, so the view's cursor state is reset
        // first, then the status text ends, then the wait cursor.
        if (m_pView)
            m_pView->SetCursorMode(0);
    }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    orvena::platform::WaitCursor m_Wait;
    ScopedStatusText m_Status;
    CORVAView* m_pView;
};

// The vertex and triangle tags of a mesh, put back when the scope ends: the
// matching and merging steps mark the work model through its tags, and the
// work model, kept or moved into the undo step, must come out as it went in.
class KeptMeshTags {
public:
    // Holds a reference, so the mesh must outlive this object. Tags are stored by index, which is
    // why the destructor restores them only when both counts are unchanged.
    explicit KeptMeshTags(CObjTriMesh& mesh) : m_Mesh(mesh)
    {
        m_Vertex.reserve(mesh.m_vPoints.size());
        for (const CORVAPt& p : mesh.m_vPoints)
            m_Vertex.push_back(p.tag);
        m_Triangle.reserve(mesh.m_vTriangles.size());
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            m_Triangle.push_back(t.tag);
    }
    ~KeptMeshTags()
    {
        // The steps change tags only; a mesh that changed its size is left alone.
        if (m_Mesh.m_vPoints.size() != m_Vertex.size() || m_Mesh.m_vTriangles.size() != m_Triangle.size())
            return;
        for (size_t i = 0; i < m_Vertex.size(); ++i)
            m_Mesh.m_vPoints[i].tag = m_Vertex[i];
        for (size_t i = 0; i < m_Triangle.size(); ++i)
            m_Mesh.m_vTriangles[i].tag = m_Triangle[i];
    }
    KeptMeshTags(const KeptMeshTags&) = delete;
    KeptMeshTags& operator=(const KeptMeshTags&) = delete;

private:
    CObjTriMesh& m_Mesh;
    std::vector<int32_t> m_Vertex;
    std::vector<int32_t> m_Triangle;
};

}   // namespace

CCastImproveModelDlg::CCastImproveModelDlg() : CInteractionDlg(TemplateId) {}

CCastImproveModelDlg::~CCastImproveModelDlg() = default;

bool CCastImproveModelDlg::OnInitDialog()
{
    if (CToolWindow* window = GetWindow())
        window->SetCaption(Caption);
    EnablePickingButtons(true);
    return CInteractionDlg::OnInitDialog();
}

void CCastImproveModelDlg::OnCommand(int id, int notifyCode)
{
    // Notifications other than a click are dropped, so a control that sends several for one action
    // starts its step once.
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IdPickCompleteCrown:
        OnPickCompleteCrown();
        break;
    case IdCompletePrimaryCrown:
        OnCompletePrimaryCrown();
        break;
    case IdCompleteAdjacentTeeth:
        OnCompleteAdjacentTeeth();
        break;
    case IdAddGingivaMask:
        OnAddGingivaMask();
        break;
    case IdSetCrownExtensions:
        OnSetCrownExtensions();
        break;
    default:
        break;
    }
}

bool CCastImproveModelDlg::PreTranslateKey(int virtualKey)
{
    // Enter counts as handled even when the current state has no use for it, for instance while
    // points on the model are still due.
    if (virtualKey == KeyEnter) {
        FinishStep();
        return true;
    }
    if (virtualKey == KeyEscape) {
        Cancel();
        return true;
    }
    return false;
}

void CCastImproveModelDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    // Keys arriving from a view take the same path as keys pressed in the panel; the result has no
    // receiver here.
    PreTranslateKey(virtualKey);
}

// ---- the buttons ----------------------------------------------------------------------

void CCastImproveModelDlg::OnAddGingivaMask()
{
    if (!m_pDoc)
        return;
    // The new mask is read before the old one goes: a file that fails to
    // import leaves the mask the document had.
    CObjTriMesh* mask = ImportScanFile(kGingivaMaskTitle);
    if (!mask)
        return;
    // The new mask gets its name only further down, so this lookup cannot return the mask just
    // read.
    if (CORVAObject* old = m_pDoc->GetObjects().FindByName(GingivaMaskName))
        m_pDoc->GetObjects().DeleteById(old->GetId());
    m_pDoc->AddObject(nullptr, mask, 0);
    mask->SetName(GingivaMaskName);
    mask->m_bVertexColors = 0;
    mask->SetColor(GingivaColour);
    mask->SetStatus(ImportedStatus);
    RedrawAllViews();
}

void CCastImproveModelDlg::OnCompletePrimaryCrown()
{
    StartCrownImport(ModePrimaryCrowns, kPrimaryCrownsTitle, PrimaryCrownsName, kPickOnCrownsText);
}

void CCastImproveModelDlg::OnCompleteAdjacentTeeth()
{
    StartCrownImport(ModeAdjacentTeeth, kAdjacentTeethTitle, AdjacentTeethName, kPickOnTeethText);
}

void CCastImproveModelDlg::StartCrownImport(int mode, const char* title, const char* name, const char* statusText)
{
    // Without a work model there is nothing to pick the crowns' places on:
    // no file is asked for.
    if (m_nState != StateIdle || !FindWorkModel())
        return;
    CObjTriMesh* scan = ImportScanFile(title);
    if (!scan)
        return;
    // The mesh came from ImportScanFile as a raw pointer; from here on it is reached through the
    // document and removed by its id.
    m_pDoc->AddObject(nullptr, scan, 0);
    scan->SetName(name);
    scan->SetStatus(ImportedStatus);

    CObjTriMesh* workModel = FindWorkModel();
    // The look must be saved before dimming, otherwise the dimmed colour would be restored later
    // as if it were the model's own.
    SaveLook(*workModel);
    Dim(*workModel);
    m_pCrownScan = scan;
    StartPicking(scan, mode, statusText);
}

void CCastImproveModelDlg::OnPickCompleteCrown()
{
    if (m_nState != StateIdle)
        return;
    CObjTriMesh* workModel = FindWorkModel();
    if (!workModel)
        return;
    // Nothing is dimmed in this mode, yet the look is saved: LeavePass restores it on Escape, and
    // without this it would apply values left from an earlier pass.
    SaveLook(*workModel);
    StartPicking(workModel, ModeCrownPositions, kPickOnCrownsText);
}

void CCastImproveModelDlg::StartPicking(CORVAObject* pickOn, int mode, const char* statusText)
{
    EnablePickingButtons(false);
    m_pWorkModel = FindWorkModel();
    SetObjectList({pickOn});
    // Both clouds are emptied because matching starts when their counts agree; picks left from an
    // earlier pass would trigger it too early or never.
    m_CrownPicks.Clear();
    m_ModelPicks.Clear();
    RedrawAllViews();
    m_nState = StatePickCrowns;
    m_nMode = mode;
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(kPickInteractionMode);
    SetStatus(statusText);
}

void CCastImproveModelDlg::OnSetCrownExtensions()
{
    if (!m_pApp)
        return;
    CCastCrownExtensionsDlg dialog;
    // The dialog edits copies of the settings, so leaving it without confirming changes nothing in
    // the application.
    dialog.m_fAngle = m_pApp->m_fCrownExtensionAngle;
    dialog.m_fDiameter = m_pApp->m_fCrownExtensionDiameter;
    if (!dialog.DoModal())
        return;
    m_pApp->m_fCrownExtensionAngle = dialog.m_fAngle;
    m_pApp->m_fCrownExtensionDiameter = dialog.m_fDiameter;
}

// ---- Enter ---------------------------------------------------------------------------

void CCastImproveModelDlg::FinishStep()
{
    if (m_nState == StatePickCrowns) {
        // Enter without a pick is ignored and the pass goes on, so later steps have at least one
        // crown pick.
        if (m_CrownPicks.m_vPoints.empty())
            return;
        if (m_nMode == ModeCrownPositions) {
            // The pass is closed before the positions are added, and the redraw at the end of this
            // method covers both.
            EndViewInteraction(false);
            m_nState = StateIdle;
            EnablePickingButtons(true);
            SetStatus("");
            AddCrownPositions(m_CrownPicks, m_pWorkModel);
        } else {
            // The work model's look has to be restored before the scan's is saved, since both use
            // the same two members. From here until matching they describe the scan.
            if (m_pWorkModel)
                RestoreLook(*m_pWorkModel);
            if (m_pCrownScan) {
                SaveLook(*m_pCrownScan);
                Dim(*m_pCrownScan);
            }
            // Picks now go to the work model instead of the scan. The first pick on it must mark
            // the same crown as the first pick on the scan, and so on.
            SetObjectList({m_pWorkModel});
            m_nState = StatePickModel;
            SetStatus(kPickOnModelText);
        }
    } else if (m_nState == StateMatched) {
        MergeCrowns();
    } else {
        return;
    }
    RedrawAllViews();
}

void CCastImproveModelDlg::MergeCrowns()
{
    auto merged = std::make_unique<CObjTriMesh>();
    // Starts as a failure, so a missing model or scan takes the same way out as a merge that
    // failed.
    int result = CCastImproveModel::Failure;
    if (m_pWorkModel && m_pCrownScan) {
        ProcessingScope processing(m_pApp, m_pView);
        // The tags are put back at the end of this block, before the old model is handed to the
        // undo step. The wait cursor also ends there, ahead of the failure message.
        KeptMeshTags kept(*m_pWorkModel);
        CCastImproveModel improve;
        result = improve.MergeCrownsIntoModel(*m_pWorkModel, *m_pCrownScan, m_ModelPicks, *merged);
    }
    if (result != CCastImproveModel::Success) {
        merged.reset();
        orvena::platform::Ui().Message(MergingFailedText);
    } else {
        CObjTriMesh* oldModel = m_pWorkModel;
        // The step is opened before the new model is added with the old one as its source, so that
        // the replacement falls inside it.
        m_pDoc->BeginUndoStep(UndoLabel);
        CObjTriMesh* newModel = merged.release();
        m_pDoc->AddObject(oldModel, newModel, 0);
        m_pWorkModel = newModel;
        // Only primary crowns leave stored positions. They come from the copy taken before
        // matching, not from m_ModelPicks, which may have gained an auxiliary pick.
        if (m_nMode == ModePrimaryCrowns)
            AddCrownPositions(m_PositionCopy, oldModel);
    }
    // The scan goes after a failed merge as well; another attempt starts with a new import.
    DeleteCrownScan();
    m_nState = StateIdle;
    EnablePickingButtons(true);
    SetStatus("");
}

void CCastImproveModelDlg::AddCrownPositions(const CObjPtCloud& picks, CORVAObject* source)
{
    if (!m_pDoc)
        return;
    auto* positions = new CObjPtCloud;
    // Only the points are copied, so the new cloud needs its own bounding box.
    positions->m_vPoints = picks.m_vPoints;
    positions->ComputeBoundingBox();
    m_pDoc->AddObject(source, positions, 1);
    positions->SetName(CrownPositionsName);
    positions->SetVisible(0);
}

// ---- picks ---------------------------------------------------------------------------

void CCastImproveModelDlg::OnObjectPicked(CORVAObject* /*object*/, int /*pointIndex*/, int /*elementIndex*/,
                                          const float hitPoint[3], int /*flags*/)
{
    if (!hitPoint || (m_nState != StatePickCrowns && m_nState != StatePickModel))
        return;
    // Each pick gets +z as its axis whatever the surface slope at the hit point; cutting and
    // registration work along this direction.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CORVAPt pick = CORVAPt::At(hitPoint, 0, up);
    pick.colour = PickColour;
    (m_nState == StatePickCrowns ? m_CrownPicks : m_ModelPicks).AddPoint(pick);
    RedrawAllViews();
    // With three crown picks, the third pick on the model starts the matching; no Enter is needed.
    // The crown count is fixed by then, since picks in this state go to the model cloud only.
    if (m_nState == StatePickModel && m_ModelPicks.GetNumPoints() == m_CrownPicks.GetNumPoints())
        StartMatching();
}

void CCastImproveModelDlg::StartMatching()
{
    // Copied before matching because two pairs gain an auxiliary third pick there. The copy keeps
    // just the two points the user set.
    m_PositionCopy = m_ModelPicks;
    m_PositionCopy.ComputeBoundingBox();
    SetStatus("");
    EndViewInteraction(false);
    if (m_pCrownScan && m_pWorkModel) {
        int result = CCastImproveModel::Failure;
        {
            // The inner block ends the wait cursor and puts the tags back before a message can
            // appear.
            ProcessingScope processing(m_pApp, m_pView);
            KeptMeshTags kept(*m_pWorkModel);
            CCastImproveModel improve;
            result = improve.MatchCrownsToModel(*m_pCrownScan, *m_pWorkModel, m_CrownPicks, m_ModelPicks);
        }
        if (result != CCastImproveModel::Success)
            orvena::platform::Ui().Message(MatchingFailedText);
        m_pCrownScan->SetColor(MatchedColour);
        // The saved display mode is the scan's own here, stored when picking moved to the model,
        // so this undoes the dimming while the colour is set to the matched one.
        m_pCrownScan->SetDisplayMode(m_nSavedDisplayMode);
    }
    m_nState = StateMatched;
    SetStatus(kMergeText);
}

// ---- Escape and the end ----------------------------------------------------------------

void CCastImproveModelDlg::Cancel()
{
    // Does nothing when there is no scan, so the call suits every state, including a pass that
    // picks positions on the model itself.
    DeleteCrownScan();
    if (m_nState == StatePickCrowns || m_nState == StatePickModel) {
        LeavePass(true);
    } else if (m_nState == StateMatched) {
        // View interaction already ended when matching began, so only the state, the buttons and
        // the text are left to reset.
        m_nState = StateIdle;
        EnablePickingButtons(true);
        SetStatus("");
        RedrawAllViews();
    }
}

void CCastImproveModelDlg::LeavePass(bool viewRedraw)
{
    // Only in this state does the saved look belong to the work model. While picking on the model
    // it is that of the scan, and restoring it would recolour the model wrongly. The test must
    // therefore come before the state is reset.
    if (m_nState == StatePickCrowns && m_pWorkModel)
        RestoreLook(*m_pWorkModel);
    m_nState = StateIdle;
    EnablePickingButtons(true);
    SetStatus("");
    EndViewInteraction(viewRedraw);
}

void CCastImproveModelDlg::PostNcDestroy()
{
    DeleteCrownScan();
    if (m_nState == StatePickCrowns || m_nState == StatePickModel) {
        LeavePass(true);
    } else if (m_nState == StateMatched) {
        m_nState = StateIdle;
        SetStatus("");
        RedrawAllViews();
    }
    // Stays last, because the tool deletes itself once its window is gone and its members must not
    // be used afterwards.
    CInteractionDlg::PostNcDestroy();
}

void CCastImproveModelDlg::DeleteCrownScan()
{
    if (!m_pCrownScan)
        return;
    if (m_pDoc)
        m_pDoc->GetObjects().DeleteById(m_pCrownScan->GetId());
    // Clearing the pointer makes a second call harmless, such as closing the window after Escape.
    m_pCrownScan = nullptr;
    // The object list may still name it (state 1).
    SetObjectList({});
}

// ---- drawing -------------------------------------------------------------------------

void CCastImproveModelDlg::Draw()
{
    if (m_nState != StatePickCrowns && m_nState != StatePickModel)
        return;
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    // Without the depth test, picks hidden behind the surface still show. The attributes pushed
    // above bring the earlier state back.
    glDisable(GL_DEPTH_TEST);
    glPointSize(static_cast<float>((m_pApp ? m_pApp->m_Settings.m_nDefaultPtSize : 0) + 5));
    auto drawNumbered = [this](const CObjPtCloud& picks, float labelRed, float labelBlue) {
        for (size_t i = 0; i < picks.m_vPoints.size(); ++i) {
            const CORVAPt& p = picks.m_vPoints[i];
            glColor3f(1.0f, 0.0f, 0.0f);
            glBegin(GL_POINTS);
            glVertex3f(p.x, p.y, p.z);
            glEnd();
            // The colour must be set before the raster position, because OpenGL takes the text's
            // colour at that moment. A later glColor3f would not affect the number.
            glColor3f(labelRed, 0.0f, labelBlue);
            glRasterPos3f(p.x, p.y, p.z);
            // Numbering starts at 1 in both clouds, so the reddish 2 on the scan and the bluish 2
            // on the model mark the same crown.
            DrawText(NumericLocale::Format("%d", static_cast<int>(i) + 1), 1);
        }
    };
    drawNumbered(m_CrownPicks, 0.75f, 0.0f);
    drawNumbered(m_ModelPicks, 0.0f, 0.75f);
    glPopAttrib();
}

// ---- helpers -------------------------------------------------------------------------

CObjTriMesh* CCastImproveModelDlg::ImportScanFile(const char* title)
{
    if (!m_pDoc)
        return nullptr;
    CCastIO io;
    std::string path, fileTitle;
    if (!io.SelectScanFile(title, path, fileTitle, false))
        return nullptr;
    // As scanned: a scan of several separate crowns keeps every one.
    auto mesh = std::make_unique<CObjTriMesh>();
    // A failed read frees the partly filled mesh through the unique_ptr; only a complete one is
    // released to the caller, who then owns it.
    if (io.ReadScanFile(path, *mesh) != CCastIO::Ok)
        return nullptr;
    return mesh.release();
}

CObjTriMesh* CCastImproveModelDlg::FindWorkModel() const
{
    if (!m_pDoc)
        return nullptr;
    CORVAObject* object = m_pDoc->GetObjects().FindByName(WorkModelName);
    // The kind is checked before the cast, so an object of another kind under this name counts as
    // no work model.
    return object && object->GetKind() == kindTriMesh ? static_cast<CObjTriMesh*>(object) : nullptr;
}

void CCastImproveModelDlg::SaveLook(const CORVAObject& object)
{
    m_nSavedColour = object.GetColor();
    m_nSavedDisplayMode = object.GetDisplayMode();
}

void CCastImproveModelDlg::RestoreLook(CORVAObject& object) const
{
    object.SetColor(m_nSavedColour);
    object.SetDisplayMode(m_nSavedDisplayMode);
}

void CCastImproveModelDlg::Dim(CORVAObject& object) const
{
    const uint32_t colour = object.GetColor();
    uint32_t dimmed = 0;
    // Each colour byte is divided by three on its own, so nothing carries into its neighbour:
    // 0x8A8ACD becomes 0x2E2E44. The top byte ends as 0.
    for (int b = 0; b < 3; ++b)
        dimmed |= (((colour >> (8 * b)) & 0xFFu) / 3u) << (8 * b);
    object.SetColor(dimmed);
    object.SetDisplayMode(DimmedDisplayMode);
}

void CCastImproveModelDlg::EnablePickingButtons(bool enable)
{
    if (CToolWindow* window = GetWindow())
        for (int id : kPickingButtons)
            window->EnableControl(id, enable);
}

void CCastImproveModelDlg::SetStatus(const std::string& text)
{
    // Pane 1 shows nothing; the help lines keep the instruction.
    keyHelp.clear();
    if (!text.empty())
        keyHelp.push_back(text);
    if (m_pApp)
        m_pApp->SetStatusText(text, 1);
}

void CCastImproveModelDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastImproveModelDlg::EndViewInteraction(bool redraw)
{
    if (m_pView)
        m_pView->EndInteractionMode(redraw);
}

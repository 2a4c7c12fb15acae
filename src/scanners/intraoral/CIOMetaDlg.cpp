// The intraoral merge tool: its buttons, the scans it owns from import to
// merge, its keys and its end.
#include "scanners/intraoral/CIOMetaDlg.h"

#include <algorithm>
#include <memory>

#include "core/CORVAApp.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

constexpr int kKindMesh = 2;
constexpr const char* kCurrentScanPrefix = "Current Scan: ";
constexpr const char* kNoScan = "None";
// Iterations of the smoothing that only the feature mesh gets.
constexpr int kFeatureSmoothing = 2;

}   // namespace

CIOMetaDlg::CIOMetaDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CIOMetaDlg::~CIOMetaDlg()
{
    // A tool deleted without its window's end still owns its scans.
    DeleteScans();
}

// ---- small helpers -------------------------------------------------------------------------

void CIOMetaDlg::EnableButton(int id, bool enable)
{
    // Without a window the call does nothing, so the steps that switch buttons can also run before
    // the window exists or after its end.
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

bool CIOMetaDlg::IsButtonEnabled(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CIOMetaDlg::EnableSixButtons()
{
    // Abort is left out because it is never switched off: the picking mode disables every button
    // but that one.
    for (int id : {IDC_ADD_SCAN, IDC_DELETE_LAST_SCAN, IDC_INTERACTIVE_ALIGNMENT, IDC_PICK_POINT_ALIGNMENT,
                   IDC_BEST_FIT_REGISTRATION, IDC_MERGE_AND_EXIT})
        EnableButton(id, true);
}

void CIOMetaDlg::SetStatus(const std::string& text)
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

void CIOMetaDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CIOMetaDlg::ToIdle(bool redraw)
{
    // Both modes are idle before the view is told, so a Cancel arriving from there would return at
    // once. Enabling all six buttons fits here because the alignment and picking modes can only be
    // entered with a current scan and at least one placed scan.
    m_nMode = ModeIdle;
    pickMode = PickModeNone;
    EnableSixButtons();
    SetStatus("Ready");
    if (m_pView)
        m_pView->EndInteractionMode(redraw);
}

void CIOMetaDlg::DeleteScans()
{
    // While OnAddScan commits, the current scan stands in the placed list and in m_pCurrentScan at
    // once; the loop skips it so that it is not deleted twice. List and pointer end up empty, so a
    // second call, such as the destructor's after PostNcDestroy, finds nothing to free.
    for (CObjTriMesh* scan : m_vPlacedScans)
        if (scan != m_pCurrentScan)
            delete scan;
    m_vPlacedScans.clear();
    if (!m_bMerged)
        delete m_pCurrentScan;
    m_pCurrentScan = nullptr;
}

CObjTriMesh* CIOMetaDlg::ImportScan()
{
    // The imported object belongs to this method until it is returned as a mesh. Anything else,
    // including an object of the mesh kind whose cast fails, is deleted below, and the caller sees
    // the same null as for no import.
    CORVAObject* object = m_ScanFunc.ImportScansForMerge();
    if (!object)
        return nullptr;
    if (object->GetKind() == kKindMesh)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            return mesh;
    // Only meshes can be placed and merged.
    delete object;
    return nullptr;
}

int CIOMetaDlg::MergeScans(const std::vector<CObjTriMesh*>& scans, CObjTriMesh& result)
{
    return m_ScanFunc.MergeScans(scans, result);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CIOMetaDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* window = GetWindow()) {
        for (const ButtonInfo& button : Buttons) {
            window->EnableControl(button.id, button.enabledAtStart);
            window->SetItemToolTip(button.id, TableText(button.id, button.toolTip));
        }
        m_nWindowHeight = window->GetWindowHeight();
    }
    // This entry stays at the bottom of the name list: OnDeleteLastScan pops only while more than
    // one name is left, so back() is valid at any time after this.
    m_vScanNames.emplace_back(kNoScan);
    if (m_pApp)
        m_pApp->SetStatusText(kCurrentScanPrefix + m_vScanNames.back(), 1);
    Redock();
    return true;
}

void CIOMetaDlg::OnCommand(int id, int notifyCode)
{
    // Notifications other than clicks are dropped, and so are clicks that arrive once the window
    // is gone, when the scans may already be deleted.
    if (notifyCode != NotifyClicked || IsWindowDestroyed())
        return;
    switch (id) {
    case IDC_ADD_SCAN:
        OnAddScan();
        break;
    case IDC_DELETE_LAST_SCAN:
        OnDeleteLastScan();
        break;
    case IDC_INTERACTIVE_ALIGNMENT:
        OnInteractiveAlignment();
        break;
    case IDC_PICK_POINT_ALIGNMENT:
        OnPickPointAlignment();
        break;
    case IDC_BEST_FIT_REGISTRATION:
        OnBestFitRegistration();
        break;
    case IDC_MERGE_AND_EXIT:
        OnMergeAndExit();
        break;
    case IDC_ABORT:
        OnAbort();
        break;
    default:
        break;
    }
}

bool CIOMetaDlg::PreTranslateMessage(int virtualKey)
{
    if (virtualKey == KeyReturn) {
        OnReturn();
        return true;
    }
    if (virtualKey == KeyEscape) {
        Cancel();
        return true;
    }
    return false;
}

// Keys that reach the view take the same path as those of the bar; the consumed flag has no
// receiver here.
void CIOMetaDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/) { PreTranslateMessage(virtualKey); }

void CIOMetaDlg::OnOK() {}

void CIOMetaDlg::OnCancel() { OnAbort(); }

void CIOMetaDlg::Close() { DestroyWindow(); }

void CIOMetaDlg::PostNcDestroy()
{
    // The scans go before the views are updated, so the redraw below finds an empty list and a
    // null current scan instead of freed meshes. The base comes last, after the final use of the
    // members.
    DeleteScans();
    m_nMode = ModeClosed;
    if (m_pView)
        m_pView->EndInteractionMode(true);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    CInteractionDlg::PostNcDestroy();
}

void CIOMetaDlg::Redock()
{
    CToolWindow* window = GetWindow();
    if (!window || IsWindowDestroyed())
        return;
    window->DockTopRight(m_pView);
}

bool CIOMetaDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    // A copy of the pointers, so adding the current scan does not change the placed list. With no
    // scan at all the six outputs stay untouched and the caller gets false.
    std::vector<CObjTriMesh*> scans = m_vPlacedScans;
    if (m_pCurrentScan)
        scans.push_back(m_pCurrentScan);
    if (scans.empty())
        return false;
    bool first = true;
    for (CObjTriMesh* scan : scans) {
        float b[6];
        scan->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The first box is assigned, not compared, because the outputs may hold anything on entry.
        // Boxes with x from 0 to 10 and from 5 to 20 give 0 to 20.
        if (first) {
            xMin = b[0], xMax = b[1], yMin = b[2], yMax = b[3], zMin = b[4], zMax = b[5];
            first = false;
            continue;
        }
        xMin = std::min(xMin, b[0]), xMax = std::max(xMax, b[1]);
        yMin = std::min(yMin, b[2]), yMax = std::max(yMax, b[3]);
        zMin = std::min(zMin, b[4]), zMax = std::max(zMax, b[5]);
    }
    return true;
}

// ---- the buttons ---------------------------------------------------------------------------

void CIOMetaDlg::OnAddScan()
{
    if (m_nMode == ModeAlign)
        Cancel();
    SetStatus("Pre-Processing...");
    // The former current scan is committed only now, when the next one is asked for. Every
    // correction made to it until then is therefore part of the placed mesh and features;
    // afterwards it no longer moves. A failed import below does not take this step back.
    if (m_pCurrentScan) {
        m_vPlacedScans.push_back(m_pCurrentScan);
        CommitCurrentScan();
        // The placed list owns it from here; the current scan is the next one.
        m_pCurrentScan = nullptr;
    }

    SetStatus("Reading...");
    CObjTriMesh* scan = ImportScan();
    if (!scan) {
        SetStatus("Ready");
        // Nothing is left to place or delete; merging stays possible.
        for (int id :
             {IDC_DELETE_LAST_SCAN, IDC_INTERACTIVE_ALIGNMENT, IDC_PICK_POINT_ALIGNMENT, IDC_BEST_FIT_REGISTRATION})
            EnableButton(id, false);
        RedrawViews();
        return;
    }
    m_pCurrentScan = scan;
    const bool placedExist = !m_vPlacedScans.empty();
    // The new scan starts beside the placed ones: a vertex at y = 5 goes to y = 35. Box, centre
    // and grid describe the old position, so they are recomputed, marked stale or dropped. The
    // first scan stays where it was imported, since it is the reference.
    if (placedExist) {
        for (CORVAPt& p : scan->m_vPoints)
            p.y += NewScanOffsetY;
        scan->ComputeBoundingBox();
        scan->m_bCenterValid = 0;
        scan->DeleteMeshGrid();
    }

    SetStatus("Smoothing...");
    // With a setting of 1 or more the scan itself is smoothed and the feature mesh is a copy of
    // it. With 0, or without the application, the scan keeps its imported surface and only the
    // feature mesh is smoothed, so the features never come from the raw surface.
    const int iterations = m_pApp ? m_pApp->m_Settings.m_IntraOral.m_nSmoothIter : 0;
    CORVASmoother smoother;
    if (iterations >= 1) {
        smoother.SmoothMeshLaplacian(*scan, *scan, iterations);
        m_FeatureMesh = *scan;
    } else {
        m_FeatureMesh.Clear();
        smoother.SmoothMeshLaplacian(*scan, m_FeatureMesh, kFeatureSmoothing);
    }
    m_FeatureMesh.ComputeBoundingBox();

    // The features are computed after the y shift, so they lie in the same coordinates as the
    // scan, and the patterns are built from them before the matching needs them.
    m_SrcFeatures.ComputeFeatures(m_FeatureMesh, CIOMeshFeatures::kFeatureSpacing, CIOMeshFeatures::kConvexThreshold,
                                  CIOMeshFeatures::kConcaveThreshold);
    m_SrcFeatures.BuildPatterns();

    if (placedExist) {
        orvena::platform::WaitCursor wait;
        SetStatus("Aligning...");
        float R[9], t[3];
        // On success the scan, its features and m_SrcPts move by the same R and t. If one were
        // left out, the next commit would add features that do not lie on their mesh. On failure
        // the scan keeps its shifted start position and remains the current scan, ready for the
        // manual corrections.
        if (m_PlacedFeatures.MatchFeatures(m_FeatureMesh, m_SrcFeatures, R, t) == 0) {
            const CORVAScanTransform placement(R, t);
            placement.Apply(*scan);
            scan->m_bCenterValid = 0;
            m_SrcFeatures.Transform(R, t);
            placement.Apply(m_SrcPts);
        } else {
            orvena::platform::Ui().Message(AutoAlignFailed, orvena::platform::MsgButtons::Ok);
        }
    }

    SetStatus("Ready");
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    EnableButton(IDC_ADD_SCAN, true);
    EnableButton(IDC_DELETE_LAST_SCAN, true);
    EnableButton(IDC_MERGE_AND_EXIT, true);
    // The three corrections need something to align to: after the first scan they stay off, after
    // the second they are on.
    EnableButton(IDC_INTERACTIVE_ALIGNMENT, placedExist);
    EnableButton(IDC_BEST_FIT_REGISTRATION, placedExist);
    EnableButton(IDC_PICK_POINT_ALIGNMENT, placedExist);
    m_vScanNames.push_back(scan->GetName());
}

void CIOMetaDlg::CommitCurrentScan()
{
    if (!m_pCurrentScan)
        return;
    // Grid and edges were built for the mesh without the new triangles, so they are dropped before
    // it grows. The placed mesh is a joined copy that serves as the registration target; the
    // single scans stay in m_vPlacedScans for the merge.
    m_PlacedMesh.DeleteMeshGrid();
    m_PlacedMesh.DeleteMeshEdges();
    // AppendMesh raises the corner indices by the vertex count before it.
    m_PlacedMesh.AppendMesh(*m_pCurrentScan);
    m_PlacedMesh.ComputeBoundingBox();
    m_PlacedFeatures.MergeFeatures(m_SrcFeatures);
}

void CIOMetaDlg::OnDeleteLastScan()
{
    if (!m_pCurrentScan)
        return;
    // The mode ends first, because ToIdle enables all six buttons and the settings below must have
    // the last word.
    if (m_nMode == ModeAlign)
        Cancel();
    delete m_pCurrentScan;
    m_pCurrentScan = nullptr;
    // Only the scan's own features need clearing. The placed mesh and the placed features know
    // nothing of this scan, since CommitCurrentScan has not run for it.
    m_SrcFeatures.m_FeaturePts.Clear();
    m_SrcFeatures.m_Patterns.clear();
    m_SrcFeatures.m_DisplayPts.Clear();
    m_SrcFeatures.m_FitValues.clear();
    m_SrcFeatures.m_Directions.clear();
    m_SrcFeatures.m_Curvatures.clear();
    m_SrcFeatures.m_SamplePts.Clear();
    if (m_vScanNames.size() > 1)
        m_vScanNames.pop_back();
    EnableButton(IDC_ADD_SCAN, true);
    EnableButton(IDC_INTERACTIVE_ALIGNMENT, false);
    EnableButton(IDC_BEST_FIT_REGISTRATION, false);
    EnableButton(IDC_PICK_POINT_ALIGNMENT, false);
    EnableButton(IDC_DELETE_LAST_SCAN, false);
    EnableButton(IDC_MERGE_AND_EXIT, !m_vPlacedScans.empty());
    RedrawViews();
}

void CIOMetaDlg::OnInteractiveAlignment()
{
    // The first scan is the reference: it never moves.
    if (!m_pCurrentScan || m_vPlacedScans.empty() || m_nMode != ModeIdle)
        return;
    // The centre is taken once on entry; ShiftByDrag carries it along, so later turns still pivot
    // on the same spot of the scan.
    m_pCurrentScan->GetCenter(m_fRotationCentre);
    SetStatus(AlignHint);
    if (m_pView)
        m_pView->SetInteractionMode(ViewModeDrag);
    m_nMode = ModeAlign;
    EnableButton(IDC_ADD_SCAN, false);
    RedrawViews();
}

void CIOMetaDlg::OnPickPointAlignment()
{
    if (m_nMode == ModeAlign)
        Cancel();
    if (!m_pCurrentScan || m_vPlacedScans.empty() || m_nMode != ModeIdle)
        return;
    // Old pairs must go: the number of points in m_SrcPts later decides how many counterparts are
    // asked for. The object list then limits picking to the current scan.
    m_SrcPts.Clear();
    m_DestPts.Clear();
    SetObjectList({m_pCurrentScan});
    m_nMode = ModePickMeasured;
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(ViewModePick);
    SetStatus(PickMeasuredHint);
    for (const ButtonInfo& button : Buttons)
        EnableButton(button.id, button.id == IDC_ABORT);
    RedrawViews();
}

void CIOMetaDlg::OnMergeAndExit()
{
    // Merging during an interactive alignment is allowed and takes the scan as it lies; during a
    // drag or while picking it is refused.
    if (m_nMode != ModeIdle && m_nMode != ModeAlign)
        return;
    std::vector<CObjTriMesh*> scans = m_vPlacedScans;
    if (m_pCurrentScan)
        scans.push_back(m_pCurrentScan);
    if (scans.empty())
        return;
    // The result belongs to this method until the document takes it, so a failed merge, or a tool
    // without a document, frees it on return. The inner block ends the wait cursor before a
    // message can appear.
    auto merged = std::make_unique<CObjTriMesh>();
    int result = -1;
    {
        orvena::platform::WaitCursor wait;
        result = MergeScans(scans, *merged);
    }
    // An empty result is no model either: the tool stays with its scans.
    if (result != 0 || merged->GetNumTriangles() == 0) {
        SetStatus("Ready");
        orvena::platform::Ui().Message(MergeFailed, orvena::platform::MsgButtons::Ok);
        return;
    }
    // The current scan joins the placed list so that DeleteScans frees it with the others; the
    // pointer must be cleared too, as that loop skips the current scan.
    if (m_pCurrentScan) {
        m_vPlacedScans.push_back(m_pCurrentScan);
        m_pCurrentScan = nullptr;
        m_bMerged = 1;
    }
    if (m_pDoc) {
        // The step is opened before the object is added so that the creation falls into it.
        m_pDoc->m_Undo.BeginStep(ScanName);
        CObjTriMesh* mesh = merged.release();
        m_pDoc->AddObject(nullptr, mesh, 0);
        // Without a source the document records nothing: the step must.
        m_pDoc->m_Undo.AddCreatedObjectId(mesh->GetId());
        mesh->SetName(ScanName);
        mesh->SetStatus(MergedStatus);
    }
    DestroyWindow();
}

void CIOMetaDlg::OnAbort()
{
    // The question is asked only when scans would be lost; an empty tool closes at once. Any
    // answer but Yes keeps the tool and its mode.
    if (!m_vPlacedScans.empty() || m_pCurrentScan) {
        const auto answer = orvena::platform::Ui().Ask(AbortQuestion, orvena::platform::MsgButtons::YesNo);
        if (answer != orvena::platform::MsgResult::Yes)
            return;
    }
    DestroyWindow();
}

// ---- Escape --------------------------------------------------------------------------------

void CIOMetaDlg::Cancel()
{
    // Only the mode ends: moves that drags have already applied to the scan are not taken back.
    // During a drag the key is ignored, and EndDrag brings the tool back to the alignment mode.
    if (m_nMode != ModeAlign && m_nMode != ModePickMeasured && m_nMode != ModePickNominal)
        return;
    ToIdle(true);
}

/*
 * Collects numbered point pairs on measured and nominal objects and hands them to the matching
 * classes. Button commands start the picking, OnObjectPicked stores points for the side that
 * m_nPickState names, and the pick that completes the nominal side starts the pre-registration by
 * itself. The steps share m_Measured: a successful registration overwrites it with the replacement
 * copies, so a later best fit or comparison starts from the last result. The object lists hold
 * plain pointers that this code does not delete. Picks outlive the end of picking and are cleared
 * when the next round starts.
 */
#include "registration/tools/CInspectionMetaDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "analysis/compare/CCompareNewDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "registration/matching/CORVARegiMatching.h"
#include "registration/tools/PickNormals.h"
#include "registration/tools/ReplacedCopies.h"

namespace {

constexpr const char* kMeasuredHint =
    "SHIFT + LMB to pick on measured objects, mouse to transform view, ENTER to finish, ESC to abort";
constexpr const char* kNominalHint = "SHIFT + LMB to pick on nominal objects, mouse to transform view, ESC to abort";

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// The best fit of the tool: a single level with the fixed search radius.
constexpr float kBestFitFactor = 10.0f;
constexpr int kBestFitSamples = 500;
constexpr int kBestFitIterations = 200;
constexpr int kBestFitMinimumPairs = 15;
constexpr int kBestFitMode = 1;

// How far the principal-axes alignment moves its copies aside (mm).
constexpr float kPrincipalAxesShift = 15.0f;

}   // namespace

// Picking stays switched off until OnPreRegistration sets PickModeObjects, so a freshly opened
// tool collects no points.
CInspectionMetaDlg::CInspectionMetaDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CInspectionMetaDlg::~CInspectionMetaDlg() = default;

bool CInspectionMetaDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow())
        w->SetCaption("Inspection");
    EnableButtons(true);
    return true;
}

void CInspectionMetaDlg::EnableButtons(bool enable)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->EnableControl(IDC_BEST_FIT, enable);
    w->EnableControl(IDC_PRE_REGISTRATION, enable);
    w->EnableControl(IDC_COMPARE, enable);
}

void CInspectionMetaDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CInspectionMetaDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    // A command for a disabled button is dropped, so a best fit or comparison cannot start in the
    // middle of picking. With no window the test is skipped and the command runs.
    const CToolWindow* w = GetWindow();
    if (w && !w->IsControlEnabled(id))
        return;
    if (id == IDC_PRE_REGISTRATION)
        OnPreRegistration();
    else if (id == IDC_BEST_FIT)
        OnBestFitRegistration();
    else if (id == IDC_COMPARE)
        OnCompare();
}

void CInspectionMetaDlg::OnCompare()
{
    // The flag must be set before DestroyWindow, because PostNcDestroy reads it and this object
    // may already be gone when the call returns.
    m_bCompare = true;
    DestroyWindow();
}

void CInspectionMetaDlg::PostNcDestroy()
{
    const bool compare = m_bCompare;
    const std::vector<CORVAObject*> nominals = m_Nominals;
    const std::vector<CORVAObject*> measured = m_Measured;
    // Detaches this tool; the object may be gone afterwards.
    CInteractionDlg::PostNcDestroy();
    if (!compare)
        return;
    auto* tool = new CCompareNewDlg;
    tool->SetSearchRadius(kCompareSearchRadius);
    tool->SetNominalList(nominals);
    tool->SetObjectList(measured);
    tool->Create(CCompareNewDlg::IDD);
    tool->ShowWindow();
}

void CInspectionMetaDlg::OnOK() { FinishMeasuredPicks(); }

// The window's close box (the panel has no Cancel button; Escape goes to the
// picking through OnKeyDown): a running pick ends first, then the tool.
void CInspectionMetaDlg::OnCancel()
{
    Cancel();
    CInteractionDlg::OnCancel();
}

void CInspectionMetaDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    (void)repeatCount;
    (void)keyFlags;
    if (virtualKey == kKeyEnter)
        FinishMeasuredPicks();
    else if (virtualKey == kKeyEscape)
        Cancel();
}

void CInspectionMetaDlg::OnPreRegistration()
{
    // StopPicking keeps the points of the last round, so they are dropped here; otherwise they
    // would count as pairs of the new round.
    if (m_MeasuredPicks.GetNumPoints() > 0 || m_NominalPicks.GetNumPoints() > 0) {
        m_MeasuredPicks.Clear();
        m_NominalPicks.Clear();
        RedrawAll();
    }
    SetObjectList(m_Measured);
    m_nPickState = PickingMeasured;
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(2);
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kMeasuredHintString, kMeasuredHint), 1);
    EnableButtons(false);
}

void CInspectionMetaDlg::StopPicking(bool redraw)
{
    // The state goes back first, so a redraw set off by EndInteractionMode finds NotPicking and
    // Draw leaves the markers out. pickMode keeps its value; OnObjectPicked turns later picks away
    // by the state.
    m_nPickState = NotPicking;
    EnableButtons(true);
    if (m_pApp)
        m_pApp->SetStatusText("", 1);
    if (m_pView)
        m_pView->EndInteractionMode(redraw);
}

// Fixes the number of pairs: the measured count at this moment is how many nominal picks are
// awaited. With no measured pick there is nothing to pair, so picking ends instead of moving on.
void CInspectionMetaDlg::FinishMeasuredPicks()
{
    if (m_nPickState != PickingMeasured)
        return;
    if (m_MeasuredPicks.GetNumPoints() == 0) {
        StopPicking(true);
        return;
    }
    SetObjectList(m_Nominals);
    m_nPickState = PickingNominal;
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kNominalHintString, kNominalHint), 1);
}

void CInspectionMetaDlg::Cancel()
{
    if (m_nPickState != PickingMeasured && m_nPickState != PickingNominal)
        return;
    StopPicking(true);
}

// Without a view d stays uninitialised, so a null pointer goes on in its place. currentView takes
// precedence over m_pView.
int CInspectionMetaDlg::EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], float normal[3]) const
{
    float d[3];
    const CORVAView* view = currentView ? currentView : m_pView;
    if (view)
        view->GetViewDirection(d);
    return orvena::registration::EstimateCloudPickNormal(cloud, position, view ? d : nullptr, normal);
}

int CInspectionMetaDlg::EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3],
                                               float normal[3]) const
{
    float d[3];
    const CORVAView* view = currentView ? currentView : m_pView;
    if (view)
        view->GetViewDirection(d);
    return orvena::registration::EstimateMeshPickNormal(mesh, triangle, position, view ? d : nullptr, normal);
}

// Adds one point to the side being picked. A cloud pick whose normal cannot be estimated is
// dropped before it is stored, so it uses up no pair number and the user can pick again.
void CInspectionMetaDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                        int flags)
{
    (void)pointIndex;
    (void)flags;
    if (!object || (m_nPickState != PickingMeasured && m_nPickState != PickingNominal))
        return;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    if (object->GetKind() == kindPtCloud) {
        if (EstimateCloudPickNormal(*static_cast<CObjPtCloud*>(object), hitPoint, normal) != 0)
            return;
    } else if (object->GetKind() == kindTriMesh) {
        // The result needs no test: the mesh estimate returns 0 in every case.
        EstimateMeshPickNormal(*static_cast<CObjTriMesh*>(object), elementIndex, hitPoint, normal);
    }
    CORVAPt pick;
    pick.x = hitPoint[0];
    pick.y = hitPoint[1];
    pick.z = hitPoint[2];
    pick.nx = normal[0];
    pick.ny = normal[1];
    pick.nz = normal[2];
    (m_nPickState == PickingMeasured ? m_MeasuredPicks : m_NominalPicks).AddPoint(pick);
    RedrawAll();
    // With 3 measured points the third nominal pick ends the picking and starts the matching.
    // StopPicking comes first, so the state is already NotPicking and the buttons are enabled when
    // the matching begins.
    if (m_nPickState == PickingNominal && m_NominalPicks.GetNumPoints() >= m_MeasuredPicks.GetNumPoints()) {
        StopPicking(false);
        RunPreRegistration();
    }
}

void CInspectionMetaDlg::RunPreRegistration()
{
    const int n = m_MeasuredPicks.GetNumPoints();
    if (n == 0 || m_NominalPicks.GetNumPoints() < n)
        return;
    // Exists before the matcher makes its copies; after a success Map turns m_Measured into the
    // list with those copies.
    orvena::registration::ReplacedCopies copies(m_pDoc);
    if (n < 3) {
        orvena::platform::WaitCursor wait;
        const CORVAPt& nominal = m_NominalPicks.m_vPoints[0];
        const CORVAPt& measured = m_MeasuredPicks.m_vPoints[0];
        const float nominalPoint[3] = {nominal.x, nominal.y, nominal.z};
        const float measuredPoint[3] = {measured.x, measured.y, measured.z};
        const float nominalNormal[3] = {nominal.nx, nominal.ny, nominal.nz};
        const float measuredNormal[3] = {measured.nx, measured.ny, measured.nz};
        CORVARegiMatching matcher;
        // Nominal arguments come before measured ones, the reverse of what PreRegister takes in
        // PreRegisterFixedPoints. A failure returns with m_Measured unchanged.
        if (matcher.PreRegisterSinglePick(m_Nominals, m_Measured, nominalPoint, measuredPoint, nominalNormal,
                                          measuredNormal) != 0)
            return;
        m_Measured = copies.Map(m_Measured);
    } else if (PreRegisterFixedPoints() != 0) {
        return;
    }
    RedrawAll();
}

// Finds one rigid transform from the pairs and applies it to the measured objects one by one. A
// failure code is returned before m_Measured is touched, though the undo step has been begun by
// then.
int CInspectionMetaDlg::PreRegisterFixedPoints()
{
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Pre-Registration");
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    CORVAFixPtMatching matcher;
    float transform[12];
    const int32_t result = matcher.PreRegister(m_MeasuredPicks, m_NominalPicks, true, transform, 0, true);
    if (result != 0) {
        stopwatch.Cancel();
        return result;
    }
    stopwatch.Stop();
    float R[9];
    float t[3];
    // transform holds the rotation column by column in its first nine values and the translation
    // in the last three, while R is filled row by row. For r = 0, c = 1, transform[3] goes to
    // R[1]; for r = 1, c = 0, transform[1] goes to R[3]; t[1] comes from transform[10].
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            R[3 * r + c] = transform[3 * c + r];
        t[r] = transform[9 + r];
    }
    // The copies are the measured objects from here on; indexed clouds stay
    // where they are and stay measured.
    for (CORVAObject*& object : m_Measured) {
        // The loop variable refers to the list entry itself, so the assignments below replace
        // pointers inside m_Measured; null entries stay null.
        if (!object)
            continue;
        if (object->GetKind() == kindPtCloud)
            object = matcher.ReplaceByTransformedCloud(static_cast<CObjPtCloud*>(object), t, R, "Pre-Registrated");
        else if (object->GetKind() == kindTriMesh)
            object = matcher.ReplaceByTransformedMesh(static_cast<CObjTriMesh*>(object), t, R, "Pre-Registrated");
    }
    return 0;
}

// Takes m_Measured as it stands, so it can run with or without a pre-registration before it. A
// nonzero result leaves the list alone; the views are redrawn either way.
void CInspectionMetaDlg::OnBestFitRegistration()
{
    orvena::registration::ReplacedCopies copies(m_pDoc);
    CORVARegiMatching matcher;
    if (matcher.Registration(m_Nominals, m_Measured, {}, kBestFitFactor, kBestFitSamples, kBestFitIterations,
                             kBestFitMinimumPairs, kBestFitMode) == 0)
        m_Measured = copies.Map(m_Measured);
    RedrawAll();
}

void CInspectionMetaDlg::AlignByPrincipalAxes()
{
    // std::all_of is true for an empty range, so the separate emptiness test is what keeps an
    // empty side from reaching the matcher.
    const auto meshes = [](const std::vector<CORVAObject*>& list) {
        return !list.empty() &&
               std::all_of(list.begin(), list.end(), [](CORVAObject* o) { return o && o->GetKind() == kindTriMesh; });
    };
    if (!meshes(m_Measured) || !meshes(m_Nominals))
        return;
    orvena::registration::ReplacedCopies copies(m_pDoc);
    CORVARegiMatching matcher;
    if (matcher.PreRegisterByPrincipalAxes(m_Nominals, m_Measured) != 0)
        return;
    m_Measured = copies.Map(m_Measured);
    // Without a view the shift follows the x axis, giving t = (15, 0, 0).
    float right[3] = {1.0f, 0.0f, 0.0f};
    if (m_pView)
        m_pView->GetOpenGL().GetRightVector(right);
    const float identity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float t[3] = {kPrincipalAxesShift * right[0], kPrincipalAxesShift * right[1], kPrincipalAxesShift * right[2]};
    for (CORVAObject* object : m_Measured)
        if (object && object->GetKind() == kindTriMesh) {
            auto* mesh = static_cast<CObjTriMesh*>(object);
            // Source and target are the same mesh, so it is moved in place; the identity matrix
            // leaves a pure translation.
            CORVAMeshFunc().TransformCopyParallel(*mesh, *mesh, identity, t);
        }
    RedrawAll();
}

void CInspectionMetaDlg::Draw()
{
    if (m_nPickState != PickingMeasured && m_nPickState != PickingNominal)
        return;
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    // With the depth test off the markers show through surfaces in front of them. glPopAttrib at
    // the end restores this, the point size and the colour for whatever is drawn next.
    glDisable(GL_DEPTH_TEST);
    glPointSize(static_cast<float>((m_pApp ? m_pApp->m_Settings.m_nDefaultPtSize : 0) + 5));
    const struct {
        const CObjPtCloud* picks;
        float label[3];
    } sides[] = {{&m_MeasuredPicks, {0.75f, 0.0f, 0.0f}}, {&m_NominalPicks, {0.0f, 0.0f, 0.75f}}};
    for (const auto& side : sides) {
        // Numbering restarts at 1 for the nominal side, so points that share a number form a pair.
        int number = 0;
        for (const CORVAPt& p : side.picks->m_vPoints) {
            glColor3f(1.0f, 0.0f, 0.0f);
            glBegin(GL_POINTS);
            glVertex3f(p.x, p.y, p.z);
            glEnd();
            // OpenGL latches the raster colour when glRasterPos is called, so the label colour has
            // to be set before it.
            glColor3fv(side.label);
            glRasterPos3f(p.x, p.y, p.z);
            DrawText(NumericLocale::Format("%d", ++number), 1);
        }
    }
    glPopAttrib();
}

// The stand-alone anatomic reduction tool: start, area selection through the
// curve tool, OK and closing.

#include "restorations/telescopic/CCastTestAnatomicReductionDlg.h"

#include <cstdio>
#include <memory>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

namespace {

// LoadCrownPart and OnOK both look the crown up by this name: the first copies its part, the
// second hangs the results on it.
constexpr const char* CrownName = "Anatomic Crown";
constexpr const char* CurveName = "TelCrownRedArea";
constexpr const char* DisplayName = "DrawRedArea";
constexpr const char* ReducedStatus = "Reduced";
constexpr const char* UndoLabel = "Anatomic Reduction";
constexpr int ProcessingString = 204;
constexpr int ReadyString = 201;
constexpr int BusyCursorState = 2;
constexpr int OpaqueDisplayMode = 12;
constexpr int TransparentDisplayMode = 11;

struct InitialText {
    int id;
    const char* text;
};
// OnInitDialog writes these texts into the edits and ReadEdit parses them back at OK, so they must
// stay in a form that sscanf reads as a number. An untouched partial depth reaches ReduceByDepth
// as -1, sign included.
constexpr InitialText InitialTexts[] = {{CCastTestAnatomicReductionDlg::IdPartialDepth, "-1"},
                                        {CCastTestAnatomicReductionDlg::IdOcclusal, "0.3"},
                                        {CCastTestAnatomicReductionDlg::IdLabial, "0.2"},
                                        {CCastTestAnatomicReductionDlg::IdLingual, "0.2"},
                                        {CCastTestAnatomicReductionDlg::IdMesial, "0.2"},
                                        {CCastTestAnatomicReductionDlg::IdDistal, "0.2"}};

}   // namespace

CCastTestAnatomicReductionDlg::CCastTestAnatomicReductionDlg() : CInteractionDlg(TemplateId) { pickMode = -1; }

CCastTestAnatomicReductionDlg::~CCastTestAnatomicReductionDlg() = default;

std::string CCastTestAnatomicReductionDlg::Text(int id, const char* english) const { return TableText(id, english); }

void CCastTestAnatomicReductionDlg::ShowMessage(int id, const char* english) const { ShowTableMessage(id, english); }

// Parses the number at the start of the field: "0.3 mm" gives 0.3, while an empty field, plain
// text or a missing window gives 0. In the C locale "0,3" stops at the comma and also gives 0. No
// range is checked here, so a negative depth goes on as typed.
float CCastTestAnatomicReductionDlg::ReadEdit(int id) const
{
    const CToolWindow* window = GetWindow();
    float value = 0.0f;
    if (!window || std::sscanf(window->GetItemText(id).c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

bool CCastTestAnatomicReductionDlg::LoadCrownPart(CObjTriMesh& part) const
{
    // The cast makes an object of this name but of another class count as missing, just like an
    // absent document.
    const auto* crown = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(CrownName)) : nullptr;
    if (!crown) {
        part.Clear();
        return false;
    }
    // The part is a separate mesh and the crown is only read. The result is true even when no
    // triangle qualifies, so true does not promise a part with triangles.
    CCastTelCrownWizardDlg::CopyFreeformRegion(*crown, part);
    return true;
}

bool CCastTestAnatomicReductionDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* window = GetWindow();
    for (const InitialText& t : InitialTexts)
        window->SetItemText(t.id, t.text);
    // The part is loaded only here. Area definition and reduction both work on this copy, so a
    // change made to the document's crown afterwards does not reach them.
    if (!LoadCrownPart(crownPart)) {
        ShowMessage(MissingObjectsMessage, "Editing not possible!\nPlease delete and create the element once again.");
        DestroyWindow();
        return false;
    }
    return true;
}

void CCastTestAnatomicReductionDlg::OnCommand(int id, int notifyCode)
{
    if (id == IdSelect && notifyCode == NotifyClicked)
        OnSelect();
}

// Runs before each new selection and again on closing. Of several curves with the name only the
// last goes. Without a document it returns at once and leaves the area and the id as they are.
void CCastTestAnatomicReductionDlg::ClearArea()
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (CORVAObject* curve = objects.FindLastByName(CurveName))
        objects.DeleteById(curve->GetId());
    if (areaDisplayId >= 0 && objects.FindById(areaDisplayId))
        objects.DeleteById(areaDisplayId);
    areaDisplayId = -1;
    // A stale area would otherwise drive OK's partial reduction.
    reductionArea.Clear();
}

// The old curve goes first, so that the lookup by name in OnChildToolEnded does not find it again.
// The curve tool receives pointers to this dialog and to crownPart, so both must outlive it. This
// window stays hidden until OnChildToolEnded shows it again.
void CCastTestAnatomicReductionDlg::OnSelect()
{
    ClearArea();
    ShowWindow(false);
    auto* curveTool = new CPreplineDlg;
    curveTool->SetCurveType(AreaCurveType);
    curveTool->parentTool = this;
    curveTool->SetObjectList({&crownPart});
    curveTool->Create(CPreplineDlg::TemplateId);
    curveTool->ShowWindow();
}

// A result of 0 leaves the area empty, since OnSelect cleared it beforehand; a later OK then
// reduces by directions. Every path ends by redocking and showing the window that OnSelect hid.
void CCastTestAnatomicReductionDlg::OnChildToolEnded(int, int result)
{
    AttachAgain();
    if (result != 0 && m_pDoc) {
        CORVADataStructure& objects = m_pDoc->GetObjects();
        auto* curve = dynamic_cast<CObjPtCloud*>(objects.FindLastByName(CurveName));
        auto display = std::make_unique<CObjTriMesh>();
        CCastTelCrown construction;
        // Fewer than three points cannot enclose an area, so such a curve, like a missing one,
        // skips the construction and takes the error path with -1.
        const int r = curve && curve->GetNumPoints() >= 3
                          ? construction.DefineReductionArea(crownPart, *curve, reductionArea, *display)
                          : -1;
        if (r != 0) {
            ShowMessage(ReductionErrorMessage, "Error defining reduction area!");
            // The construction may have put triangles into the area before it failed. Left there,
            // they would switch OK to the partial reduction.
            reductionArea.Clear();
            if (curve)
                objects.DeleteById(curve->GetId());
        } else {
            display->SetDisplayMode(OpaqueDisplayMode);
            display->m_nColor = AreaColour;
            display->SetName(DisplayName);
            // Ownership passes to the document here; on the error path the unique_ptr frees the
            // mesh instead. From now on the tool keeps only the id.
            CObjTriMesh* added = display.release();
            m_pDoc->AddObject(nullptr, added, 0);
            areaDisplayId = added->GetId();
        }
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    Redock();
    ShowWindow(true);
}

// Computes the reduced mesh first and touches the document only on success. After a failure the
// tool stays open with its area and its fields intact, so the user can change the values and press
// OK again.
void CCastTestAnatomicReductionDlg::OnOK()
{
    CORVAObject* source = m_pDoc ? m_pDoc->GetObjects().FindByName(CrownName) : nullptr;
    auto result = std::make_unique<CObjTriMesh>();
    // Stays -1 when the crown has vanished since the start, which leads to the same message as a
    // failed reduction.
    int r = -1;
    {
        // The block ends the wait cursor and resets status and view before a message can appear,
        // on failure as well as on success.
        orvena::platform::WaitCursor wait;
        if (m_pApp)
            m_pApp->SetStatusText(Text(ProcessingString, "Processing..."), 0);
        if (m_pView)
            m_pView->SetCursorMode(BusyCursorState);
        if (source) {
            CCastTelCrown construction;
            // The area's triangles alone choose the mode: with at least one, the single partial
            // depth counts and the five surface depths are ignored; with none it is the other way
            // round.
            if (reductionArea.GetNumTriangles() > 0)
                r = construction.ReduceByDepth(crownPart, *result, reductionArea, ReadEdit(IdPartialDepth));
            else
                r = construction.ReduceByDirections(crownPart, *result, ReadEdit(IdOcclusal), ReadEdit(IdLabial),
                                                    ReadEdit(IdLingual), ReadEdit(IdMesial), ReadEdit(IdDistal));
        }
        if (m_pApp)
            m_pApp->SetStatusText(Text(ReadyString, "Ready"), 0);
        if (m_pView)
            m_pView->SetCursorMode(0);
    }
    if (r != 0) {
        ShowMessage(ReductionErrorMessage, "Error defining reduction area!");
        return;
    }
    // r is 0 only if source was found, which needs a document, so m_pDoc is not null from here on.
    // The step is opened before both additions so that one undo covers them.
    m_pDoc->BeginUndoStep(UndoLabel);
    CObjTriMesh* reduced = result.release();
    m_pDoc->AddObject(source, reduced, 1);
    reduced->SetStatus(ReducedStatus);
    // The document gets a heap copy of its own, because crownPart is a member and ends with the
    // dialog.
    auto* part = new CObjTriMesh(crownPart);
    m_pDoc->AddObject(source, part, 0);
    part->SetDisplayMode(TransparentDisplayMode);
    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
    m_pDoc->UpdateAllViews(0);
    DestroyWindow();
}

void CCastTestAnatomicReductionDlg::OnCancel() { DestroyWindow(); }

void CCastTestAnatomicReductionDlg::PostNcDestroy()
{
    // Cleans up after OK, Cancel and a failed start alike. The views are updated after the
    // deletions so that they no longer show the curve or the area, and the base class call comes
    // last.
    ClearArea();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    CInteractionDlg::PostNcDestroy();
}

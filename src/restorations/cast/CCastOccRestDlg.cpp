// The occlusal rest tool: outline editing and the rest on OK.

#include "restorations/cast/CCastOccRestDlg.h"

#include <memory>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "restorations/cast/CCastOKBase.h"
#include "restorations/cast/CCastOKBaseSupport.h"

namespace {

constexpr int kProcessingString = 204;

}   // namespace

CCastOccRestDlg::CCastOccRestDlg() : CCastElementTool(TemplateId) {}

CCastOccRestDlg::~CCastOccRestDlg() = default;

void CCastOccRestDlg::RegisterOccRestTool()
{
    // The follow-up runs when the curve tool finishes a curve of this type. It creates a new rest,
    // because no element to edit is set before Create.
    CPreplineDlg::SetFollowUpTool(CurveType, [](CPreplineDlg&) {
        auto* tool = new CCastOccRestDlg;
        // Create may already end in the tool deleting itself, for example when the outline or the
        // model is missing. The token is therefore taken beforehand and tells whether the pointer
        // may still be used for ShowWindow.
        const std::weak_ptr<char> alive = tool->LifeToken();
        tool->Create(TemplateId);
        if (!alive.expired())
            tool->ShowWindow();
        return true;
    });
}

// Text without a finite number yields `current`, so an unreadable entry keeps the last good value
// instead of turning into 0.
float CCastOccRestDlg::ReadField(int id, float current) const { return okbase::ReadNumber(GetItemText(id), current); }

bool CCastOccRestDlg::OnInitDialog()
{
    CCastElementTool::OnInitDialog();
    if (CToolWindow* window = GetWindow())
        window->SetCaption(Caption);
    if (GetElementToEdit()) {
        // The record type is tested first, so InitFromElement can load from the element without
        // checking it again. Either failure refuses the edit.
        if (!ElementToEditHasRecord(ObjectParamRecord::typeOccRest) || InitFromElement() != 0) {
            RefuseEditing();
            return false;
        }
    } else if (InitNewRest() != 0) {
        // Nothing was added or locked: the document stays as it was.
        ShowMessage(FinalizingFailedString, "Finalizing failed!");
        DestroyWindow();
        return false;
    }
    UpdateViews();
    return true;
}

int CCastOccRestDlg::InitNewRest()
{
    const CastRememberedDimensions& remembered = RememberedCastDimensions();
    m_fThickness = RememberedOr(remembered.occRestThickness, DefaultThickness);
    m_fOffset = RememberedOr(remembered.occRestOffset, DefaultOffset);
    SetItemText(IdThickness, okbase::FormatNumber(m_fThickness));
    SetItemText(IdOffset, okbase::FormatNumber(m_fOffset));
    m_pModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    m_pBorderCurve = okbase::FindCurve(m_pDoc, BorderName);
    if (!m_pModel || !m_pBorderCurve)
        return okbase::InputsMissing;
    m_Outline.Editor().Attach(m_pBorderCurve, m_pModel, 1);
    m_Outline.Editor().SetCurve(m_pBorderCurve, 1);
    return 0;
}

int CCastOccRestDlg::InitFromElement()
{
    CORVAObject* element = GetElementToEdit();
    float floats[2] = {0.0f, 0.0f};
    CObjPtCloud outline;
    // Fewer than three points cannot enclose an area, so such a record counts as unusable.
    if (element->m_ParamRecord.LoadOccRest(floats, &outline) != 0 || outline.GetNumPoints() < 3)
        return -1;
    m_pModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    if (!m_pModel)
        return -1;
    m_fThickness = floats[0];
    m_fOffset = floats[1];
    SetItemText(IdThickness, okbase::FormatNumber(m_fThickness));
    SetItemText(IdOffset, okbase::FormatNumber(m_fOffset));
    // The outline enters the document only after the record and the model have both been found, so
    // a refused element leaves no stray curve behind.
    m_pBorderCurve = okbase::AddNamedCurve(m_pDoc, outline, BorderName, true);
    m_pModel->ComputeBoundingBox();
    // The grid is requested at three times the mean edge length: a mesh with 0.2 mm edges passes
    // 0.6.
    m_pModel->GetMeshGrid(3.0f * m_pModel->GetAverageEdgeLength());
    m_Outline.Editor().Attach(m_pBorderCurve, m_pModel, 1);
    m_Outline.Editor().SetCurve(m_pBorderCurve, 1);
    // Set last, on the one path that succeeds, so that a refused element is not left locked.
    element->m_nLockFlag = 1;
    return 0;
}

void CCastOccRestDlg::OnOK()
{
    if (!m_pModel || !m_pBorderCurve)
        return;
    m_fThickness = ReadField(IdThickness, m_fThickness);
    m_fOffset = ReadField(IdOffset, m_fOffset);
    CObjTriMesh rest;
    int built = -1;
    {
        // The inner block ends this scope, which refers to the tool, before the failure report or
        // the commit runs.
        FinalizingScope scope(*this);
        SetStatus(kProcessingString, "Processing...", 0);
        CCastOKBase base;
        built = base.BuildOcclusalRest(*m_pModel, *m_pBorderCurve, m_fThickness, m_fOffset, rest);
    }
    if (built != 0) {
        // The outline and the values stay for another try.
        ReportFinalizingFailed();
        return;
    }
    // Only values that produced a rest are remembered; the next new rest starts from them in
    // InitNewRest.
    CastRememberedDimensions& remembered = RememberedCastDimensions();
    remembered.occRestThickness = m_fThickness;
    remembered.occRestOffset = m_fOffset;

    AddElementInProgress(new CObjTriMesh, OccRestString, Caption, ElementName, ElementTransparency);
    // Thickness first, then offset: InitFromElement reads the two back by these positions.
    const float floats[2] = {m_fThickness, m_fOffset};
    const CObjPtCloud* outline = m_pBorderCurve;
    CommitElement(rest, [&](ObjectParamRecord& record) { record.StoreOccRest(floats, outline); });
}

void CCastOccRestDlg::OnCancel() { CancelElement(); }

bool CCastOccRestDlg::PreTranslateKey(int virtualKey)
{
    if (m_Outline.DeleteKey(virtualKey)) {
        UpdateViews();
        return false;
    }
    return CCastElementTool::PreTranslateKey(virtualKey);
}

void CCastOccRestDlg::PostNcDestroy()
{
    CloseElementTool({BorderName});
    if (m_pView)
        m_pView->EndInteractionMode(true);
    CCastElementTool::PostNcDestroy();
}

void CCastOccRestDlg::Draw() { m_Outline.Draw(); }

void CCastOccRestDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_Outline.MouseMove(x, y, flags))
        UpdateViews();
}

void CCastOccRestDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/) { m_Outline.LButtonDown(); }

void CCastOccRestDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/) { m_Outline.LButtonUp(); }

void CCastOccRestDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    // The outline editing gets the key first; the base class sees it only when no control point
    // was made ordinary.
    if (m_Outline.DeleteKey(virtualKey))
        UpdateViews();
    else
        CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

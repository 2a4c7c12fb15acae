#include "restorations/cast/CCastElementTool.h"

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

CastRememberedDimensions& RememberedCastDimensions()
{
    static CastRememberedDimensions dimensions;
    return dimensions;
}

struct CCastElementTool::FinalizingScope::Cursor {
    orvena::platform::WaitCursor wait;
};

CCastElementTool::FinalizingScope::FinalizingScope(CCastElementTool& tool) : m_Tool(tool), m_pCursor(new Cursor)
{
    m_Tool.SetStatus(FinalizingString, "Finalizing...", 0);
    if (m_Tool.m_pView)
        m_Tool.m_pView->SetCursorMode(2);
}

CCastElementTool::FinalizingScope::~FinalizingScope()
{
    if (m_Tool.m_pView)
        m_Tool.m_pView->SetCursorMode(0);
    m_Tool.SetStatus(ReadyString, "Ready", 0);
    delete m_pCursor;
}

CCastElementTool::CCastElementTool(int templateId) : CInteractionDlg(templateId) {}

CCastElementTool::~CCastElementTool() = default;

void CCastElementTool::SetElementToEdit(CORVAObject* element)
{
    m_pElementToEdit = element;
    m_nEditedId = element ? element->GetId() : -1;
}

bool CCastElementTool::ElementToEditHasRecord(int recordType) const
{
    return m_pElementToEdit && !m_pElementToEdit->m_ParamRecord.IsEmpty() &&
           m_pElementToEdit->m_ParamRecord.m_nType == recordType;
}

void CCastElementTool::RefuseEditing()
{
    ShowMessage(EditingImpossibleString, EditingImpossibleText);
    // Nothing was begun or locked: the element stays as the user left it.
    m_pElementToEdit = nullptr;
    m_nEditedId = -1;
    DestroyWindow();
}

void CCastElementTool::AddElementInProgress(CObjTriMesh* element, int labelId, const char* label,
                                            const std::string& name, float transparency)
{
    if (!m_pDoc) {
        delete element;
        return;
    }
    m_pDoc->m_Undo.BeginStep(Text(labelId, label));
    if (m_pElementToEdit) {
        m_pElementToEdit->m_nLockFlag = 1;
        m_pDoc->AddObject(m_pElementToEdit, element, 0);
        // The copy takes the source's record and lock flag: the new element
        // is the tool's working object, not a locked one.
        element->m_nLockFlag = 0;
    } else {
        m_pDoc->AddObject(nullptr, element, 0);
        m_pDoc->m_Undo.AddCreatedObjectId(element->GetId());
    }
    element->SetName(name);
    element->SetStatus(InProgressStatus);
    element->SetColor(InProgressColour);
    element->SetDisplayMode(InProgressDisplayMode);
    element->m_fTransparency = transparency;
    m_pElement = element;
    m_bCreated = true;
}

void CCastElementTool::ReportFinalizingFailed() { ShowMessage(FinalizingFailedString, "Finalizing failed!"); }

void CCastElementTool::CommitElement(CObjTriMesh& geometry, const std::function<void(ObjectParamRecord&)>& storeRecord)
{
    if (!m_pElement)
        return;
    m_pElement->SwapGeometry(geometry);
    m_pElement->ComputeBoundingBox();
    m_pElement->UpdateNormals();
    m_pElement->SetStatus(ElementStatus);
    m_pElement->SetColor(ElementColour);
    m_pElement->m_fTransparency = ElementTransparency;
    if (storeRecord)
        storeRecord(m_pElement->m_ParamRecord);
    m_pElement->BuildReducedMesh(ReducedMeshTolerance);
    if (m_pDoc) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    // The step now holds a finished element: closing must not undo it.
    m_bCreated = false;
    DestroyWindow();
}

void CCastElementTool::CancelElement()
{
    if (m_bCreated && m_pDoc)
        m_pDoc->m_Undo.CancelStep();
    m_bCreated = false;
    m_pElement = nullptr;
    DestroyWindow();
}

CORVAObject* CCastElementTool::FindEdited() const
{
    if (!m_pDoc || m_nEditedId < 0)
        return nullptr;
    if (CORVAObject* inDocument = m_pDoc->GetObjects().FindById(m_nEditedId))
        return inDocument;
    const std::vector<CORVAObject*>& held = m_pDoc->m_Undo.GetRemovedObjects();
    const auto it = std::find_if(held.begin(), held.end(),
                                 [this](const CORVAObject* o) { return o && o->GetId() == m_nEditedId; });
    return it == held.end() ? nullptr : *it;
}

void CCastElementTool::CloseElementTool(const std::vector<std::string>& curveNames)
{
    if (!m_pDoc)
        return;
    for (const std::string& name : curveNames)
        while (CORVAObject* curve = m_pDoc->GetObjects().FindByName(name))
            m_pDoc->GetObjects().DeleteById(curve->GetId());
    m_pDoc->SetCastObjectsDisplayMode(CastDisplayMode);
    // Looked up by id: after OK the edited element lives in the undo step,
    // after Cancel in the document again.
    if (CORVAObject* edited = FindEdited())
        edited->m_nLockFlag = 0;
    UpdateViews();
}

float CCastElementTool::RememberedOr(float remembered, float defaultValue) const
{
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    return store && remembered > 0.0f ? remembered : defaultValue;
}

std::string CCastElementTool::Text(int id, const char* english) const
{
    return m_pApp ? m_pApp->GetString(id, english) : std::string(english);
}

void CCastElementTool::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(id < 0 ? std::string() : Text(id, english), pane);
}

void CCastElementTool::ShowMessage(int id, const char* english)
{
    orvena::platform::Ui().Message(Text(id, english), orvena::platform::MsgButtons::Ok);
}

void CCastElementTool::SetItemText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CCastElementTool::GetItemText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CCastElementTool::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

void CCastElementTool::UpdateViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

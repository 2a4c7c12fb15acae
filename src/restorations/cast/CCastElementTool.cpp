/*
 * Keeps a cast element and its undo step together from creation to commit, cancel or refusal.
 * AddElementInProgress opens the step and sets m_bCreated; CommitElement clears that flag and
 * keeps the step, while CancelElement and RefuseEditing take the step back if the flag is set. An
 * element being edited is locked meanwhile and is remembered by id, because it moves between the
 * document and the undo step. The remaining methods serve the derived tools with picking rays,
 * point drags, simple drawing, texts and panel access.
 */
#include "restorations/cast/CCastElementTool.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

// Returns a reference to one object that lives until the program ends, so what one tool writes is
// there for the next one.
CastRememberedDimensions& RememberedCastDimensions()
{
    static CastRememberedDimensions dimensions;
    return dimensions;
}

// Status text and cursor last as long as the scope object. It holds a reference, so it has to end
// before the tool is deleted.
CCastElementTool::FinalizingScope::FinalizingScope(CCastElementTool& tool) : m_Tool(tool)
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
}

CCastElementTool::CCastElementTool(int templateId) : CInteractionDlg(templateId) {}

CCastElementTool::~CCastElementTool() = default;

void CCastElementTool::OnCommand(int id, int notifyCode)
{
    // Other notifications with the id of OK or Cancel must not close the tool.
    if (notifyCode != NotifyClicked)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void CCastElementTool::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!PreTranslateKey(virtualKey))
        CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

bool CCastElementTool::PreTranslateKey(int virtualKey)
{
    if (virtualKey != 'I' && virtualKey != 'i')
        return false;
    ToggleInfo();
    return true;
}

void CCastElementTool::SetElementToEdit(CORVAObject* element)
{
    m_pElementToEdit = element;
    // The id outlasts the pointer's usefulness: FindEdited searches by it after the element has
    // changed places. -1 means that nothing is edited.
    m_nEditedId = element ? element->GetId() : -1;
}

bool CCastElementTool::ElementToEditHasRecord(int recordType) const
{
    // The pointer is tested first, so without an element to edit the answer is false rather than a
    // null access.
    return m_pElementToEdit && !m_pElementToEdit->m_ParamRecord.IsEmpty() &&
           m_pElementToEdit->m_ParamRecord.m_nType == recordType;
}

void CCastElementTool::RefuseEditing()
{
    ShowMessage(EditingImpossibleString, EditingImpossibleText);
    // A tool that found the fault after adding its element takes it back,
    // which returns the edited element: the document is as the user left it.
    if (m_bCreated && m_pDoc)
        m_pDoc->m_Undo.CancelStep();
    m_bCreated = false;
    m_pElement = nullptr;
    // Looked up after CancelStep, which may have moved the element back into the document, and
    // before the id is cleared, without which FindEdited finds nothing.
    if (CORVAObject* edited = FindEdited())
        edited->m_nLockFlag = 0;
    m_pElementToEdit = nullptr;
    m_nEditedId = -1;
    // Comes last, when the tool no longer points to the removed element or the edited one.
    DestroyWindow();
}

// Takes ownership of `element`: the document gets it, or it is deleted when there is no document.
// Callers must therefore go on with m_pElement and expect null.
void CCastElementTool::AddElementInProgress(CObjTriMesh* element, int labelId, const char* label,
                                            const std::string& name, float transparency)
{
    if (!m_pDoc) {
        delete element;
        return;
    }
    // Opened before the object is added, so that cancelling the step also takes the addition back.
    m_pDoc->m_Undo.BeginStep(Text(labelId, label));
    if (m_pElementToEdit) {
        m_pElementToEdit->m_nLockFlag = 1;
        m_pDoc->AddObject(m_pElementToEdit, element, 0);
        // The copy takes the source's record and lock flag: the new element
        // is the tool's working object, not a locked one.
        element->m_nLockFlag = 0;
    } else {
        m_pDoc->AddObject(nullptr, element, 0);
        // Recorded for a new element; an edited one is instead handed to AddObject as the source
        // that the new mesh replaces.
        m_pDoc->m_Undo.AddCreatedObjectId(element->GetId());
    }
    element->SetName(name);
    element->SetStatus(InProgressStatus);
    element->SetColor(InProgressColour);
    element->SetDisplayMode(InProgressDisplayMode);
    element->m_fTransparency = transparency;
    m_pElement = element;
    // From here on cancelling or refusing has a step to take back.
    m_bCreated = true;
}

void CCastElementTool::ReportFinalizingFailed() { ShowMessage(FinalizingFailedString, "Finalizing failed!"); }

void CCastElementTool::CommitElement(CObjTriMesh& geometry, const std::function<void(ObjectParamRecord&)>& storeRecord)
{
    if (!m_pElement)
        return;
    // The geometry is exchanged, so the caller must not count on its mesh afterwards. Box, normals
    // and reduced mesh are then derived from the new shape, in that order.
    m_pElement->SwapGeometry(geometry);
    m_pElement->ComputeBoundingBox();
    m_pElement->UpdateNormals();
    m_pElement->SetStatus(ElementStatus);
    m_pElement->SetColor(ElementColour);
    m_pElement->m_fTransparency = ElementTransparency;
    // An empty function is allowed and leaves the record as it is.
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
    // Without a created element there is no step of this tool, and cancelling would hit an earlier
    // one of the user's.
    if (m_bCreated && m_pDoc)
        m_pDoc->m_Undo.CancelStep();
    m_bCreated = false;
    m_pElement = nullptr;
    DestroyWindow();
}

// Searches the document first, then the objects held by undo, and returns null if neither has the
// id. The null entries of the held list are skipped.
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
    // Done before the document test, so the view gets its navigation mode back even without a
    // document.
    EndPointDrag();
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

// On false, `direction` and `tolerance` are left unwritten, so callers have to test the result
// first.
bool CCastElementTool::CursorRay(int x, int y, float start[3], float direction[3], float& tolerance) const
{
    constexpr double kDepth = 0.1;
    constexpr int kPixels = 10;
    float corner[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kDepth, start) ||
        !m_pView->ClientToWorld(x + kPixels, y + kPixels, kDepth, corner))
        return false;
    // The tolerance is a squared length, the square of the world distance between the cursor and a
    // point 10 pixels further in x and y. If 10 pixels measure 0.5, it is 0.25 + 0.25 = 0.5.
    tolerance = 0.0f;
    for (int k = 0; k < 3; ++k)
        tolerance += (corner[k] - start[k]) * (corner[k] - start[k]);
    float towardEye[3];
    m_pView->GetViewDirection(towardEye);
    for (int k = 0; k < 3; ++k)
        direction[k] = -towardEye[k];
    return true;
}

void CCastElementTool::BeginPointDrag()
{
    // A second call during a drag would save NavNothing as the mode to return to, and navigation
    // would stay off after the drag.
    if (m_bPointDragging || !m_pView)
        return;
    m_bPointDragging = true;
    m_nSavedNavigation = m_pView->GetNavigationMode();
    m_pView->SetNavigationMode(CORVAView::NavNothing);
}

void CCastElementTool::EndPointDrag()
{
    // Makes repeated calls harmless: closing calls this whether or not a drag is running.
    if (!m_bPointDragging)
        return;
    m_bPointDragging = false;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
}

void CCastElementTool::DrawPointSphere(const float point[3], const float colour[3]) const
{
    CORVAView* view = PaintingView();
    if (!view)
        return;
    glColor3f(colour[0], colour[1], colour[2]);
    // Six pixels are converted to a world length at each drawing, so the sphere keeps its size on
    // the screen when the view is zoomed.
    view->DrawSphere(point, view->PixelsToWorldLength(6), true);
}

// Leaves `colour` as the current OpenGL colour and uses the lighting state it finds.
void CCastElementTool::DrawSegment(const float a[3], const float b[3], const float colour[3])
{
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_LINES);
    glVertex3f(a[0], a[1], a[2]);
    glVertex3f(b[0], b[1], b[2]);
    glEnd();
}

// With storing on, a remembered 2.5 is returned; 0 counts as not yet remembered and gives the
// default, as does storing switched off.
float CCastElementTool::RememberedOr(float remembered, float defaultValue) const
{
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    return store && remembered > 0.0f ? remembered : defaultValue;
}

std::string CCastElementTool::Text(int id, const char* english) const { return TableText(id, english); }

// A negative id writes an empty text, whatever `english` holds; otherwise `english` goes along
// with the id to the text lookup.
void CCastElementTool::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(id < 0 ? std::string() : Text(id, english), pane);
}

void CCastElementTool::ShowMessage(int id, const char* english) { ShowTableMessage(id, english); }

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

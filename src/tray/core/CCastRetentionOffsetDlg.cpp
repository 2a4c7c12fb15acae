// The retention offset tool and the curve tool's follow-ups of the cast
// retention family.
#include "tray/core/CCastRetentionOffsetDlg.h"

#include <cmath>
#include <cstdio>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"
#include "tray/core/CCastRetentionBeadsDlg.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kRetentionAreaString = 241;
constexpr int kInvalidParametersString = 442;
constexpr int kShadedMode = 12;
// OnInitDialog looks the border curve up under this name and PostNcDestroy deletes it under the
// same name.
constexpr const char* kBorderName = "RetentionBorder";

}   // namespace

CCastRetentionOffsetDlg::CCastRetentionOffsetDlg() : CInteractionDlg(TemplateId) {}

CCastRetentionOffsetDlg::~CCastRetentionOffsetDlg() = default;

bool CCastRetentionOffsetDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // A remembered offset exists only after an OK of this program run.
    const float remembered = RememberedRetentionSizes().offset;
    // The remembered offset counts only with the setting on and a value above zero. With 0.8
    // remembered the field shows 0.800, or 0.500 when the setting is off.
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    const float offset = store && remembered > 0.0f ? remembered : DefaultOffset;
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdOffset, NumericLocale::Format("%.3f", static_cast<double>(offset)));
    if (m_pDoc) {
        // Both casts give null for a missing object or one of another type; OnOK tests the two
        // pointers before it builds.
        m_pModel = dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true));
        m_pBorderCurve = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kBorderName));
    }
    return true;
}

void CCastRetentionOffsetDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    const CToolWindow* window = GetWindow();
    float offset = 0.0f;
    // The text goes through the same NumericLocale that formatted the field. The isfinite test
    // stops infinity and NaN before they reach the shell builder.
    if (!window || !NumericLocale::ParseFloat(window->GetItemText(IdOffset), offset) || !std::isfinite(offset)) {
        const std::string text = TableText(kInvalidParametersString, "Invalid parameters!");
        orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok);
        return;
    }
    auto shell = std::make_unique<CObjTriMesh>();
    // Starting at -1 sends a missing model or border down the same path as a failed build.
    int result = -1;
    {
        // The inner block ends the wait cursor before the result is handled and the window closes.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        if (m_pApp)
            m_pApp->SetStatusText(m_pApp->GetString(kProcessingString, "Processing..."), 0);
        if (m_pModel && m_pBorderCurve) {
            CCastRetentionArea builder;
            result = builder.BuildOffsetShell(*m_pModel, *m_pBorderCurve, offset, *shell);
        }
        // Cursor, status text and progress are reset before the result is tested, so success and
        // failure both restore them.
        if (m_pView)
            m_pView->SetCursorMode(0);
        if (m_pApp) {
            m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
            m_pApp->SetProgress(0);
        }
    }
    if (result < 0) {
        // The unfinished mesh is freed here. m_bDone stays 0, so PostNcDestroy opens no further
        // tool.
        shell.reset();
        OnCancel();
        return;
    }
    // Stored after a successful build whatever the setting says; the setting is consulted when the
    // dialog next opens.
    RememberedRetentionSizes().offset = offset;
    if (m_pDoc) {
        m_pDoc->m_Undo.BeginStep(TableText(kRetentionAreaString, "Retention Area"));
        // The unique_ptr gives up the mesh just before the document receives it; the raw pointer
        // serves for the name, status, id and colour.
        CObjTriMesh* mesh = shell.release();
        m_pDoc->AddObject(nullptr, mesh, 0);
        mesh->SetName("RetentionOffsetIP");
        mesh->SetStatus("Calculated");
        m_pDoc->m_Undo.AddCreatedObjectId(mesh->GetId());
        mesh->SetColor(OffsetColour);
    }
    // Must be set before DestroyWindow, because PostNcDestroy reads it to decide whether the next
    // tool opens.
    m_bDone = 1;
    DestroyWindow();
}

void CCastRetentionOffsetDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    if (m_pDoc)
        m_pDoc->SetCastObjectsDisplayMode(kShadedMode);
    DestroyWindow();
}

void CCastRetentionOffsetDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

void CCastRetentionOffsetDlg::PostNcDestroy()
{
    // The border is searched again by name, so this works even if m_pBorderCurve was never set.
    // That pointer is cleared afterwards, since its object may just have been deleted.
    if (m_pDoc)
        if (CORVAObject* border = m_pDoc->GetObjects().FindByName(kBorderName))
            m_pDoc->GetObjects().DeleteById(border->GetId());
    m_pBorderCurve = nullptr;
    if (m_pView)
        m_pView->EndInteractionMode(true);
    EndInteraction();
    if (m_bDone == 1) {
        auto* next = new CCastRetentionAreaTZDlg;
        next->Create(CCastRetentionAreaTZDlg::TemplateId);
        next->ShowWindow();
    }
    // Stays last: m_bDone and the other members are gone after it.
    DeleteSelf();
}

void RegisterCastRetentionFollowUps()
{
    CPreplineDlg::SetFollowUpTool(9, [](CPreplineDlg&) {
        auto* tool = new CCastRetentionOffsetDlg;
        tool->Create(CCastRetentionOffsetDlg::TemplateId);
        tool->ShowWindow();
        return true;
    });
    CPreplineDlg::SetFollowUpTool(13, [](CPreplineDlg& ending) {
        auto* tool = new CCastRetentionBeadsDlg;
        const auto& list = ending.GetObjectList();
        // The first listed object becomes the model, or null if the list is empty or that object
        // is no mesh. It is assigned before Create so that it is in place during creation.
        tool->m_pModel = list.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(list.front());
        tool->Create(CCastRetentionBeadsDlg::TemplateId);
        tool->ShowWindow();
        return true;
    });
}

#include "tray/TrayStepDriver.h"

#include <cstdio>
#include <memory>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace orvena::test {

namespace {

constexpr int ProcessingString = 204;
constexpr int ReadyString = 201;
constexpr int FreshContourMark = -1893;
constexpr int ProcessedContourMark = 1893;
constexpr uint32_t TrayColour = 0x8C96E6;
constexpr uint32_t WaxColour = 0xD7C6FF;
// The wizard's first material list ends with "* User-defined *"; its code
// is 100 times that entry's index.
constexpr int UserDefinedListIndex = 7;

template <class Object>
std::vector<Object*> Collect(CORVADoc& doc, const char* name)
{
    std::vector<CORVAObject*> all;
    doc.GetObjects().CollectByName(name, all);
    std::vector<Object*> out;
    for (CORVAObject* o : all)
        if (auto* typed = dynamic_cast<Object*>(o))
            out.push_back(typed);
    return out;
}

// The fields are read as the wizard reads them: "%f", anything else fails.
bool ParseField(const std::string& text, float& value) { return std::sscanf(text.c_str(), "%f", &value) == 1; }

std::string FieldText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}   // namespace

TrayStepDriver::TrayStepDriver(CORVADoc& doc, CORVAApp* app) : m_doc(doc), m_pApp(app)
{
    core.m_pDoc = &doc;
    if (app)
        core.m_pApp = app;
    doc.m_pWorkflowDlg = this;
    UseUserDefinedMaterial();
}

TrayStepDriver::~TrayStepDriver()
{
    if (m_doc.m_pWorkflowDlg == this)
        m_doc.m_pWorkflowDlg = nullptr;
}

CORVAApp& TrayStepDriver::App() const { return m_pApp ? *m_pApp : *CORVAApp::GetCurrent(); }

void TrayStepDriver::UseUserDefinedMaterial()
{
    CORVAApp& app = App();
    if (app.m_nUserDefinedMaterialCode < 0)
        app.m_nUserDefinedMaterialCode = 100 * UserDefinedListIndex;
    materialCode = app.m_nUserDefinedMaterialCode;
}

void TrayStepDriver::UseLibraryMaterial(const std::vector<float>& values)
{
    CORVAApp& app = App();
    if (app.m_nUserDefinedMaterialCode < 0)
        app.m_nUserDefinedMaterialCode = 100 * UserDefinedListIndex;
    for (size_t i = 0; i < 8; ++i)
        app.m_fLibraryMaterial[i] = i < values.size() ? values[i] : 0.0f;
    // The first entry of the first list, first of its second list.
    materialCode = 0;
    thicknessField = FieldText(app.m_fLibraryMaterial[0]);
    edgeThickness = app.m_fLibraryMaterial[1];
    spacerField = FieldText(app.m_fLibraryMaterial[2]);
}

bool TrayStepDriver::IsUserDefinedMaterial() const { return materialCode == App().m_nUserDefinedMaterialCode; }

bool TrayStepDriver::Next()
{
    if (step < 1 || step > 9)
        return false;
    CORVAApp& app = App();
    m_doc.m_nToolUndoState = -1;
    bool advanced = false;
    bool blockOut = false;
    {
        orvena::platform::WaitCursor wait;
        if (core.m_pView)
            core.m_pView->SetCursorMode(2);
        app.SetStatusText(app.GetString(ProcessingString, "Processing..."), 0);
        m_doc.m_bChanged = 1;
        switch (step) {
        case 1:
            advanced = LeaveOrderData();
            break;
        case 2:
            advanced = LeaveImport();
            break;
        case 3:
            blockOut = true;
            advanced = LeaveDirection();
            break;
        case 4:
            advanced = LeaveBlockOut();
            break;
        case 5:
            advanced = LeaveContour();
            break;
        case 6:
            advanced = LeaveDesign();
            break;
        case 7:
            advanced = LeaveAttachments();
            break;
        case 8:
            advanced = true;
            break;
        default:
            advanced = false;
            break;
        }
    }
    app.SetStatusText(app.GetString(ReadyString, "Ready"), 0);
    if (core.m_pView)
        core.m_pView->SetCursorMode(0);
    if (advanced || blockOut)
        app.SetProgress(0);
    if (advanced)
        ++step;
    return advanced;
}

bool TrayStepDriver::RunTo(int target)
{
    while (step < target)
        if (!Next())
            return false;
    return step == target;
}

CORVAObject* TrayStepDriver::Find(const char* name) const { return m_doc.GetObjects().FindByName(name); }

void TrayStepDriver::Add(CORVAObject* object, const char* name)
{
    object->SetName(name);
    object->SetStatus("Calculated");
    m_doc.AddObject(nullptr, object, 0);
}

void TrayStepDriver::Fail(int stringId, const char* text) const
{
    orvena::platform::Ui().Message(App().GetString(stringId, text));
}

bool TrayStepDriver::LeaveOrderData()
{
    AutosaveProgress(1);
    return true;
}

bool TrayStepDriver::LeaveImport()
{
    if (Find("OptDirModel"))
        return true;
    auto* model = dynamic_cast<CObjTriMesh*>(Find("ImportedModel"));
    if (!model)
        return false;
    auto mesh = std::make_unique<CObjTriMesh>();
    auto cloud = std::make_unique<CObjPtCloud>();
    if (core.ComputeOptimalDirection(*model, *mesh, *cloud) != 0)
        return false;
    Add(mesh.release(), "OptDirModel");
    cloud->SetDisplayMode(5);
    cloud->SetPointSize(5.0f);
    cloud->m_cDrawFlags |= 0x10;
    cloud->SetColor(0x51A8FF);
    Add(cloud.release(), "OptDir");
    return true;
}

bool TrayStepDriver::LeaveDirection()
{
    if (Find("WaxModel"))
        return true;
    auto* model = dynamic_cast<CObjTriMesh*>(Find("OptDirModel"));
    auto* direction = dynamic_cast<CObjPtCloud*>(Find("OptDir"));
    auto material = std::make_unique<CObjTriMesh>();
    auto wax = std::make_unique<CObjTriMesh>();
    if (!model || !direction || core.ComputeBlockOut(*model, *direction, *material, *wax) < 0) {
        Fail(CORVAKerbixCore::BlockOutFailedString, "Blocking out failed!");
        return false;
    }
    Add(material.release(), "MatModel");
    wax->SetColor(WaxColour);
    wax->m_fTransparency = 0.75f;
    Add(wax.release(), "WaxModel");
    AutosaveProgress(1);
    return true;
}

bool TrayStepDriver::LeaveBlockOut()
{
    if (Find("WorkModel"))
        return true;
    auto* material = dynamic_cast<CObjTriMesh*>(Find("MatModel"));
    auto* wax = dynamic_cast<CObjTriMesh*>(Find("WaxModel"));
    auto* direction = dynamic_cast<CObjPtCloud*>(Find("OptDir"));
    if (!material || !wax || !direction) {
        Fail(CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return false;
    }
    std::vector<CORVAObject*> cylinders;
    m_doc.GetObjects().CollectByName("ImpCyl", cylinders);
    // The replacements stay here until the cylinders are united.
    std::vector<std::unique_ptr<CObjTriMesh>> replacements, previews;
    if (!cylinders.empty() && !IsUserDefinedMaterial() &&
        core.CheckImplantCylinders(*direction, cylinders, replacements, previews) == -1) {
        ++implantConflicts;
        previewsShown = static_cast<int>(previews.size());
        m_doc.UpdateAllViews(1);
        const auto answer =
            orvena::platform::Ui()
                .Message(App().GetString(480,
                                         "The angles of the implant cylinders cause insertion problems. Do you want to "
                                         "expand the insertion?"),
                         orvena::platform::MsgButtons::YesNoCancel);
        previews.clear();
        if (answer == orvena::platform::MsgResult::Cancel)
            return false;
        if (answer == orvena::platform::MsgResult::Yes)
            core.ReplaceImplantCylinders(cylinders, replacements);
    }
    CObjTriMesh withCylinders;
    CObjTriMesh* waxInput = wax;
    if (!cylinders.empty()) {
        if (core.AddImplantCylinders(*wax, cylinders, withCylinders) != 0) {
            Fail(CORVAKerbixCore::ImplantCylindersFailedString, "Error adding implant cylinders!");
            return false;
        }
        waxInput = &withCylinders;
    }
    auto work = std::make_unique<CObjTriMesh>();
    if (core.MergeWorkModel(*material, *waxInput, *work) != 0) {
        Fail(CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return false;
    }
    Add(work.release(), "WorkModel");
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

bool TrayStepDriver::LeaveContour()
{
    auto* boundary = dynamic_cast<CObjPtCloud*>(Find("TrayBoundaryCurve"));
    if (boundary && boundary->GetObjectTag() == FreshContourMark) {
        for (CORVAPt& p : boundary->m_vPoints) {
            p.nx = edgeThickness;
            p.ny = 0.0f;
            p.nz = 0.0f;
        }
        boundary->SetObjectTag(ProcessedContourMark);
        AutosaveProgress(1);
    }
    return true;
}

bool TrayStepDriver::LeaveDesign()
{
    if (Find("InitialTray"))
        return true;
    float spacer = 0.0f, thickness = 0.0f, localSpacer = 0.0f;
    if (!ParseField(spacerField, spacer) || !ParseField(thicknessField, thickness) ||
        !ParseField(localSpacerField, localSpacer)) {
        Fail(442, "Invalid parameters!");
        return false;
    }
    auto* work = dynamic_cast<CObjTriMesh*>(Find("WorkModel"));
    auto* boundary = dynamic_cast<CObjPtCloud*>(Find("TrayBoundaryCurve"));
    const std::vector<CObjPtCloud*> locals = Collect<CObjPtCloud>(m_doc, "TrayLocBoundaryCurve");
    auto tray = std::make_unique<CObjTriMesh>();
    auto noGo = std::make_unique<CObjTriMesh>();
    auto beadingNoGo = std::make_unique<CObjTriMesh>();
    auto inner = std::make_unique<CObjPtCloud>();
    auto outer = std::make_unique<CObjPtCloud>();
    int code = -1;
    if (work && boundary) {
        if (IsUserDefinedMaterial()) {
            code = core.BuildInitialTray(*work, *boundary, locals, spacer, thickness, localSpacer, *tray, *noGo, *inner,
                                         *outer);
        } else {
            CObjTriMesh scratch;
            code = core.BuildInitialTray(*work, *boundary, locals, spacer, thickness, localSpacer, scratch, *noGo,
                                         *inner, *outer);
            if (code == 0) {
                const CORVAApp& app = App();
                code = core.FinishInitialTrayBorder(scratch, *noGo, *outer, *inner, app.m_fLibraryMaterial[3],
                                                    app.m_fLibraryMaterial[4], app.m_Settings.m_fBeadingOuterThickness,
                                                    *tray, *beadingNoGo);
            }
        }
    }
    if (code != 0) {
        Fail(CORVAKerbixCore::InitialTrayFailedString, "Error calculating initial basis!");
        return false;
    }
    tray->SetColor(TrayColour);
    CORVAObject* hidden[] = {noGo.get(), beadingNoGo.get(), inner.get(), outer.get()};
    Add(tray.release(), "InitialTray");
    Add(noGo.release(), "NoGoArea");
    Add(beadingNoGo.release(), "BeadingNoGo");
    Add(inner.release(), "InnerBorderCurve");
    Add(outer.release(), "OuterBorderCurve");
    for (CORVAObject* o : hidden)
        o->SetVisible(0);
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

bool TrayStepDriver::LeaveAttachments()
{
    if (Find("MergedTray"))
        return true;
    auto* work = dynamic_cast<CObjTriMesh*>(Find("WorkModel"));
    auto* initial = dynamic_cast<CObjTriMesh*>(Find("InitialTray"));
    std::vector<CORVAObject*> attachments, channels;
    m_doc.GetObjects().CollectByName("Attachment", attachments);
    auto merged = std::make_unique<CObjTriMesh>();
    int code = initial ? core.MergeTrayParts(work, *initial, attachments, *merged) : -1;
    m_doc.GetObjects().CollectByName("ChannelCyl", channels);
    if (code == 0 && !channels.empty())
        code = core.AddChannelCylinders(*merged, channels);
    if (code < 0 || !initial) {
        Fail(CORVAKerbixCore::MergedTrayFailedString, "Error merging basis!");
        return false;
    }
    merged->SetColor(TrayColour);
    Add(merged.release(), "MergedTray");
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

}   // namespace orvena::test

// The wizard's order data: the fields of step 0 and the four design values in
// the document's order record and back, the order state stored with each
// save, the autosave file, the order archive, the end of the wizard, and the
// opening of a wizard for a start of the application.
#include <cctype>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kErrorSavingChangesString = 190;
constexpr int kReadyString = 201;
constexpr int kErrorSavingDataString = 221;
constexpr int kUnableToLoadString = 258;

// Strips white space at both ends and keeps it inside: "  A 12 " becomes "A 12". For a blank text
// the first loop runs to the end, the second stops at once, and the result is empty. The casts are
// needed because std::isspace is undefined for negative char values.
std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// The record's texts that the wizard's fields hold, by control.
struct FieldBinding {
    int id;
    std::string OrderRecord::*field;
};

// One table serves both directions: StoreJobData reads the controls into these members and
// LoadJobData writes them back. A field added here is thus both saved and loaded. The material
// code is not in it, as it comes from two lists and is handled separately.
constexpr FieldBinding kFields[] = {
    {CKerbixWizardDlg::IdJobId, &OrderRecord::m_strJobId},
    {CKerbixWizardDlg::IdPatient, &OrderRecord::m_strPatient},
    {CKerbixWizardDlg::IdDentist, &OrderRecord::m_strDentist},
    {CKerbixWizardDlg::IdTechnician, &OrderRecord::m_strTechnician},
    {CKerbixWizardDlg::IdDate, &OrderRecord::m_strDate},
    {CKerbixWizardDlg::IdComment, &OrderRecord::m_strComment},
    {CKerbixWizardDlg::IdSpacer, &OrderRecord::m_strSpacerGeneral},
    {CKerbixWizardDlg::IdThickness, &OrderRecord::m_strThicknessGeneral},
    {CKerbixWizardDlg::IdEdgeThickness, &OrderRecord::m_strThicknessEdge},
    {CKerbixWizardDlg::IdLocalSpacer, &OrderRecord::m_strSpacerLocal},
};

}   // namespace

// ---- job data --------------------------------------------------------------------------------

void CKerbixWizardDlg::StoreJobData()
{
    if (!m_pDoc)
        return;
    OrderRecord& order = m_pDoc->m_Order;
    for (const FieldBinding& binding : kFields)
        order.*binding.field = Trimmed(GetControlText(binding.id));
    order.m_strMaterialCode = StrPrintf("%d", GetMaterialCode());
}

// Puts the order's texts into the fields and then selects the indication and material that its
// code stands for. A code the library cannot place falls back to the first entry of both lists.
void CKerbixWizardDlg::LoadJobData()
{
    if (!m_pDoc)
        return;
    const OrderRecord& order = m_pDoc->m_Order;
    for (const FieldBinding& binding : kFields)
        SetPanelText(binding.id, order.*binding.field);

    int code = 0;
    ReadOrderMaterialCode(code);
    // The code packs two list positions into one number: 302 means indication 3 and material 2.
    // Both are checked against the library below before they are used.
    int indication = code / 100;
    int material = code % 100;
    const CORVAApp* app = App();
    if (code != app->m_nUserDefinedMaterialCode) {
        // The library may have changed since the order was saved; its
        // tables are read only within their own bounds.
        const LibraryTable& table = app->m_MaterialTable;
        const int indications = std::min<int>(table.m_nCount, static_cast<int>(table.m_Second.size()));
        // The order of the tests matters. A negative code would give negative positions, and the
        // indication must be known to lie within the table before m_Second is indexed with it.
        const bool fits = code >= 0 && indication < indications && material < table.m_Second[indication];
        if (!fits) {
            indication = 0;
            material = 0;
        }
    } else {
        material = 0;
    }
    if (CToolWindow* window = GetWindow())
        window->SetCurrentItem(IdIndication, indication);
    // This handler rebuilds the material list for the new indication, so it has to run before a
    // material is selected. In the opposite order the selection would be lost with the old list.
    OnSelChangeIndication();
    if (CToolWindow* window = GetWindow())
        window->SetCurrentItem(IdMaterial, material);
    OnSelChangeMaterial();
}

// False means there is no document or the stored text is not a number. Callers that go on
// regardless, such as LoadJobData, preset the code to 0.
bool CKerbixWizardDlg::ReadOrderMaterialCode(int& code) const
{
    return m_pDoc && NumericLocale::ParseInt(m_pDoc->m_Order.m_strMaterialCode, code);
}

// ---- saving ----------------------------------------------------------------------------------

void CKerbixWizardDlg::AutosaveProgress(int increment)
{
    CORVAApp* app = App();
    if (app->m_Settings.m_nAutoSave == 0 || !m_pDoc)
        return;
    // The previous autosave is completed, and its failure reported, before the record is changed
    // and a new one is started.
    WaitForPendingAutosave();
    StoreJobData();
    // The state is the step to continue with, plus a flag once the tray has been exported. In step
    // 3 with an increment of 1 and no export it is 4. StoreOrder builds it in the same way, so
    // both kinds of save can be read alike.
    m_pDoc->m_Order.m_nState = m_nStep + increment + (m_bExported ? ExportedStateFlag : 0);
    CCastIO io;
    if (io.StartAutosave() != CCastIO::Ok)
        ReportAutosaveFailure(io.GetLastError());
}

// Uses a new CCastIO, so a pending autosave does not depend on the object that started it. The
// caller gets no result; a failure is shown to the user here.
void CKerbixWizardDlg::WaitForPendingAutosave()
{
    CCastIO io;
    if (io.FinishAutosave() != CCastIO::Ok)
        ReportAutosaveFailure(io.GetLastError());
}

void CKerbixWizardDlg::ReportAutosaveFailure(const std::string& reason)
{
    std::string text = App()->GetString(kErrorSavingDataString, "Error saving data!");
    if (!reason.empty())
        text += "\n" + reason;
    orvena::platform::Ui().Message(text);
}

// Collects the result of an autosave that has ended, without holding up the user: while the lock
// still reports writing, nothing is done and a later call can try again.
void CKerbixWizardDlg::ReportFinishedAutosave()
{
    if (!orvena::document::AutosaveLock::Instance().IsWriting())
        WaitForPendingAutosave();
}

// Saves the order itself, unlike AutosaveProgress, which leaves m_bModified alone. On failure the
// user is told and m_bModified keeps its value, so the changes still count as unsaved.
bool CKerbixWizardDlg::StoreOrder(int increment)
{
    CORVAApp* app = App();
    if (!m_pDoc)
        return false;
    WaitForPendingAutosave();
    StoreJobData();
    m_pDoc->m_Order.m_nState = m_nStep + increment + (m_bExported ? ExportedStateFlag : 0);
    if (CCastIO().SaveOrder() != CCastIO::Ok) {
        orvena::platform::Ui().Message(app->GetString(kErrorSavingChangesString, "Error saving changes!"));
        return false;
    }
    // The save may have given the order the next free number.
    SetPanelText(IdJobId, m_pDoc->m_Order.m_strJobId);
    m_bModified = false;
    return true;
}

void CKerbixWizardDlg::FinishWizard()
{
    CORVAApp* app = App();
    int code = 0;
    const bool haveCode = ReadOrderMaterialCode(code);
    // Dimensions are kept as new defaults only for the user-defined material and the setting 1.
    // TakeMaterialSelection reads the defaults for every setting but 0, so another nonzero value
    // uses them without replacing them here.
    if (app->m_Settings.m_nStoreDimensions == 1 && haveCode && code == app->m_nUserDefinedMaterialCode) {
        CORVASettings& settings = app->m_Settings;
        const struct {
            int id;
            const char* key;
            float* value;
        } defaults[] = {
            {IdSpacer, "DefSpacer", &settings.m_fDefSpacer},
            {IdLocalSpacer, "DefLocSpacer", &settings.m_fDefLocSpacer},
            {IdThickness, "DefThickness", &settings.m_fDefThickness},
            {IdEdgeThickness, "DefBorderThickness", &settings.m_fDefBorderThickness},
        };
        for (const auto& entry : defaults) {
            // The field shows the program's numeric locale; the profile
            // keeps "English" numbers, which is how it is read back.
            float value = 0.0f;
            // A field that does not hold a number leaves both the setting and the profile entry as
            // they were; the remaining fields are still stored.
            if (!NumericLocale::ParseFloat(GetControlText(entry.id), value))
                continue;
            *entry.value = value;
            orvena::platform::Profile().WriteString(CORVASettings::TraySection, entry.key,
                                                    NumericLocale::FormatIn(NumericLocale::English, "%f", value));
        }
    }
    // Cleared before OnOK ends the dialog, so that this way of closing does not count as
    // discarding the work.
    m_bDiscardOnClose = false;
    app->SetStatusText(app->GetString(kReadyString, "Ready"), 0);
    app->SetProgress(0);
    if (m_pView)
        m_pView->SetCursorMode(0);
    CInteractionDlg::OnOK();
}

// ---- step 1's automatic import ---------------------------------------------------------------

bool CKerbixWizardDlg::ImportJobScan()
{
    CORVAApp* app = App();
    // The import applies to a wizard opened from a job file that names a scan. The return value
    // says whether a model was added on this call, so false also covers a model that is already
    // there and a failed load.
    if (!m_bOpenedAtStartUp || app->m_JobRecord.m_ScanPaths.empty() || !m_pDoc)
        return false;
    bool imported = false;
    // Guards against a second import: ShowStep calls this on every visit to the step, and a model
    // already in the document must stay.
    if (!m_pDoc->GetObjects().FindByName("ImportedModel")) {
        const std::string& path = app->m_JobRecord.m_ScanPaths.front();
        auto mesh = std::make_unique<CObjTriMesh>();
        CCastIO io;
        if (io.ImportScan(path, *mesh, true) < 0) {
            app->SetProgress(0);
            orvena::platform::Ui().Message(
                StrPrintf(app->GetString(kUnableToLoadString, "Unable to load %s!").c_str(), path.c_str()) + "\n" +
                io.GetLastError());
        } else {
            // The unique_ptr gives up the mesh just before the document takes it. If the load
            // fails, the branch above is taken instead and the unique_ptr deletes the mesh.
            CObjTriMesh* model = mesh.release();
            m_pDoc->AddObject(nullptr, model, 1);
            model->SetName("ImportedModel");
            model->SetStatus("Imported");
            app->SetProgress(0);
            imported = true;
        }
    }
    m_pDoc->UpdateAllViews(0);
    return imported;
}

// ---- opening ---------------------------------------------------------------------------------

void OpenKerbixWizard(const WizardStart& start)
{
    auto* wizard = new CKerbixWizardDlg;
    // The start values are set before Create builds the window, so they are in place for whatever
    // runs during creation. The resume values are copied only for a resumed order; otherwise the
    // constructor's values stand.
    wizard->m_bOpenedAtStartUp = start.jobFile;
    if (start.resume) {
        wizard->m_nResumeStep = start.startStep;
        wizard->m_bExported = start.exported;
        wizard->m_bRecovered = start.recovered;
    }
    wizard->Create(CKerbixWizardDlg::TemplateId);
    wizard->ShowWindow();
}

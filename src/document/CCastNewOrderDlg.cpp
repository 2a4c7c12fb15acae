/*
 * Keeps the data of a new order and brings its scans into the document. The import handlers share
 * ImportScanAs, which has a file chosen, imports it and replaces the object of the same name.
 * OnInitDialog must run first to fill the preset fields and lock OK, which a present working model
 * unlocks. OnOK then writes the fields to the order record, while OnCancel empties the document;
 * either one reports its end through m_nEndResult.
 */
#include "document/CCastNewOrderDlg.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

// Strips spaces only, not tabs. Text made up of spaces becomes empty.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

constexpr uint32_t WaxUpColour = 0x81EBF0u;

}   // namespace

CCastNewOrderDlg::CCastNewOrderDlg() = default;
CCastNewOrderDlg::~CCastNewOrderDlg() = default;

CORVADoc* CCastNewOrderDlg::Doc() const { return GetAfxObject()->m_pDoc; }

void CCastNewOrderDlg::OnInitDialog()
{
    CORVAApp* app = CORVAApp::GetCurrent();
    char text[32];
    // The number is padded with zeros to five digits, so 42 becomes "00042"; a longer number is
    // kept in full.
    std::snprintf(text, sizeof text, "%.5d", app->m_Settings.m_nJobCounter);
    m_strJobId = text;
    m_bJobIdEnabled = false;
    m_strTechnician = app->m_strUserName;
    const std::time_t now = orvena::platform::Clock().Now();
    std::tm local{};
    localtime_r(&now, &local);
    char date[32] = {};
    std::strftime(date, sizeof date, "%d.%m.%Y", &local);
    m_strDate = date;
    m_bDateEnabled = false;
    m_bOkEnabled = false;
}

bool CCastNewOrderDlg::SelectScanFile(const std::string& title, std::string& path)
{
    CCastIO io;
    std::string fileTitle;
    return io.SelectScanFile(title, path, fileTitle, false);
}

int CCastNewOrderDlg::ImportScan(const std::string& path, CObjTriMesh& mesh, bool fillHoles)
{
    CCastIO io;
    return io.ImportScan(path, mesh, fillHoles);
}

// False means that there is no document, no file was chosen or the import failed. In all three
// cases the document still has its former object.
bool CCastNewOrderDlg::ImportScanAs(int titleId, const char* title, const char* objectName, bool fillHoles)
{
    CORVADoc* doc = Doc();
    if (!doc)
        return false;
    std::string path;
    if (!SelectScanFile(CORVAApp::GetCurrent()->GetString(titleId, title), path))
        return false;
    auto mesh = std::make_unique<CObjTriMesh>();
    if (ImportScan(path, *mesh, fillHoles) != CCastIO::Ok)
        return false;
    // The object the new scan replaces goes only once the new one is there.
    if (CORVAObject* old = doc->GetObjects().FindByName(objectName)) {
        // The selections go first, so that none still refers to the object about to be deleted.
        doc->ClearSelections();
        doc->GetObjects().DeleteById(old->GetId());
    }
    // The unique_ptr gives up the mesh here, after the last step that can return early, and the
    // document takes it over.
    CObjTriMesh* added = mesh.release();
    doc->AddObject(nullptr, added, 0);
    added->SetName(objectName);
    added->SetStatus("Imported");
    if (std::string(objectName) == "Wax-Up")
        added->SetColor(WaxUpColour);
    doc->UpdateAllViews(0);
    return true;
}

void CCastNewOrderDlg::OnImportWorkingModel()
{
    m_bOkEnabled = false;
    ImportScanAs(185, "Import Working Model", "WorkModel", false);
    CORVADoc* doc = Doc();
    // The document is asked, not the result of the import: after a cancelled choice, a working
    // model from an earlier import still enables OK.
    m_bOkEnabled = doc && doc->GetObjects().FindByName("WorkModel") != nullptr;
}

void CCastNewOrderDlg::OnImportAntagonist() { ImportScanAs(186, "Import Antagonist", "Antagonist", true); }

void CCastNewOrderDlg::OnImportWaxUp() { ImportScanAs(378, "Import Wax-Up", "Wax-Up", false); }

void CCastNewOrderDlg::OnOK()
{
    CORVADoc* doc = Doc();
    // Without a document m_nEndResult stays unset, so the tool remains open.
    if (!doc)
        return;
    OrderRecord& order = doc->m_Order;
    order.m_strJobId = Trim(m_strJobId);
    order.m_strPatient = Trim(m_strPatient);
    order.m_strTechnician = Trim(m_strTechnician);
    order.m_strDate = Trim(m_strDate);
    order.m_strDentist = Trim(m_strDentist);
    order.m_strComment = Trim(m_strComment);
    order.m_nState = 1;
    // The counter rises only on OK, so a cancelled order leaves its number to the next one.
    CORVAApp::GetCurrent()->m_Settings.m_nJobCounter += 1;
    for (const char* name : {"Antagonist", "Wax-Up"})
        if (CORVAObject* o = doc->GetObjects().FindByName(name))
            o->SetVisible(0);
    doc->UpdateAllViews(1);
    doc->m_bChanged = 1;
    doc->OnToolCommitted();
    m_nEndResult = IDOK;
}

void CCastNewOrderDlg::OnCancel()
{
    if (CORVADoc* doc = Doc()) {
        doc->ClearSelections();
        doc->GetObjects().DeleteAll();
        doc->m_Undo.Clear();
        doc->m_Order.Clear();
        doc->m_bChanged = 0;
        if (CORVAViewSet* views = doc->GetViewSet())
            views->ResetActiveView();
        doc->UpdateAllViews(0);
    }
    // Set even without a document, so Cancel can end the tool in every case.
    m_nEndResult = IDCANCEL;
}

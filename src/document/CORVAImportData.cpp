#include "document/CORVAImportData.h"

#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"

using orvena::document::GetFileHost;
using orvena::document::LowerExtension;
using orvena::document::NameWithoutExtension;

CORVAImportData::CORVAImportData(bool keepOut) : m_bKeepOut(keepOut) {}

CORVAImportData::~CORVAImportData() {}

void CORVAImportData::SetStatus(const std::string& text)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText(text, 0);
}

void CORVAImportData::SetProgress(int permille)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetProgress(permille);
}

int CORVAImportData::Fail(const std::string& reason)
{
    m_strLastError = reason;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Import failed: %s\n", reason.c_str());
    SetProgress(0);
    SetStatus(reason);
    return ReadFailed;
}

bool CORVAImportData::AddImported(CORVAObject* object, const std::string& name, bool honourKeepOut)
{
    // A mesh is drawn smooth-shaded by default: its crease normals are part
    // of loading it, not of its first frame.
    if (object->GetKind() == kindTriMesh)
        static_cast<CObjTriMesh*>(object)->ComputeCreaseNormals();
    if (!(honourKeepOut && m_bKeepOut)) {
        if (!m_pDoc)
            return false;
        m_pDoc->AddObject(nullptr, object, 0);
    }
    object->SetName(name);
    object->SetStatus("Imported");
    return true;
}

bool CORVAImportData::LoadFile(const std::string& path)
{
    ClearError();
    CORVADoc* doc = m_pDoc;
    const int before = doc ? doc->GetObjects().GetCount() : 0;
    const std::string extension = LowerExtension(path);
    const std::string name = NameWithoutExtension(path);

    auto recordLoaded = [&path]() {
        auto& host = GetFileHost();
        host.AddRecentFile(path);
        host.SetDataPath(std::filesystem::path(path).parent_path().string());
    };

    if (extension == "stl") {
        CObjTriMesh* mesh = ImportSTLObject(path, name);
        // Kept out of the document, the mesh would belong to nobody.
        if (mesh && m_bKeepOut)
            delete mesh;
    } else if (extension == "ply" || extension == "obj") {
        NumericLocale::Scope english(NumericLocale::English);
        orvena::platform::WaitCursor wait;
        auto mesh = std::make_unique<CObjTriMesh>();
        const int result = extension == "ply" ? ReadPLY(path, *mesh) : ReadOBJ(path, *mesh);
        if (result == ReadOk && !m_bKeepOut && AddImported(mesh.get(), name, true))
            mesh.release();
    } else if (extension == "ovw" || extension == "ovs") {
        if (doc && doc->GetObjects().GetCount() > 0 &&
            orvena::platform::Ui().Message("Do you really want to delete all objects?",
                                           orvena::platform::MsgButtons::YesNo) == orvena::platform::MsgResult::No)
            return true;
        if (m_pView)
            m_pView->ClearTemporaryObjects();
        // Emptied before the read, and not restored when the read fails.
        if (doc) {
            doc->GetObjects().DeleteAll();
            doc->ClearSelections();
            doc->m_Order.Clear();
            doc->m_bChanged = 0;
            doc->m_Undo.Clear();
            doc->UpdateAllViews(0);
        }
        const int result = extension == "ovw" ? LoadWorkspace(path, false) : LoadOvsWorkspace(path);
        if (result != 0)
            return false;
        recordLoaded();
        return true;
    } else {
        return false;
    }

    const int after = doc ? doc->GetObjects().GetCount() : 0;
    if (after == before)
        return false;
    recordLoaded();
    return true;
}

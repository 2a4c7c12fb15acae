/*
 * Loads a file by its extension and holds the steps that mesh and other object imports share.
 * LoadFile sends a mesh file through RunImport, which calls the reader and passes a good result to
 * AddImported, while a workspace goes to its own loader and replaces the document's objects.
 * Failures meet in Fail, whose stored reason LoadFile checks afterwards: an empty one means that
 * nothing has explained the failure yet.
 */
#include "document/CORVAImportData.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

using orvena::document::GetFileHost;
using orvena::document::LowerExtension;
using orvena::document::NameWithoutExtension;
using orvena::document::Reason;
using orvena::document::ReasonText;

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

// Returns ReadFailed so that a reader can leave with its reason in one statement. A later call
// replaces the earlier reason.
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
    // A mesh's crease normals are left to its drawing: a large scan's first
    // frame is shaded with the vertex normals the reader made, and the views
    // build them when idle after it.
    if (!(honourKeepOut && m_bKeepOut)) {
        // Only this branch needs a document: an object that is kept out is named and labelled
        // without one.
        if (!m_pDoc)
            return false;
        m_pDoc->AddObject(nullptr, object, 0);
    }
    object->SetName(name);
    object->SetStatus("Imported");
    return true;
}

CORVAObject* CORVAImportData::RunImport(std::unique_ptr<CORVAObject> object, const std::string& name,
                                        const ImportSteps& steps, const std::function<int()>& read)
{
    // Declared outside the inner block, so it lasts until the function returns and covers the
    // hand-over as well as the read.
    std::optional<NumericLocale::Scope> english;
    if (steps.englishNumbers)
        english.emplace(NumericLocale::English);
    bool imported = false;
    {
        // The inner block ends the wait cursor before "Ready" is shown.
        std::optional<orvena::platform::WaitCursor> wait;
        if (steps.waitCursor)
            wait.emplace();
        if (read() == ReadOk) {
            imported = AddImported(object.get(), name, steps.honourKeepOut);
            if (!imported && steps.noDocumentReason)
                Fail(ReasonText(steps.noDocumentReason));
        }
    }
    // With Always, "Ready" also replaces a failure reason in the status bar; GetLastError still
    // holds it.
    if (steps.ready == ReadyAfter::Always || (steps.ready == ReadyAfter::Success && imported))
        SetStatus("Ready");
    // Release gives up ownership only after the hand-over succeeded; otherwise the unique_ptr
    // deletes the object on return.
    return imported ? object.release() : nullptr;
}

std::string CORVAImportData::RefusalReason(const std::string& path)
{
    // With an error code the file queries return false instead of throwing, so a path that cannot
    // be queried is reported as not existing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return Reason("%s does not exist", path.c_str());
    if (!std::filesystem::is_regular_file(path, ec))
        return Reason("%s is not a file", path.c_str());
    const std::string extension = LowerExtension(path);
    // Reached only for an existing regular file, so a folder named scan.stl has already been
    // reported as not a file.
    for (const char* known : {"stl", "ply", "obj", "ovw", "ovs"})
        if (extension == known)
            return Reason("No object was read from %s", path.c_str());
    return Reason("No reader for the file type of %s", path.c_str());
}

bool CORVAImportData::LoadFile(const std::string& path)
{
    // Must come before the read: a reason left from an earlier call would keep RefusalReason from
    // being used below.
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

    if (extension == "stl" || extension == "ply" || extension == "obj") {
        CObjTriMesh* mesh =
            extension == "stl"
                ? ImportSTLObject(path, name)
                : ImportObject<CObjTriMesh>(name, {.honourKeepOut = true, .englishNumbers = true}, [&](CObjTriMesh& m) {
                      return extension == "ply" ? ReadPLY(path, m) : ReadOBJ(path, m);
                  });
        // Kept out of the document, the mesh would belong to nobody.
        if (mesh && m_bKeepOut)
            delete mesh;
    } else if (extension == "ovw" || extension == "ovs") {
        // Keeping the current objects counts as success, but the path is not recorded.
        if (!MayReplaceObjects())
            return true;
        // The workspace is read aside; the document's objects, selection,
        // order record and undo steps give way to it only once it read whole.
        m_bReplaceDocument = true;
        const int result = extension == "ovw" ? LoadWorkspace(path, false) : LoadOvsWorkspace(path);
        // Cleared before the result is examined, so a failed load does not leave it set for the
        // next one.
        m_bReplaceDocument = false;
        if (result != 0) {
            if (m_strLastError.empty())
                Fail(RefusalReason(path));
            return false;
        }
        recordLoaded();
        return true;
    } else {
        Fail(RefusalReason(path));
        return false;
    }

    const int after = doc ? doc->GetObjects().GetCount() : 0;
    // Success is judged by the object count: 3 before and 4 after is a load, 3 and 3 is not.
    // Without a document both are 0, which ends here too.
    if (after == before) {
        if (m_strLastError.empty())
            Fail(RefusalReason(path));
        return false;
    }
    recordLoaded();
    return true;
}

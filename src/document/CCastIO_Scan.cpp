#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "document/FileHost.h"
#include "platform/Services.h"

bool CCastIO::SelectScanFile(const std::string& title, std::string& path, std::string& fileTitle, bool preferJobFolder)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.filters = {{app->GetString(259, "Meshes (*.stl; *.ply; *.obj)"), "*.stl;*.ply;*.obj"}};
    request.defaultExtension = "stl";
    request.pathMustExist = true;
    const std::string jobFolder = host.GetJobFolder();
    if (preferJobFolder && !jobFolder.empty())
        request.folder = jobFolder;
    else if (!app->m_Settings.m_strImportPath.empty())
        request.folder = app->m_Settings.m_strImportPath;
    else
        request.folder = host.GetDataPath();
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return false;
    path = chosen.front().string();
    fileTitle = chosen.front().filename().string();
    host.SetDataPath(chosen.front().parent_path().string());
    return true;
}

int CCastIO::ImportScan(const std::string& path, CObjTriMesh&, bool)
{
    // The scan preparation (fragments, single-vertex contacts, small holes,
    // reduction of very fine scans) comes with the mesh repair library.
    if (m_pMonitor)
        m_pMonitor->LogFormat("Scan import of %s: the scan preparation is not available yet\n", path.c_str());
    return Failed;
}

/*
 * Keeps a folder of custom files and a list of them in step. The list lives in parallel vectors,
 * so index i of the lines, the paths and the selection means the same element, and FillElementList
 * rebuilds them together from what is on disk. Import and deletion work alike: they change the
 * folder file by file, gather the failures into one message, refill the list and then announce the
 * change.
 */
#include "tray/wizard/CKerbixCustomizingDlg.h"

#include <algorithm>
#include <system_error>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CCastIO.h"
#include "document/MeshFileSupport.h"
#include "document/OrderFiles.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace fs = std::filesystem;

std::string CKerbixCustomizingDlg::Text(int id, const char* english) const { return TableText(id, english); }

// Empty when there is no application object or no common folder is set. Callers test for that
// before touching the disk, since a bare relative folder name would resolve against the working
// directory.
fs::path CKerbixCustomizingDlg::CustomFolder() const
{
    const std::string common = m_pApp ? m_pApp->m_strCommonDocumentsFolder : std::string();
    return common.empty() ? fs::path() : fs::path(common) / FolderName;
}

fs::path CKerbixCustomizingDlg::FindFileNoCase(const std::string& fileName) const
{
    const fs::path folder = CustomFolder();
    if (folder.empty())
        return {};
    const std::string wanted = orvena::document::ToLower(fileName);
    std::vector<fs::path> matches;
    std::error_code ec;
    // The error_code overloads keep a missing folder from throwing: the loop is then not entered
    // and the result is an empty path.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code, so an entry whose status can't be read is passed over without ending
        // the scan, which stops on ec.
        std::error_code e2;
        if (it->is_regular_file(e2) && orvena::document::ToLower(it->path().filename().string()) == wanted)
            matches.push_back(it->path());
    }
    if (matches.empty())
        return {};
    // Several case variants (copied in by hand): the first in name order.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

bool CKerbixCustomizingDlg::OnInitDialog()
{
    FillElementList();
    return true;
}

void CKerbixCustomizingDlg::FillElementList()
{
    // The selection goes too, because its indices refer to the lines being thrown away.
    m_Lines.clear();
    m_ItemPaths.clear();
    m_Selection.clear();
    const fs::path logo = FindFileNoCase(LogoFileName);
    if (!logo.empty()) {
        m_Lines.emplace_back("Logo");
        m_ItemPaths.push_back(logo.string());
    }
    if (!m_pApp)
        return;
    std::vector<std::string> paths, names;
    CCastIO io;
    io.m_pApp = m_pApp;
    io.m_pMonitor = m_pMonitor;
    io.m_pDoc = m_pDoc;
    io.ImportCustomGeometries(paths, names);
    // Stops at the shorter vector, so no line is added without a path behind it.
    for (size_t i = 0; i < paths.size() && i < names.size(); ++i) {
        m_Lines.push_back(names[i]);
        m_ItemPaths.push_back(paths[i]);
    }
}

void CKerbixCustomizingDlg::ReportFailures(int id, const char* english, const std::vector<std::string>& files) const
{
    if (files.empty())
        return;
    std::string list;
    for (const std::string& f : files)
        list += "\n" + f;
    orvena::platform::Ui().Message(Text(id, english) + list);
}

void CKerbixCustomizingDlg::FilesChanged()
{
    // The callback replaces the plain view update; whoever sets it has to redraw the views as
    // well.
    if (onFilesChanged)
        onFilesChanged();
    else if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

void CKerbixCustomizingDlg::OnImportElements()
{
    orvena::platform::FileDialogRequest request;
    request.title = Text(430, "Import Elements");
    request.filters.emplace_back(Text(431, "Custom Elements (*.kxl;*.kxg)"), "*.kxl;*.kxg");
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<fs::path> files;
    if (!orvena::platform::Ui().OpenFiles(request, files) || files.empty())
        return;
    ImportFiles(files);
}

bool CKerbixCustomizingDlg::ImportFiles(const std::vector<fs::path>& files)
{
    const fs::path folder = CustomFolder();
    std::vector<std::string> failed;
    std::error_code ec;
    // The directory test comes first because create_directories also returns false for a folder
    // that already exists.
    if (folder.empty() || (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec))) {
        for (const fs::path& f : files)
            failed.push_back(f.string());
        ReportFailures(5363, "These files could not be copied:", failed);
        return false;
    }
    // Two chosen ".kxl" files both map to the logo name, so the later one wins. Files with other
    // extensions are skipped and don't count as failures.
    for (const fs::path& source : files) {
        const std::string extension = orvena::document::ToLower(source.extension().string());
        std::string targetName;
        if (extension == ".kxl")
            targetName = LogoFileName;
        else if (extension == ".kxg")
            targetName = source.filename().string();
        else
            continue;
        // A file whose name differs only in case is the same element: it is
        // replaced, not doubled.
        const fs::path existing = FindFileNoCase(targetName);
        const fs::path target = folder / targetName;
        std::error_code copyError;
        // Importing the very file that already serves as the element leaves it alone. If the
        // comparison itself fails, it yields false and the copy goes ahead.
        if (!existing.empty() && fs::equivalent(existing, source, copyError))
            continue;
        // A new temporary file of its own, renamed over the target: nothing
        // placed in the folder beforehand is written through.
        orvena::document::PendingFile file;
        if (!file.Copy(target, source) || !file.Replace()) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Custom elements: %s\n", file.Error().c_str());
            failed.push_back(source.string());
            continue;
        }
        if (!existing.empty() && existing != target) {
            std::error_code e2;
            fs::remove(existing, e2);
        }
    }
    ReportFailures(5363, "These files could not be copied:", failed);
    // Refilled before the announcement, so a listener that reads the list sees the new state.
    FillElementList();
    FilesChanged();
    return failed.empty();
}

// Delete is consumed even when nothing is selected or the question is declined.
bool CKerbixCustomizingDlg::PreTranslateKeyDown(int virtualKey)
{
    if (virtualKey != KeyDelete)
        return false;
    DeleteSelectedElements();
    return true;
}

void CKerbixCustomizingDlg::DeleteSelectedElements()
{
    // Indices outside the list are dropped before the question, so it isn't asked for nothing.
    std::vector<int> selected;
    for (int i : m_Selection)
        if (i >= 0 && i < static_cast<int>(m_ItemPaths.size()))
            selected.push_back(i);
    if (selected.empty())
        return;
    if (orvena::platform::Ui().Message(Text(429, "Do you really want to delete these elements?"),
                                       orvena::platform::MsgButtons::YesNo) != orvena::platform::MsgResult::Yes)
        return;
    std::vector<std::string> failed;
    for (int i : selected) {
        const std::string& path = m_ItemPaths[static_cast<size_t>(i)];
        std::error_code ec;
        // A file that is already gone also makes remove return false, and is reported as a
        // failure.
        if (!fs::remove(path, ec) || ec)
            failed.push_back(path);
    }
    ReportFailures(5364, "These files could not be deleted:", failed);
    FillElementList();
    FilesChanged();
}

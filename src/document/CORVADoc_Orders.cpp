// The order and file commands of the document (the second half of its
// command map): New Order, Open Order, Clear All Objects, Export Object,
// Update Libraries, Import and the workspace commands.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "document/CORVADocCommands.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "document/CommandIds.h"
#include "document/OrderFiles.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

// Changes A to Z only and leaves other bytes alone, so the result does not depend on the locale:
// "Implants.BIN" becomes "implants.bin".
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Copies a library package into the shared folder under its canonical name
// (the loaders look for "Implants.bin" and "Materials.bin" exactly); the
// previous copy stays until the new one is complete.
bool InstallLibrary(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    orvena::document::PendingFile file;
    // Replace runs only after a successful Write, so a failed write never touches the installed
    // library.
    return file.Write(target, bytes) && file.Replace();
}

// The unlocked export candidate: "FinalConstruction" with the status "CastConst".
CORVAObject* FindFinalConstruction(const CORVADoc& doc)
{
    return doc.GetObjects().FindByNameAndStatus("FinalConstruction", "CastConst");
}

}   // namespace

void CORVADoc::OnNewOrder()
{
    // The folder check precedes the reset, so when it fails the current order stays as it is.
    CORVAApp* app = CORVAApp::GetCurrent();
    if (!app->CheckDatabaseFolder())
        return;
    ResetForNewOrder();
    WizardStart start;
    app->OpenTrayWizard(start);
}

void CORVADoc::OnOpenOrder()
{
    CORVAApp* app = CORVAApp::GetCurrent();
    if (!app->CheckDatabaseFolder())
        return;
    ResetForNewOrder();
    CCastIO io;
    io.OpenOrder();
}

void CORVADoc::OnExportObject()
{
    CORVAObject* object = FindFinalConstruction(*this);
    // The cast turns a null object into a null mesh, so the one test below covers both a missing
    // construction and one that is not a triangle mesh.
    auto* mesh = dynamic_cast<CObjTriMesh*>(object);
    if (!mesh)
        return;
    CORVAExportData exporter;
    std::string path, extension;
    if (!exporter.SelectExportFile(path, extension, object, false))
        return;
    // Stays null without a view set, and is handed to the export in that case too.
    CORVAView* active = GetViewSet() ? GetViewSet()->GetActiveView() : nullptr;
    // The order is not marked exported when its construction is not on disk.
    if (!exporter.WriteReducedExport(path, *mesh, active))
        return;
    // Reached only after the file was chosen and written; each earlier exit leaves both the order
    // state and the change flag untouched.
    m_Order.m_nState = 3;
    m_bChanged = 1;
}

void CORVADoc::OnUpdateLibraries()
{
    CORVAApp* app = CORVAApp::GetCurrent();
    orvena::platform::FileDialogRequest request;
    request.title = app->GetString(482, "Import Library");
    request.filters = {{app->GetString(483, "Library (*.bin)"), "*.bin"}};
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    // With an empty common folder this would be a relative path. The emptiness tests before
    // creating the folder and before copying keep anything from being written under the working
    // directory.
    const std::filesystem::path folder = std::filesystem::path(app->m_strCommonDocumentsFolder) / "OccluraLibraries";
    std::error_code ec;
    if (!app->m_strCommonDocumentsFolder.empty())
        std::filesystem::create_directories(folder, ec);
    std::string summary;
    for (const std::filesystem::path& file : chosen) {
        // Only the file name decides which library this is, whatever its case or folder:
        // "MATERIALS.BIN" is installed as "Materials.bin". Files with other names are skipped
        // without a line in the summary.
        const std::string name = Lower(file.filename().string());
        const bool implants = name == "implants.bin";
        if (!implants && name != "materials.bin")
            continue;
        const bool copied = !app->m_strCommonDocumentsFolder.empty() &&
                            InstallLibrary(file, folder / (implants ? "Implants.bin" : "Materials.bin"));
        if (implants) {
            summary += copied ? app->GetString(484, "Implant library successfully updated!")
                              : app->GetString(485, "Error updating implant library!");
            // Reloads only after the new package is in place; after a failed copy the loader is
            // not called. Each library is handled by itself, so one failing does not stop the
            // other.
            if (copied)
                app->LoadImplantLibrary();
        } else {
            summary += copied ? app->GetString(486, "Material library successfully updated!")
                              : app->GetString(487, "Error updating material library!");
            if (copied)
                app->LoadMaterialLibrary();
        }
        summary += "\n";
    }
    orvena::platform::Ui().Message(summary);
}

namespace orvena::document {

void RegisterOrderCommands(CORVADoc& doc, CommandTarget& target)
{
    // Captured by value in the handlers below, which outlive this call; capturing the parameter's
    // local pointer by reference would leave them dangling.
    CORVADoc* d = &doc;
    // Sets the state both ways, so the item comes back by itself once the document is no longer
    // busy.
    const auto notBusy = [d](CmdUI& ui) { ui.Enable(d->m_nBusy != 1); };
    // Disabled while busy; otherwise the item keeps its state.
    const auto unlessBusy = [d](CmdUI& ui) {
        if (d->m_nBusy == 1)
            ui.Enable(false);
    };
    // EnableIfObjectsOfKinds also disables the item while the document is busy, and otherwise asks
    // for unlocked objects, so locked ones alone do not enable it.
    const auto anyObject = [d](CmdUI& ui) { d->EnableIfObjectsOfKinds({-1}, ui); };

    target.On(
        cmd::NewOrder, [d] { d->OnNewOrder(); }, notBusy);
    target.On(
        cmd::OpenOrder, [d] { d->OnOpenOrder(); }, notBusy);
    target.On(
        cmd::ClearAllObjects, [d] { d->OnClearAll(); }, anyObject);
    target.On(
        cmd::ExportObject, [d] { d->OnExportObject(); },
        [d](CmdUI& ui) {
            std::vector<CORVAObject*> cast;
            d->GetObjects().CollectByStatus("CastConst", cast);
            // Exactly one object may have the status, and it must be the one the export will find:
            // a second "CastConst" object disables the item even if the first has the right name.
            // The mesh type is not tested here, which is why OnExportObject checks it again.
            ui.Enable(d->m_nBusy != 1 && cast.size() == 1 && FindFinalConstruction(*d) != nullptr);
        });
    target.On(
        cmd::UpdateLibraries, [d] { d->OnUpdateLibraries(); }, notBusy);
    target.On(
        cmd::Import,
        [d] {
            CORVAImportData importer(false);
            importer.ImportObjectsCommand();
            // Runs after every import command, whatever its outcome, and with hint 0 where Undo
            // and the dispatcher use 1.
            d->UpdateAllViews(0);
        },
        unlessBusy);
    target.On(
        cmd::OpenWorkspace,
        [] {
            CORVAImportData importer(false);
            importer.OpenWorkspaceCommand();
        },
        unlessBusy);
    target.On(
        cmd::AddWorkspace,
        [] {
            CORVAImportData importer(false);
            importer.AddWorkspaceCommand();
        },
        unlessBusy);
    target.On(
        cmd::SaveWorkspace,
        [] {
            CORVAExportData exporter;
            exporter.SaveWorkspace();
        },
        anyObject);
    // Customizing (33718) and Materials (33719) open windows of the dialogs
    // library; the application shell binds them (RegisterObjectCommands).
}

}   // namespace orvena::document

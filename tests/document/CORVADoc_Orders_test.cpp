// The order and file commands through the document's command target: which
// items enable themselves, New Order and Open Order with the wizard's start,
// Export Object and Update Libraries.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "OrderTestSupport.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/CORVADocCommands.h"
#include "document/CORVAExportData.h"
#include "document/CommandIds.h"
#include "document/ZipKit.h"
#include "objects/CORVAMeshDecimation.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

// Asks and runs commands by id through a router, as a menu would, instead of calling the
// document's methods. The document, application, user interface double and temporary folder used
// below are inherited from OrderFixture.
class OrderCommands : public OrderFixture {
protected:
    OrderCommands()
    {
        RegisterDocumentCommands(doc, target);
        router.AddTarget(&target);
    }
    // Passes a fresh CmdUI through the router and returns its answer, so an item's state is asked
    // without running the command.
    bool Enabled(int id) const
    {
        CmdUI ui(id);
        return router.Update(ui);
    }
    // Adds an unlocked mesh with the status that Export Object looks for. release() ends the
    // unique_ptr's ownership, so the mesh belongs to the document from here on.
    void AddCastConstruction(const std::string& name)
    {
        auto mesh = MakeOrderMesh(name, false);
        mesh->SetStatus("CastConst");
        doc.AddObject(nullptr, mesh.release(), 0);
    }

    // Declared before the router, which is given its address; members are destroyed in reverse
    // order, so the router goes first.
    CommandTarget target;
    CommandRouter router;
};

TEST_F(OrderCommands, TheItemsEnableThemselves)
{
    struct Expect {
        int id;
        bool empty;   // enabled in an empty document
        bool busy;    // enabled while a tool runs (objects present)
    };
    // Each row is checked twice, in the empty document and with a tool running. The last column is
    // false throughout: a running tool disables all of these items.
    const Expect items[] = {
        {cmd::NewOrder, true, false},         {cmd::OpenOrder, true, false},      {cmd::UpdateLibraries, true, false},
        {cmd::ClearAllObjects, false, false}, {cmd::SaveWorkspace, false, false}, {cmd::Import, true, false},
        {cmd::OpenWorkspace, true, false},    {cmd::AddWorkspace, true, false},   {cmd::ExportObject, false, false},
        {cmd::Customizing, false, false},     {cmd::Materials, false, false},
    };
    for (const Expect& e : items)
        EXPECT_EQ(Enabled(e.id), e.empty) << e.id;
    doc.AddObject(nullptr, MakeOrderMesh("m", false).release(), 0);
    EXPECT_TRUE(Enabled(cmd::ClearAllObjects));
    EXPECT_TRUE(Enabled(cmd::SaveWorkspace));
    // An object is already present, so a disabled Save Workspace or Clear All Objects now comes
    // from the busy flag and not from an empty document.
    doc.m_nBusy = 1;
    for (const Expect& e : items)
        EXPECT_EQ(Enabled(e.id), e.busy) << e.id;
    doc.m_nBusy = 0;

    // Export Object: exactly one unlocked "CastConst" object, and it is the
    // unlocked "FinalConstruction".
    AddCastConstruction("Other");
    // There is exactly one "CastConst" object here, but it has the wrong name.
    EXPECT_FALSE(Enabled(cmd::ExportObject));
    // Clearing the status takes "Other" out of the count; otherwise the next object would be the
    // second "CastConst" one and the item would stay disabled.
    doc.GetObjects().GetLast()->SetStatus("");
    AddCastConstruction("FinalConstruction");
    EXPECT_TRUE(Enabled(cmd::ExportObject));
    AddCastConstruction("Second");
    // The object with the right name is still there, but two unlocked "CastConst" objects make the
    // choice ambiguous.
    EXPECT_FALSE(Enabled(cmd::ExportObject));
    // A locked object is not counted, which brings the number back to one.
    doc.GetObjects().GetLast()->m_nLockFlag = 1;
    EXPECT_TRUE(Enabled(cmd::ExportObject));
}

TEST_F(OrderCommands, NewOrderEmptiesTheDocumentAndOpensTheWizardAtItsStart)
{
    // An object, a patient name and the changed flag are set beforehand, so each check after the
    // command sees a real reset and not a default value.
    doc.AddObject(nullptr, MakeOrderMesh("m", false).release(), 0);
    doc.m_Order.m_strPatient = "old";
    doc.m_bChanged = 1;
    ASSERT_TRUE(router.Execute(cmd::NewOrder));
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(doc.m_Order.m_strPatient.empty());
    EXPECT_EQ(doc.m_bChanged, 0);
    ASSERT_EQ(app.wizardStarts.size(), 1u);
    EXPECT_EQ(app.wizardStarts[0].startStep, 0);
    EXPECT_FALSE(app.wizardStarts[0].exported);
    EXPECT_FALSE(app.wizardStarts[0].jobFile);
    // Ids start again from 0, although the removed mesh had used one.
    EXPECT_EQ(doc.GetObjects().GetNextId(), 0);
}

TEST_F(OrderCommands, WithoutAnOrderFolderNewAndOpenOrderDoNothing)
{
    app.m_Settings.m_strArchivePath.clear();
    doc.m_Order.m_strPatient = "kept";
    for (int id : {cmd::NewOrder, cmd::OpenOrder}) {
        // Queued anew in each pass, because both commands have to report the absent folder; Done()
        // below then confirms that both messages were shown.
        ui.ExpectMessage("You did not select a database folder! The application won't run correctly!");
        router.Execute(id);
    }
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(doc.m_Order.m_strPatient, "kept");
    EXPECT_TRUE(app.wizardStarts.empty());
    // A folder chosen then becomes the order folder.
    app.browseAnswer = Folder().string();
    // No message is expected this time: the folder answered by the browse double is stored in the
    // settings and the same command goes on to the wizard.
    router.Execute(cmd::NewOrder);
    EXPECT_EQ(app.m_Settings.m_strArchivePath, Folder().string());
    EXPECT_EQ(app.wizardStarts.size(), 1u);
}

TEST_F(OrderCommands, OpenOrderLoadsTheOrderAndOpensTheWizardAtItsStep)
{
    doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
    doc.m_Order.m_nState = 21;   // step 5, exported
    ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
    // Read after saving, so the comparison below uses the name the order was really stored under.
    const std::string name = doc.m_Order.m_strFileName;
    // Added after the save, so it is not in the stored order. The count of 1 after loading shows
    // that the document was replaced and not merged, which would give 3.
    doc.AddObject(nullptr, MakeOrderMesh("unsaved", false).release(), 0);
    // Stands in for the modal loop: it fills the dialog, opens the entry selected by default and
    // hands back the dialog's own end result.
    CCastOpenOrderDlg::SetRunner([&](CCastOpenOrderDlg& d) {
        d.OnInitDialog();
        d.OnOpenSelected();
        return d.m_nEndResult;
    });
    ASSERT_TRUE(router.Execute(cmd::OpenOrder));
    // The runner is set on the class and not on one dialog, so it would stay in force for later
    // tests if it were not reset.
    CCastOpenOrderDlg::SetRunner({});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.m_Order.m_strFileName, name);
    ASSERT_EQ(app.wizardStarts.size(), 1u);
    EXPECT_EQ(app.wizardStarts[0].startStep, 5);
    EXPECT_TRUE(app.wizardStarts[0].exported);

    // Cancel: the emptied document stays empty, nothing opens.
    CCastOpenOrderDlg::SetRunner([](CCastOpenOrderDlg&) { return CCastOpenOrderDlg::IDCANCEL; });
    router.Execute(cmd::OpenOrder);
    CCastOpenOrderDlg::SetRunner({});
    // The loaded object is gone despite the cancel, because the document is emptied whatever the
    // dialog answers.
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    // Still the one start from the successful open above.
    EXPECT_EQ(app.wizardStarts.size(), 1u);
}

TEST_F(OrderCommands, ExportObjectWritesTheUnreducedObjectWhenTheReductionFails)
{
    AddCastConstruction("FinalConstruction");
    const std::string path = dir.File("tray.stl");
    ui.ExpectSaveFile(std::filesystem::path(path));
    capture.Clear();
    // The hook throws from inside the reduction, which makes the export take its fallback path.
    CORVAMeshDecimation::SetSlabFaultForTests([](int, int) { throw std::runtime_error("injected"); });
    // The result is kept and checked after the hook is removed: a failing ASSERT leaves the test
    // at once and would carry the fault into later tests.
    const bool executed = router.Execute(cmd::ExportObject);
    CORVAMeshDecimation::SetSlabFaultForTests(nullptr);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(capture.Contains("Reducing result failed!\n"));
    // 84 bytes of header and count, 50 per triangle: both triangles.
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 2 * 50u);
    // The order is marked exported just as after a successful reduction, since a file was written.
    EXPECT_EQ(doc.m_Order.m_nState, 3);
    EXPECT_EQ(doc.m_bChanged, 1);
}

TEST_F(OrderCommands, ExportObjectWritesTheReducedCopy)
{
    // A flat 5 x 5 mm sheet of 200 triangles: the export's reduction (0.005 mm,
    // free border, edges up to 2 mm) drops most of it.
    auto sheet = std::make_unique<CObjTriMesh>(MakeGrid(10, 10));
    // The grid has 10 x 10 cells of two triangles each. Halving x and y turns its 10 mm sides into
    // 5 mm and leaves the 200 triangles as they are.
    for (CORVAPt& p : sheet->m_vPoints) {
        p.x *= 0.5f;
        p.y *= 0.5f;
    }
    // The points were changed directly, so the normals and the bounding box must be brought up to
    // date before the mesh is used.
    sheet->UpdateNormals();
    sheet->ComputeBoundingBox();
    sheet->SetName("FinalConstruction");
    sheet->SetStatus("CastConst");
    CObjTriMesh expected;
    {
        // Runs the reduction with the export's parameters to get the expected count, so the test
        // does not depend on a fixed number. It must come before release(), which leaves the
        // pointer null.
        CORVAMeshDecimation reducer;
        ASSERT_EQ(reducer.Decimate(*sheet, 0.005f, 0, 3, 2.0f, 0, expected), 0);
    }
    // Guards the checks below: with fewer than half of the 200 triangles left, an export that
    // skipped the reduction could not pass.
    ASSERT_LT(expected.GetNumTriangles(), 100);
    doc.AddObject(nullptr, sheet.release(), 0);
    const std::string path = dir.File("tray.stl");
    ui.ExpectSaveFile(std::filesystem::path(path));
    capture.Clear();
    router.Execute(cmd::ExportObject);
    EXPECT_TRUE(
        capture.Contains("Result reduced from 200 to " + std::to_string(expected.GetNumTriangles()) + " triangles\n"));
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 50u * static_cast<uintmax_t>(expected.GetNumTriangles()));
    // The reduced mesh is not added to the document, and the object keeps
    // its triangles.
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(static_cast<CObjTriMesh*>(doc.GetObjects().GetLast())->GetNumTriangles(), 200);
}

TEST_F(OrderCommands, AFailedExportIsReportedAndTheOrderIsNotMarkedExported)
{
    AddCastConstruction("FinalConstruction");
    // A starting state that a successful export would change, so finding 8 again proves that the
    // order was left alone.
    doc.m_Order.m_nState = 8;
    const std::string path = dir.File("missing folder/tray.stl");
    // The writer's own reason follows, as a write of any mesh to that path gives it.
    CORVAExportData probe;
    // The probe must fail too, otherwise GetLastError() would hold no reason to compare with.
    ASSERT_NE(probe.WriteBinarySTL(path, *MakeOrderMesh("probe", false)), CORVAExportData::WriteOk);
    ui.ExpectSaveFile(std::filesystem::path(path));
    ui.ExpectMessage("Unable to write " + path + "!\n" + probe.GetLastError());
    router.Execute(cmd::ExportObject);
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(doc.m_Order.m_nState, 8);
    EXPECT_EQ(doc.m_bChanged, 0);
    // Cancelling the file dialog: nothing at all.
    ui.ExpectSaveFile(std::filesystem::path());
    router.Execute(cmd::ExportObject);
    EXPECT_EQ(doc.m_Order.m_nState, 8);
}

TEST_F(OrderCommands, UpdateLibrariesInstallsThePackagesUnderTheirNamesAndReports)
{
    // Builds a package in memory with a single "labels" entry. The label's length is stored in one
    // byte, which holds up to 255 characters; "new implant" gives 11 and an entry of 4 + 4 + 11 =
    // 19 bytes.
    const auto package = [](const std::string& label) {
        ZipWriter w(CORVASettings().GetPasswords().m_strImplants);
        std::vector<uint8_t> labels = {1, 0, 0, 0, static_cast<uint8_t>(label.size()), 0, 0, 0};
        labels.insert(labels.end(), label.begin(), label.end());
        w.AddEntry("labels", labels);
        std::vector<uint8_t> archive;
        w.Finish(archive);
        return std::string(archive.begin(), archive.end());
    };
    // Written in capitals on purpose: the package is recognised regardless of case and installed
    // as "Implants.bin".
    WriteBytes(dir.File("IMPLANTS.BIN"), package("new implant"));
    WriteBytes(dir.File("other.bin"), "x");
    // Each reader turns a loader's result code, where 0 is success, into the bool expected here.
    // They are set on the class and therefore reset after the command.
    CORVAApp::SetLibraryReaders([](const std::filesystem::path& f,
                                   LibraryTable& t) { return CCastIO().LoadImplantLibrary(f.string(), t) == 0; },
                                [](const std::filesystem::path& f, LibraryTable& t) {
                                    return CCastIO().LoadMaterialLibrary(f.string(), t) == 0;
                                });
    // Three cases in one choice: a good package, a file that is no package, and a materials.bin
    // that was not created and so fails to load.
    ui.ExpectOpenFiles({std::filesystem::path(dir.File("IMPLANTS.BIN")), std::filesystem::path(dir.File("other.bin")),
                        std::filesystem::path(dir.File("materials.bin"))});
    // One message sums up all the files; other.bin adds no line to it.
    ui.ExpectMessage("Implant library successfully updated!\nError updating material library!\n");
    router.Execute(cmd::UpdateLibraries);
    CORVAApp::SetLibraryReaders({}, {});
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(ui.FileDialogs().at(0).allowMultiple);
    EXPECT_EQ(ui.FileDialogs().at(0).title, "Import Library");
    const auto installed = capture.services.env.commonDocumentsFolder / "OccluraLibraries" / "Implants.bin";
    EXPECT_EQ(ReadBytes(installed.string()), ReadBytes(dir.File("IMPLANTS.BIN")));
    EXPECT_EQ(app.m_ImplantTable.m_Labels, (std::vector<std::string>{"new implant"}));

    // No package among the files: an empty summary.
    ui.ExpectOpenFiles({std::filesystem::path(dir.File("other.bin"))});
    // The message still appears, just without text.
    ui.ExpectMessage("");
    router.Execute(cmd::UpdateLibraries);
    EXPECT_TRUE(ui.Done());
}

TEST_F(OrderCommands, ClearAllObjectsCannotBeUndone)
{
    // Records an undo step with a created object, so there is something that the clearing has to
    // discard.
    doc.BeginUndoStep("Import");
    doc.AddObject(nullptr, MakeOrderMesh("m", false).release(), 0);
    doc.m_Undo.AddCreatedObjectId(0);
    doc.m_Order.m_strPatient = "p";
    ASSERT_TRUE(router.Execute(cmd::ClearAllObjects));
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(doc.m_Order.m_strPatient.empty());
    EXPECT_FALSE(Enabled(cmd::Undo));
    doc.AddObject(nullptr, MakeOrderMesh("n", false).release(), 0);
    // The id counter was reset as well, so the first new object gets id 0 again.
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetId(), 0);
}

}   // namespace

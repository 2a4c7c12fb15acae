// The tray wizard's step commands: the table of tool commands, the contour
// commands' check box, the picking commands, import and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KerbixWizardTestSupport.h"
#include "analysis/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/document/CORVADoc.h"
#include "tray/CCastInsertionDirDlg.h"
#include "tray/CKerbixLocateImplantDlg.h"
#include "tray/CKerbixMeshSelectionDlg.h"

namespace orvena::test {
namespace {

using W = CKerbixWizardDlg;

void WriteScan(const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << "solid scan\n";
    const float v[5][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}};
    const int t[4][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    for (const auto& tri : t) {
        out << " facet normal 0 0 1\n  outer loop\n";
        for (int k : tri)
            out << "   vertex " << v[k][0] << " " << v[k][1] << " " << v[k][2] << "\n";
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid scan\n";
}

// A flat n x n grid of 1 mm squares: the export's reduction removes most of it.
std::unique_ptr<CObjTriMesh> Grid(int n)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            mesh->m_vPoints.push_back(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            mesh->m_vTriangles.emplace_back(a, a + 1, a + n + 2);
            mesh->m_vTriangles.emplace_back(a, a + n + 2, a + n + 1);
        }
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

class KerbixCommandsTest : public KerbixWizardTest {
protected:
    ~KerbixCommandsTest() override
    {
        // A tool left running by a failed expectation is ended, not leaked.
        if (CInteractionDlg* tool = RunningTool())
            tool->DestroyWindow();
        CORVAMeshDecimation::SetSlabFaultForTests({});
    }
    W& OpenAt(int step)
    {
        AddResultsBefore(step);
        Open(step);
        return *wizard;
    }
    CToolWindow& Window() { return *wizard->GetWindow(); }
    bool Enabled(int id) { return Window().IsControlEnabled(id); }
    bool Shown(int id) { return wizard->Controls().IsShown(id); }
    CORVAObject* Find(const std::string& name) { return td.doc.GetObjects().FindByName(name); }
    // The step tool that is the views' element now; null while the wizard is.
    CInteractionDlg* RunningTool()
    {
        auto* element = dynamic_cast<CInteractionDlg*>(td.views.Main().GetInteractionElement());
        return element == wizard ? nullptr : element;
    }
    static uintmax_t StlSize(size_t triangles) { return 84 + 50 * triangles; }
};

// ---- import ------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, ImportCancelledOrUnreadableKeepsTheModelAndWhatWasBuiltOnIt)
{
    OpenAt(3);
    const std::set<std::string> before = Names();
    const bool nextBefore = Enabled(W::IdNext);
    wizard->m_bModified = false;

    ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    wizard->OnImportModel();
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(wizard->m_bModified);

    const std::filesystem::path missing = folder / "missing.stl";
    ui.ExpectOpenFiles({missing});
    ui.ExpectMessage("Unable to load " + missing.string() + "!");
    wizard->OnImportModel();
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Enabled(W::IdNext), nextBefore);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_EQ(ui.FileDialogs().front().title, "Import Working Model");
}

TEST_F(KerbixCommandsTest, ImportReplacesTheModelAndClearsEveryStageBuiltOnIt)
{
    OpenAt(6);
    CORVAObject* old = Find("ImportedModel");
    const std::filesystem::path scan = folder / "scan.stl";
    WriteScan(scan);
    ui.ExpectOpenFiles({scan});
    wizard->OnImportModel();
    EXPECT_TRUE(ui.Done());
    CORVAObject* model = Find("ImportedModel");
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model, old);
    EXPECT_EQ(model->GetStatus(), "Imported");
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(model)->m_vTriangles.size(), 4u);
    EXPECT_EQ(Names(), std::set<std::string>{"ImportedModel"});
    EXPECT_TRUE(Enabled(W::IdNext));
    EXPECT_TRUE(wizard->m_bModified);
}

// ---- export ------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, ExportWithoutTrayOrCancelledChangesNothing)
{
    OpenAt(8);
    wizard->m_bModified = false;
    wizard->OnExportObject();
    EXPECT_TRUE(ui.FileDialogs().empty());

    Add(Grid(4), "MergedTray");
    ui.ExpectSaveFile(std::filesystem::path());
    wizard->OnExportObject();
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_FALSE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_EQ(ui.FileDialogs().front().title, "Export Object");
}

TEST_F(KerbixCommandsTest, ExportWritesTheReducedTrayAndKeepsTheFullOneInTheDocument)
{
    OpenAt(8);
    auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
    const size_t full = tray->m_vTriangles.size();
    const std::filesystem::path file = folder / "tray.stl";
    ui.ExpectSaveFile(file);
    const bool logging = GetMonitor()->m_bLogging;
    wizard->OnExportObject();
    EXPECT_EQ(GetMonitor()->m_bLogging, logging);
    ASSERT_TRUE(std::filesystem::exists(file));
    const uintmax_t size = std::filesystem::file_size(file);
    EXPECT_LT(size, StlSize(full));
    EXPECT_EQ((size - 84) % 50, 0u);
    EXPECT_EQ(tray->m_vTriangles.size(), full);
    EXPECT_EQ(Find("MergedTray"), tray);
    EXPECT_TRUE(wizard->m_bExported);
    EXPECT_TRUE(wizard->m_bModified);
    EXPECT_EQ(td.views.Main().GetCursorMode(), 0);
}

TEST_F(KerbixCommandsTest, ExportOfAFailedReductionWritesTheFullTray)
{
    OpenAt(8);
    auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
    CORVAMeshDecimation::SetSlabFaultForTests([](int, int) { throw std::runtime_error("slab fault"); });
    td.CaptureLog();
    const std::filesystem::path file = folder / "tray.stl";
    ui.ExpectSaveFile(file);
    wizard->OnExportObject();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), StlSize(tray->m_vTriangles.size()));
    EXPECT_NE(td.LogText().find("Reducing result failed!\n"), std::string::npos);
    EXPECT_TRUE(wizard->m_bExported);
}

TEST_F(KerbixCommandsTest, ExportThatCannotBeWrittenSaysSoAndLeavesTheOrderUnexported)
{
    OpenAt(8);
    Add(Grid(4), "MergedTray");
    wizard->m_bModified = false;
    const std::filesystem::path file = folder / "no such folder" / "tray.stl";
    // The writer's own reason, as a write of any mesh to that path gives it.
    CORVAExportData probe;
    ASSERT_NE(probe.WriteBinarySTL(file.string(), *Triangle()), CORVAExportData::WriteOk);
    ui.ExpectSaveFile(file);
    ui.ExpectMessage("Unable to write " + file.string() + "!\n" + probe.GetLastError());
    wizard->OnExportObject();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    EXPECT_FALSE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
}

}   // namespace
}   // namespace orvena::test

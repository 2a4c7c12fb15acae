// The tray wizard's step commands: the table of tool commands, the contour
// commands' check box, the picking commands, import and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "KerbixWizardTestSupport.h"
#include "analysis/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/document/CORVADoc.h"
#include "tray/CCastInsertionDirDlg.h"
#include "tray/CKerbixAddHoleDlg.h"
#include "tray/CKerbixAlterBorderDlg.h"
#include "tray/CKerbixAttachHandleDlg.h"
#include "tray/CKerbixEngraveDlg.h"
#include "tray/CKerbixLocateImplantDlg.h"
#include "tray/CKerbixMeshSelectionDlg.h"

namespace orvena::test {
namespace {

using W = CKerbixWizardDlg;

// Inside this unnamed namespace the function hides the support header's WriteScan of the same
// signature, so the import test calls this one. The stream closes when the function returns, so
// the file is complete before the wizard opens it.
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
    // The grid has (n + 1) x (n + 1) vertices, stored row by row, and 2 * n * n triangles. Grid(4)
    // gives 25 vertices and 32 triangles, Grid(20) gives 441 and 800.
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
            // Index of the square's lower left corner; a row holds n + 1 vertices, not n. For n =
            // 4, i = 2, j = 1 this is 7, the square's other corners are 8, 13 and 12, and the two
            // triangles are (7, 8, 13) and (7, 13, 12), both counter-clockwise seen from +z.
            const int a = j * (n + 1) + i;
            mesh->m_vTriangles.emplace_back(a, a + 1, a + n + 2);
            mesh->m_vTriangles.emplace_back(a, a + n + 2, a + n + 1);
        }
    // The vertices went straight into the public vector, so normals and box are computed here,
    // once the triangles that the normals depend on are in place.
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

// Adds the lookup of the running tool and of panel controls to the wizard fixture. Its destructor
// body runs before the base class closes the wizard, so a tool still open goes first and the
// wizard after it.
class KerbixCommandsTest : public KerbixWizardTest {
protected:
    ~KerbixCommandsTest() override
    {
        // A tool left running by a failed expectation is ended, not leaked.
        if (CInteractionDlg* tool = RunningTool())
            tool->DestroyWindow();
        // The fault hook is static and outlives the test that set it. An empty function takes it
        // out again, otherwise later exports in the same process would fail their reduction too.
        CORVAMeshDecimation::SetSlabFaultForTests({});
    }
    // The objects must be in the document before the wizard opens, because it resumes at a step
    // that builds on them. OpenAt(6) adds eight objects, up to "InitialTray"; "MergedTray" is not
    // among them at any step, so the export tests add it themselves.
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
        // With no tool running the element is the wizard itself, which is a dialog of the same
        // base class, hence the comparison as well as the cast. An element of another kind, or
        // none, also gives null.
        auto* element = dynamic_cast<CInteractionDlg*>(td.views.Main().GetInteractionElement());
        return element == wizard ? nullptr : element;
    }
    // Size of a binary STL file: an 80-byte header, a 4-byte triangle count and 50 bytes per
    // triangle. For the 800 triangles of Grid(20) that is 40084 bytes.
    static uintmax_t StlSize(size_t triangles) { return 84 + 50 * triangles; }
};

// ---- import ------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, ImportCancelledOrUnreadableKeepsTheModelAndWhatWasBuiltOnIt)
{
    OpenAt(3);
    const std::set<std::string> before = Names();
    const bool nextBefore = Enabled(W::IdNext);
    // Cleared after opening, so that a set flag further down can come from the import alone and
    // not from the setup.
    wizard->m_bModified = false;

    // An empty list stands for a dialog closed without a choice. The answer has to be queued
    // before the command, which asks for it while it runs.
    ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    wizard->OnImportModel();
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(wizard->m_bModified);

    // The path is never created, so the load fails after a file was chosen. That is a different
    // way out from the cancelled dialog above, and it has to leave the same objects and the same
    // Next button.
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
    // Kept as an address to compare with. The import replaces this object, so it must not be
    // dereferenced afterwards.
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
    // Step 6 started with eight objects, among them "WaxModel", "WorkModel" and "InitialTray".
    // Comparing the whole set of names catches a leftover from any of those stages, which single
    // lookups could overlook.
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
    // Without a "MergedTray" the command has to return before it asks for a file. No dialog was
    // scripted, and the record of dialogs must still be empty.
    EXPECT_TRUE(ui.FileDialogs().empty());

    Add(Grid(4), "MergedTray");
    // An empty path stands for the cancelled save dialog. This time there is a tray to export, so
    // the command gets as far as asking.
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
    // Remembered because the export must leave the monitor's logging as it found it, whichever way
    // it was set.
    const bool logging = GetMonitor()->m_bLogging;
    wizard->OnExportObject();
    EXPECT_EQ(GetMonitor()->m_bLogging, logging);
    ASSERT_TRUE(std::filesystem::exists(file));
    const uintmax_t size = std::filesystem::file_size(file);
    EXPECT_LT(size, StlSize(full));
    // After the 84 leading bytes the file must hold whole 50-byte triangle records. Together with
    // the size limit above, this shows a well-formed file with fewer than 800 triangles without
    // fixing how many the reduction keeps.
    EXPECT_EQ((size - 84) % 50, 0u);
    // The reduction has to work on something other than the document's mesh: the count is still
    // 800, and the lookup below finds the same object, not a replacement of the same name.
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
    // Makes the reduction throw from within its work on a slab. The export has to absorb the
    // exception and go on with the unreduced mesh; the hook stays set until the fixture's
    // destructor clears it.
    CORVAMeshDecimation::SetSlabFaultForTests([](int, int) { throw std::runtime_error("slab fault"); });
    td.CaptureLog();
    const std::filesystem::path file = folder / "tray.stl";
    ui.ExpectSaveFile(file);
    wizard->OnExportObject();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The exact size, 40084 bytes for 800 triangles, tells the full tray from a partly reduced
    // one.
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
    // The probe must really fail, otherwise GetLastError below would hold no reason to compare
    // with. It writes to the same path as the export because the expected message quotes that
    // reason word for word.
    ASSERT_NE(probe.WriteBinarySTL(file.string(), *Triangle()), CORVAExportData::WriteOk);
    ui.ExpectSaveFile(file);
    ui.ExpectMessage("Unable to write " + file.string() + "!\n" + probe.GetLastError());
    wizard->OnExportObject();
    EXPECT_TRUE(ui.Done());
    // The folder was absent at the start and must still be: a failed export reports the error and
    // does not create the path.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    EXPECT_FALSE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
}

// ---- the command table ----------------------------------------------------------------------------

// What one command leaves: the panel, the tool that runs, its objects.
struct CommandRow {
    int button;
    // The step the wizard is reopened at; the control numbers of the row belong to that step's
    // panel.
    int step;
    std::vector<int> shown;
    std::vector<int> hidden;
    std::vector<int> disabled;
    int templateId;
    // Names in the tool's object list, in the tool's order. An empty list skips the comparison; it
    // does not demand a tool without objects.
    std::vector<std::string> objects;
    // The running tool is of the command's class and has its presets.
    std::function<bool(CInteractionDlg&)> isTool;
    // Panel controls that take a tool control's text.
    std::vector<std::pair<int, int>> mirroredTexts;
    // A further panel control that must be disabled right after the tool has started; 0 skips the
    // check.
    int disabledOk;
    // An object of a later stage that the command deletes (empty: none).
    std::string deleted;
};

// Accepts T and classes derived from it. The table stores instances such as Is<CKerbixEngraveDlg>
// as plain functions, so a row without presets needs no lambda of its own.
template <typename T>
bool Is(CInteractionDlg& tool)
{
    return dynamic_cast<T*>(&tool) != nullptr;
}

// Builds the check for the curve commands, which share one tool class and template 435, so the
// curve type is what tells them apart. With `open` false the m_bOpenAllowed flag is not looked at,
// rather than expected to be 0.
std::function<bool(CInteractionDlg&)> CurveOfType(int type, bool open)
{
    return [type, open](CInteractionDlg& tool) {
        auto* curve = dynamic_cast<CPreplineDlg*>(&tool);
        return curve && curve->m_nCurveType == type && curve->m_bFollowRotationCenter == 0 &&
               (!open || curve->m_bOpenAllowed == 1) && curve->parentTool != nullptr;
    };
}

std::function<bool(CInteractionDlg&)> Modelling(const char* name, float radius)
{
    return [name, radius](CInteractionDlg& tool) {
        auto* modelling = dynamic_cast<CORVAMeshModellingIIDlg*>(&tool);
        // Exact comparison is fine here: the presets 5.0f and 3.0f have exact float values and are
        // expected to arrive without arithmetic.
        return modelling && modelling->m_fRadius == radius;
    };
}

const std::vector<CommandRow>& CommandRows()
{
    // Rows are aggregates, so values follow the member order of CommandRow, and a member inserted
    // in the middle has to be added to each row. Row 1824, for example, opens step 3, expects
    // template 651 with "WaxModel" in the tool, control 1852 disabled and "WorkModel" deleted.
    static const std::vector<CommandRow> rows = {
        {1820, 2, {1695, 1843, 1844}, {}, {1820}, 357, {}, Is<CCastInsertionDirDlg>, {}, 0, "WaxModel"},
        {1822,
         3,
         {1847, 1845, 1821, 1848},
         {1993, 1989, 1994},
         {1822, 1823, 1824, 1966},
         357,
         {"MatModel", "WaxModel"},
         Is<CKerbixMeshSelectionDlg>,
         {},
         0,
         "WorkModel"},
        {1824,
         3,
         {1849, 1850, 1851, 1852, 1853},
         {1993, 1989, 1994},
         {1822, 1823, 1824, 1966},
         651,
         {"WaxModel"},
         [](CInteractionDlg& t) {
             // Commands 1824 and 1828 open the same class with the same template 651; the mode is
             // what separates them.
             auto* tool = dynamic_cast<CKerbixAttachHandleDlg*>(&t);
             return tool && tool->GetMode() == CKerbixAttachHandleDlg::ModeWaxGeometry;
         },
         {},
         1852,
         "WorkModel"},
        {1823,
         3,
         {1854, 1859, 1862, 1863, 1866, 1867},
         {1993, 1989, 1994},
         {1822, 1823, 1824, 1966},
         495,
         {},
         Modelling("WaxModel", 5.0f),
         {},
         0,
         "WorkModel"},
        {1966,
         3,
         {1975, 1985, 1968, 1967, 1988, 1970, 1971, 1972, 1973, 1974, 1987},
         {1993, 1989, 1994},
         {1822, 1823, 1824, 1966},
         357,
         {"MatModel"},
         Is<CKerbixLocateImplantDlg>,
         {},
         1973,
         ""},
        {1817,
         4,
         {1934, 1935, 1936},
         {1938, 1937, 1940},
         {1817, 1818, 1819, 1825},
         435,
         {"WorkModel"},
         CurveOfType(15, false),
         {},
         0,
         "InitialTray"},
        {1818,
         4,
         {1934, 1935, 1936},
         {1938, 1937, 1940},
         {1817, 1818, 1819, 1825},
         435,
         {"WorkModel"},
         CurveOfType(16, false),
         {},
         0,
         "InitialTray"},
        {1826,
         5,
         {1777, 1778, 1779, 1805, 1869, 1827},
         {},
         {1767, 1776, 1798, 1799, 1804, 1800, 1826},
         652,
         {},
         Is<CKerbixAlterBorderDlg>,
         {{1805, 1804}},
         1827,
         ""},
        {1828,
         6,
         {1870, 1871, 1872, 1873, 1874},
         {33722, 1880, 1939},
         {1828, 1841, 1829},
         651,
         {"InitialTray"},
         [](CInteractionDlg& t) {
             auto* tool = dynamic_cast<CKerbixAttachHandleDlg*>(&t);
             return tool && tool->GetMode() == CKerbixAttachHandleDlg::ModeAttachment;
         },
         {},
         1873,
         "MergedTray"},
        {1841,
         6,
         {1943, 1942},
         {33722, 1880, 1939},
         {1828, 1841, 1829},
         435,
         {"InitialTray"},
         CurveOfType(19, true),
         {},
         0,
         "MergedTray"},
        {1829,
         6,
         {1875, 1876, 1877, 1878, 1879},
         {33722, 1880, 1939},
         {1828, 1841, 1829},
         495,
         {"WorkModel"},
         Is<CKerbixAddHoleDlg>,
         {{1878, 1565}},
         0,
         "MergedTray"},
        {1830,
         7,
         {1883, 1886},
         {},
         {1830, 1831, 1832, 1833, 1835, 1840},
         495,
         {"MergedTray"},
         Is<CKerbixAddHoleDlg>,
         {{1884, 1565}, {1885, 1487}},
         0,
         ""},
        {1840,
         7,
         {1883, 1884, 1885, 1886, 33723, 33724, 33725, 33726},
         {},
         {1830, 1831, 1832, 1833, 1835, 1840},
         495,
         {"MergedTray"},
         Is<CKerbixAddHoleDlg>,
         {{1884, 1565}, {1885, 1487}},
         0,
         ""},
        {1831,
         7,
         {1881, 1882},
         {},
         {1830, 1831, 1832, 1833, 1835, 1840},
         435,
         {"MergedTray"},
         CurveOfType(18, false),
         {},
         0,
         ""},
        {1832,
         7,
         {1881, 1882},
         {},
         {1830, 1831, 1832, 1833, 1835, 1840},
         435,
         {"MergedTray"},
         CurveOfType(17, false),
         {},
         0,
         ""},
        {1833,
         7,
         {1904, 33733, 33734, 1905, 1906, 1907, 1908},
         {},
         {1830, 1831, 1832, 1833, 1835, 1840},
         654,
         {},
         Is<CKerbixEngraveDlg>,
         {{1905, 1827}},
         1907,
         ""},
        {1837,
         8,
         {1921, 1925, 1926, 1927, 1928, 1929, 1930, 1920, 1665, 1838, 1839},
         {},
         {1836, 1837},
         495,
         {},
         Modelling("MergedTray", 3.0f),
         {},
         0,
         ""},
    };
    return rows;
}

TEST_F(KerbixCommandsTest, EachCommandOpensItsToolWithItsPanel)
{
    for (const CommandRow& row : CommandRows()) {
        SCOPED_TRACE("button " + std::to_string(row.button));
        // One step further than the row's own, so that results of that step exist for the command
        // to delete. A row of step 3 calls AddResultsBefore(4), which adds the "WorkModel" that
        // command 1822 must remove.
        AddResultsBefore(row.step + 1);
        if (row.step >= 5)
            AddMesh("MergedTray");
        Open(row.step);
        // A failed ASSERT leaves the whole test, not just this row, since the rest of the row
        // would check another step's panel. The fixture's destructor then does the clean-up.
        ASSERT_EQ(wizard->m_nStep, row.step);
        if (row.button == 1966) {
            // Shown before: the delete group that the command hides.
            wizard->Controls().Show(1993, true);
            wizard->Controls().Show(1989, true);
        }
        wizard->OnCommand(row.button, NotifyClicked);

        CInteractionDlg* tool = RunningTool();
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(row.isTool(*tool));
        EXPECT_EQ(tool->GetTemplateId(), row.templateId);
        EXPECT_FALSE(tool->IsWindowDestroyed());
        if (!row.objects.empty()) {
            std::vector<std::string> names;
            for (CORVAObject* object : tool->GetObjectList())
                names.push_back(object->GetName());
            // Compared as ordered lists: command 1822 must hand over "MatModel" before "WaxModel".
            EXPECT_EQ(names, row.objects);
        }
        for (const int id : row.shown)
            EXPECT_TRUE(Shown(id)) << id;
        for (const int id : row.hidden)
            EXPECT_FALSE(Shown(id)) << id;
        for (const int id : row.disabled)
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(Enabled(W::IdBack));
        EXPECT_FALSE(Enabled(W::IdNext));
        // Compares the panel with the tool's live text, not with a fixed string, so a changed
        // default in the tool does not break the table.
        for (const auto& [panel, source] : row.mirroredTexts)
            EXPECT_EQ(wizard->GetControlText(panel), tool->GetWindow()->GetItemText(source)) << panel;
        if (row.disabledOk != 0) {
            EXPECT_FALSE(Enabled(row.disabledOk));
        }
        if (!row.deleted.empty()) {
            EXPECT_FALSE(Has(row.deleted)) << row.deleted;
        }
        EXPECT_EQ(wizard->Controls().GetFocus(), 0);

        // Cancelling must give the views back, so that the next row does not find this tool still
        // running.
        tool->OnCancel();
        EXPECT_EQ(RunningTool(), nullptr);
        CloseWithoutQuestion();
        // Each row needs an empty document, or AddResultsBefore would add second objects under the
        // same names and the check for a deleted one could find the copy. The wizard is closed
        // first, while its objects still exist.
        td.doc.GetObjects().DeleteAll();
    }
}

}   // namespace
}   // namespace orvena::test

// The tray wizard's step commands: the table of tool commands, the contour
// commands' check box, the picking commands, import and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/document/CORVADoc.h"
#include "tray/KerbixWizardTestSupport.h"
#include "tray/wizard/CCastInsertionDirDlg.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"
#include "tray/wizard/CKerbixAlterBorderDlg.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"
#include "tray/wizard/CKerbixEngraveDlg.h"
#include "tray/wizard/CKerbixLocateImplantDlg.h"
#include "tray/wizard/CKerbixMeshSelectionDlg.h"

namespace orvena::test {
namespace {

using W = CKerbixWizardDlg;

// A flat n x n grid of 1 mm squares: the export's reduction removes most of it.
std::unique_ptr<CObjTriMesh> Grid(int n)
{
    // A grid of side n has (n + 1) * (n + 1) points and 2 * n * n triangles, so Grid(4) gives 25
    // and 32, and Grid(20) gives 441 and 800. All points lie in one plane, which is what lets a
    // reduction drop most of the triangles without changing the shape.
    auto mesh = std::make_unique<CObjTriMesh>();
    // Points go in row by row with x running fastest. The index arithmetic of the triangles below
    // depends on this order.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            mesh->m_vPoints.push_back(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds n + 1 points, so a is the square's corner with the smallest x and y. For
            // n = 4, i = 1, j = 2 it is 11, and the triangles are (11, 12, 17) and (11, 17, 16),
            // both counter-clockwise seen from +z, so that the normals agree.
            const int a = j * (n + 1) + i;
            mesh->m_vTriangles.emplace_back(a, a + 1, a + n + 2);
            mesh->m_vTriangles.emplace_back(a, a + n + 2, a + n + 1);
        }
    // Normals and box are derived from the points and triangles, so both calls have to follow the
    // loops.
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

// Shared base of the command tests. A test fills the document, opens the wizard at a step, sends a
// command and then looks at three places: the panel's controls, the tool that is the views'
// interaction element, and the objects in the document.
class KerbixCommandsTest : public KerbixWizardTest {
protected:
    ~KerbixCommandsTest() override
    {
        // A tool left running by a failed expectation is ended, not leaked.
        if (CInteractionDlg* tool = RunningTool())
            tool->DestroyWindow();
        // The fault hook is static and would outlive the test that set it. An empty function takes
        // it out again, also when that test stopped at a failed assertion.
        CORVAMeshDecimation::SetSlabFaultForTests({});
    }
    // Opens the wizard on a document that holds the results of the steps before the given one.
    // Tests that need the step's own result as well call AddResultsBefore and Open themselves with
    // different numbers.
    W& OpenAt(int step)
    {
        // The objects go in before the wizard opens, so that it finds them while it sets up the
        // step.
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
        // The cast gives null both for no element and for an element that is no CInteractionDlg.
        // The wizard passes the cast too, which is why it is sorted out by the comparison below.
        auto* element = dynamic_cast<CInteractionDlg*>(td.views.Main().GetInteractionElement());
        return element == wizard ? nullptr : element;
    }
    // Size of a binary STL file: an 80-byte header, a 4-byte triangle count, then 50 bytes per
    // triangle (twelve 4-byte floats and a 2-byte attribute). 800 triangles make 84 + 40000 =
    // 40084 bytes.
    static uintmax_t StlSize(size_t triangles) { return 84 + 50 * triangles; }
};

// ---- import ------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, ImportCancelledOrUnreadableKeepsTheModelAndWhatWasBuiltOnIt)
{
    OpenAt(3);
    const std::set<std::string> before = Names();
    const bool nextBefore = Enabled(W::IdNext);
    // Cleared first, so that a command which wrongly marks the order as changed shows up in the
    // checks below.
    wizard->m_bModified = false;

    // An empty list of files plays the user's Cancel.
    ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    wizard->OnImportModel();
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(wizard->m_bModified);

    const std::filesystem::path missing = folder / "missing.stl";
    ui.ExpectOpenFiles({missing});
    // The expected message has two parts: the wizard's own line with the path, and after the line
    // break the reader's reason, which names the path again.
    ui.ExpectMessage("Unable to load " + missing.string() + "!\nCannot open " + missing.string());
    wizard->OnImportModel();
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Enabled(W::IdNext), nextBefore);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_EQ(ui.FileDialogs().front().title, "Import Working Model");
}

// Replacing the model at step 6 makes the results of the earlier steps obsolete. The import
// therefore has to empty the document down to the new model, and the user can go on from there
// with Next.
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
    // Comparing the complete set of names also catches a leftover that no check by a single name
    // would look for.
    EXPECT_EQ(Names(), std::set<std::string>{"ImportedModel"});
    EXPECT_TRUE(Enabled(W::IdNext));
    EXPECT_TRUE(wizard->m_bModified);
}

// ---- export ------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, ExportWithoutTrayOrCancelledChangesNothing)
{
    // The results before step 8 do not include MergedTray, so the first export finds nothing to
    // write and must return before it asks for a file name.
    OpenAt(8);
    wizard->m_bModified = false;
    wizard->OnExportObject();
    EXPECT_TRUE(ui.FileDialogs().empty());

    Add(Grid(4), "MergedTray");
    // An empty path is the cancelled save dialog. With the tray now present the export gets as far
    // as the dialog, and the flags must still stay untouched.
    ui.ExpectSaveFile(std::filesystem::path());
    wizard->OnExportObject();
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_FALSE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_EQ(ui.FileDialogs().front().title, "Export Object");
}

// The reduction has to work on something other than the document's tray: the file gets smaller
// while the object, its pointer and its triangle count stay as they were.
TEST_F(KerbixCommandsTest, ExportWritesTheReducedTrayAndKeepsTheFullOneInTheDocument)
{
    OpenAt(8);
    // The 800 triangles of the flat grid leave the reduction plenty to remove. A mesh that could
    // not be reduced would fail the size check below.
    auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
    const size_t full = tray->m_vTriangles.size();
    const std::filesystem::path file = folder / "tray.stl";
    ui.ExpectSaveFile(file);
    // Remembered because the export must hand back the monitor's logging flag as it found it,
    // whichever value that was.
    const bool logging = GetMonitor()->m_bLogging;
    wizard->OnExportObject();
    EXPECT_EQ(GetMonitor()->m_bLogging, logging);
    ASSERT_TRUE(std::filesystem::exists(file));
    const uintmax_t size = std::filesystem::file_size(file);
    // The unreduced file would have 40084 bytes. A remainder of 0 in the next check means that the
    // shorter file still ends on a whole triangle record.
    EXPECT_LT(size, StlSize(full));
    EXPECT_EQ((size - 84) % 50, 0u);
    EXPECT_EQ(tray->m_vTriangles.size(), full);
    EXPECT_EQ(Find("MergedTray"), tray);
    EXPECT_TRUE(wizard->m_bExported);
    EXPECT_TRUE(wizard->m_bModified);
    EXPECT_EQ(td.views.Main().GetCursorMode(), 0);
}

// A reduction that throws must not cost the user the export. The failure goes to the log, the full
// mesh is written instead, and the order still counts as exported.
TEST_F(KerbixCommandsTest, ExportOfAFailedReductionWritesTheFullTray)
{
    OpenAt(8);
    auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
    // The hook ignores its two numbers and throws whenever it is called. The fixture's destructor
    // removes it.
    CORVAMeshDecimation::SetSlabFaultForTests([](int, int) { throw std::runtime_error("slab fault"); });
    td.CaptureLog();
    const std::filesystem::path file = folder / "tray.stl";
    ui.ExpectSaveFile(file);
    wizard->OnExportObject();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Exactly 84 + 50 * 800 = 40084 bytes: neither a partly reduced mesh nor a cut-off file would
    // match.
    EXPECT_EQ(std::filesystem::file_size(file), StlSize(tray->m_vTriangles.size()));
    EXPECT_NE(td.LogText().find("Reducing result failed!\n"), std::string::npos);
    EXPECT_TRUE(wizard->m_bExported);
}

TEST_F(KerbixCommandsTest, ExportThatCannotBeWrittenSaysSoAndLeavesTheOrderUnexported)
{
    OpenAt(8);
    Add(Grid(4), "MergedTray");
    wizard->m_bModified = false;
    // The parent folder does not exist, so the file cannot be created. The test also checks that
    // the export does not create the folder to help itself.
    const std::filesystem::path file = folder / "no such folder" / "tray.stl";
    // The writer's own reason, as a write of any mesh to that path gives it.
    CORVAExportData probe;
    // The probe has to fail here, otherwise GetLastError would hold no reason to compare with.
    // Taking the text from the writer keeps the test independent of its wording.
    ASSERT_NE(probe.WriteBinarySTL(file.string(), *Triangle()), CORVAExportData::WriteOk);
    ui.ExpectSaveFile(file);
    ui.ExpectMessage("Unable to write " + file.string() + "!\n" + probe.GetLastError());
    wizard->OnExportObject();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    EXPECT_FALSE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
}

// ---- the command table ----------------------------------------------------------------------------

// What one command leaves: the panel, the tool that runs, its objects.
struct CommandRow {
    // The button's control id, which is also the command id the test sends to OnCommand.
    int button;
    // The wizard step at which the command is sent. The document is given this step's results too,
    // so that there is something for the command to delete.
    int step;
    std::vector<int> shown;
    std::vector<int> hidden;
    std::vector<int> disabled;
    int templateId;
    // Names in the tool's object list, compared in order and with nothing extra allowed. An empty
    // list means that the row does not check them, not that the tool must have none.
    std::vector<std::string> objects;
    // The running tool is of the command's class and has its presets.
    std::function<bool(CInteractionDlg&)> isTool;
    // Panel controls that take a tool control's text.
    std::vector<std::pair<int, int>> mirroredTexts;
    // Id of the panel's OK button that has to be disabled when the tool has just opened; 0 leaves
    // this unchecked.
    int disabledOk;
    // An object of a later stage that the command deletes (empty: none).
    std::string deleted;
};

// Class check for tools without presets worth testing. The cast goes through a pointer, so a wrong
// class gives false and a failed expectation instead of an exception.
template <typename T>
bool Is(CInteractionDlg& tool)
{
    return dynamic_cast<T*>(&tool) != nullptr;
}

// Matches a curve tool by its type and presets. Passing open as false does not demand a closed
// curve; it merely leaves m_bOpenAllowed unchecked.
std::function<bool(CInteractionDlg&)> CurveOfType(int type, bool open)
{
    // Captured by value, because the returned function is stored in the static table and runs long
    // after the arguments are gone.
    return [type, open](CInteractionDlg& tool) {
        auto* curve = dynamic_cast<CPreplineDlg*>(&tool);
        return curve && curve->m_nCurveType == type && curve->m_bFollowRotationCenter == 0 &&
               (!open || curve->m_bOpenAllowed == 1) && curve->parentTool != nullptr;
    };
}

// Matches the modelling tool by its start radius and the name of the object it works on. The name
// is kept as a bare pointer, so callers must pass something that outlives the table, such as a
// string literal.
std::function<bool(CInteractionDlg&)> Modelling(const char* name, float radius)
{
    // Exact comparison of floats works here because the radii used, 5 and 3, are stored without
    // rounding.
    return [name, radius](CInteractionDlg& tool) {
        auto* modelling = dynamic_cast<CORVAMeshModellingIIDlg*>(&tool);
        return modelling && modelling->m_fRadius == radius && modelling->m_pModelledObject &&
               modelling->m_pModelledObject->GetName() == name;
    };
}

// The expected outcome of the tool commands, one row per button. The rows are built at the first
// call and shared afterwards; the id lists above them name groups of controls that several rows
// have in common.
const std::vector<CommandRow>& CommandRows()
{
    const std::vector<int> blockOut = {1822, 1823, 1824, 1966};
    const std::vector<int> implantDelete = {1993, 1989, 1994};
    const std::vector<int> contour = {1817, 1818, 1819, 1825};
    const std::vector<int> attachment = {1828, 1841, 1829};
    const std::vector<int> attachmentDelete = {33722, 1880, 1939};
    const std::vector<int> modify = {1830, 1831, 1832, 1833, 1835, 1840};
    // Makes a matcher for one mode, since the same tool class serves both the wax geometry command
    // and the attachment command and the class alone would not tell them apart.
    const auto attachHandle = [](int mode) {
        return [mode](CInteractionDlg& t) {
            auto* tool = dynamic_cast<CKerbixAttachHandleDlg*>(&t);
            return tool && tool->GetMode() == mode;
        };
    };
    // clang-format off
    static const std::vector<CommandRow> rows = {
        // button, step, shown, hidden, disabled, template, objects, tool, mirrored texts, OK disabled, deleted
        {1820, 2, {1695, 1843, 1844}, {}, {1820}, 357, {},
         Is<CCastInsertionDirDlg>, {}, 0, "WaxModel"},
        {1822, 3, {1847, 1845, 1821, 1848}, implantDelete, blockOut, 357, {"MatModel", "WaxModel"},
         Is<CKerbixMeshSelectionDlg>, {}, 0, "WorkModel"},
        {1824, 3, {1849, 1850, 1851, 1852, 1853}, implantDelete, blockOut, 651, {"WaxModel"},
         attachHandle(CKerbixAttachHandleDlg::ModeWaxGeometry), {}, 1852, "WorkModel"},
        {1823, 3, {1854, 1859, 1862, 1863, 1866, 1867}, implantDelete, blockOut, 495, {},
         Modelling("WaxModel", 5.0f), {{1862, 1565}}, 0, "WorkModel"},
        {1966, 3, {1975, 1985, 1968, 1967, 1988, 1970, 1971, 1972, 1973, 1974, 1987}, implantDelete, blockOut, 357,
         {"MatModel"}, Is<CKerbixLocateImplantDlg>, {}, 1973, ""},
        {1817, 4, {1934, 1935, 1936}, {1938, 1937, 1940}, contour, 435, {"WorkModel"},
         CurveOfType(15, false), {}, 0, "InitialTray"},
        {1818, 4, {1934, 1935, 1936}, {1938, 1937, 1940}, contour, 435, {"WorkModel"},
         CurveOfType(16, false), {}, 0, "InitialTray"},
        {1826, 5, {1777, 1778, 1779, 1805, 1869, 1827}, {}, {1767, 1776, 1798, 1799, 1804, 1800, 1826}, 652, {},
         Is<CKerbixAlterBorderDlg>, {{1805, 1804}}, 1827, ""},
        {1828, 6, {1870, 1871, 1872, 1873, 1874}, attachmentDelete, attachment, 651, {"InitialTray"},
         attachHandle(CKerbixAttachHandleDlg::ModeAttachment), {}, 1873, "MergedTray"},
        {1841, 6, {1943, 1942}, attachmentDelete, attachment, 435, {"InitialTray"},
         CurveOfType(19, true), {}, 0, "MergedTray"},
        {1829, 6, {1875, 1876, 1877, 1878, 1879}, attachmentDelete, attachment, 495, {"WorkModel"},
         Is<CKerbixAddHoleDlg>, {{1878, 1565}}, 0, "MergedTray"},
        {1830, 7, {1883, 1886}, {}, modify, 495, {"MergedTray"},
         Is<CKerbixAddHoleDlg>, {{1884, 1565}, {1885, 1487}}, 0, ""},
        {1840, 7, {1883, 1884, 1885, 1886, 33723, 33724, 33725, 33726}, {}, modify, 495, {"MergedTray"},
         Is<CKerbixAddHoleDlg>, {{1884, 1565}, {1885, 1487}}, 0, ""},
        {1831, 7, {1881, 1882}, {}, modify, 435, {"MergedTray"},
         CurveOfType(18, false), {}, 0, ""},
        {1832, 7, {1881, 1882}, {}, modify, 435, {"MergedTray"},
         CurveOfType(17, false), {}, 0, ""},
        {1833, 7, {1904, 33733, 33734, 1905, 1906, 1907, 1908}, {}, modify, 654, {},
         Is<CKerbixEngraveDlg>, {{1905, 1827}}, 1907, ""},
        {1837, 8, {1921, 1925, 1926, 1927, 1928, 1929, 1930, 1920, 1665, 1838, 1839}, {}, {1836, 1837}, 495, {},
         Modelling("MergedTray", 3.0f), {{1929, 1565}}, 0, ""},
    };
    // clang-format on
    return rows;
}

TEST_F(KerbixCommandsTest, EachCommandOpensItsToolWithItsPanel)
{
    for (const CommandRow& row : CommandRows()) {
        SCOPED_TRACE("button " + std::to_string(row.button));
        // One step further than the command's own, so the later result it should delete is really
        // there: for button 1822 at step 3 this includes WorkModel.
        AddResultsBefore(row.step + 1);
        // AddResultsBefore does not supply the merged tray, so it is added by hand. Commands of
        // step 6 must delete it, and those of steps 7 and 8 work on it.
        if (row.step >= 5)
            AddMesh("MergedTray");
        Open(row.step);
        // Fatal, because on another step the remaining checks of the row would look at the wrong
        // panel.
        ASSERT_EQ(wizard->m_nStep, row.step);
        if (row.button == 1966) {
            // Shown before: the delete group that the command hides.
            wizard->Controls().Show(1993, true);
            wizard->Controls().Show(1989, true);
        }
        // "Invert Selection" starts unchecked.
        Window().SetCheck(1845, 1);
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
            EXPECT_EQ(names, row.objects);
        }
        for (const int id : row.shown)
            EXPECT_TRUE(Shown(id)) << id;
        for (const int id : row.hidden)
            EXPECT_FALSE(Shown(id)) << id;
        for (const int id : row.disabled)
            EXPECT_FALSE(Enabled(id)) << id;
        // While a tool runs the user must not leave the step, so both navigation buttons are
        // locked for all rows.
        EXPECT_FALSE(Enabled(W::IdBack));
        EXPECT_FALSE(Enabled(W::IdNext));
        // Compared with the tool's live text instead of a fixed string, so a changed preset in the
        // tool does not break the row.
        for (const auto& [panel, source] : row.mirroredTexts)
            EXPECT_EQ(wizard->GetControlText(panel), tool->GetWindow()->GetItemText(source)) << panel;
        if (row.disabledOk != 0) {
            EXPECT_FALSE(Enabled(row.disabledOk));
        }
        if (!row.deleted.empty()) {
            EXPECT_FALSE(Has(row.deleted)) << row.deleted;
        }
        EXPECT_EQ(wizard->Controls().GetFocus(), 0);
        if (row.button == 1822) {
            EXPECT_EQ(Window().GetCheck(1845), 0);
        }

        // The order matters for the next row: first the tool ends and hands back to the wizard,
        // then the wizard closes, and last the document is emptied so that the next results do not
        // pile up on these.
        tool->OnCancel();
        EXPECT_EQ(RunningTool(), nullptr);
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

// ---- step 4 -------------------------------------------------------------------------------------

TEST_F(KerbixCommandsTest, IgnoreColorMarkingIsOfferedOnlyForAColouredModelWithColoursShown)
{
    struct Case {
        bool colours;
        bool ignoreColors;
        int button;
        int checked;
        bool enabled;
    };
    // The box can be changed only when the model has colours and the application shows them. Then
    // it starts unchecked for 1817 and checked for 1818. In the other four cases it is checked and
    // disabled, as there is no marking to follow.
    const Case cases[] = {
        {true, false, 1817, 0, true},   {true, false, 1818, 1, true}, {false, false, 1817, 1, false},
        {false, false, 1818, 1, false}, {true, true, 1817, 1, false}, {true, true, 1818, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + (c.colours ? " coloured" : "") + (c.ignoreColors ? " ignored" : ""));
        AddResultsBefore(5);
        Add(Curve(3), "OccPlaneDir");
        AddMesh("OccPlane");
        Add(Curve(1), "FoldPoint");
        dynamic_cast<CObjTriMesh*>(Find("WorkModel"))->m_bVertexColors = c.colours ? 1 : 0;
        td.app.m_bIgnoreColors = c.ignoreColors;
        Open(4);
        wizard->OnCommand(c.button, NotifyClicked);
        EXPECT_EQ(Window().GetCheck(1936), c.checked);
        EXPECT_EQ(Enabled(1936), c.enabled);
        // What the curve tool reads at its first click, and its disabling.
        EXPECT_EQ(wizard->GetIgnoreColorMarking(), c.checked);
        wizard->DisableIgnoreColorMarking();
        EXPECT_FALSE(Enabled(1936));
        for (const char* name : {"OccPlane", "OccPlaneDir", "FoldPoint"})
            EXPECT_EQ(Find(name)->GetVisible(), 0) << name;
        // The panel's title takes the text of the button that was pressed, so one group serves
        // both contour commands.
        EXPECT_EQ(wizard->GetControlText(1934), Window().GetItemText(c.button));
        ASSERT_NE(RunningTool(), nullptr);
        RunningTool()->OnCancel();
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
    // The last case leaves the application's flag set, so it is put back.
    td.app.m_bIgnoreColors = false;
}

TEST_F(KerbixCommandsTest, DefineContourReplacesTheContourAndDefineLocalAreaKeepsTheLocalCurves)
{
    AddResultsBefore(5);
    // Two curves with the same name, so that a command which removes just the first match would be
    // noticed as well.
    Add(Curve(6), "TrayLocBoundaryCurve");
    Add(Curve(6), "TrayLocBoundaryCurve");
    Open(4);
    // Taken after opening, as the reference for the rest of the test: unchanged by the local area,
    // one less while the contour is redrawn, and back again after Cancel or a new contour.
    const int curves = wizard->m_nCurveCount;
    ASSERT_GE(curves, 1);
    wizard->OnDefineLocalArea();
    std::vector<CORVAObject*> local;
    td.doc.GetObjects().CollectByName("TrayLocBoundaryCurve", local);
    EXPECT_EQ(local.size(), 2u);
    EXPECT_TRUE(Has("TrayBoundaryCurve"));
    EXPECT_EQ(wizard->m_nCurveCount, curves);
    RunningTool()->OnCancel();

    // The finished contour leaves the document while the tool draws; Cancel
    // brings it back as it was, with its editor and Next.
    CORVAObject* finished = Find("TrayBoundaryCurve");
    ASSERT_NE(finished, nullptr);
    // A mark that a freshly made curve would not carry. With the id and the pointer it proves that
    // Cancel returns the very same object and not a copy.
    finished->SetObjectTag(W::EdgeThicknessWritten);
    const int finishedId = finished->GetId();
    wizard->OnDefineContour();
    EXPECT_FALSE(Has("TrayBoundaryCurve"));
    EXPECT_EQ(wizard->m_nCurveCount, curves - 1);
    // The editor must let go of the curve as soon as it leaves the document, or it would go on
    // editing an object that is not there.
    EXPECT_EQ(wizard->m_ContourEditor.m_pCurve, nullptr);
    EXPECT_FALSE(Enabled(W::IdNext));
    local.clear();
    td.doc.GetObjects().CollectByName("TrayLocBoundaryCurve", local);
    EXPECT_EQ(local.size(), 2u);
    RunningTool()->OnCancel();
    ASSERT_EQ(Find("TrayBoundaryCurve"), finished);
    EXPECT_EQ(finished->GetId(), finishedId);
    EXPECT_EQ(finished->GetObjectTag(), W::EdgeThicknessWritten);
    EXPECT_EQ(wizard->m_nCurveCount, curves);
    EXPECT_EQ(wizard->m_ContourEditor.m_pCurve, finished);
    EXPECT_TRUE(Enabled(W::IdNext));

    // A new contour from the tool replaces it for good.
    wizard->OnDefineContour();
    auto* curveTool = RunningTool();
    ASSERT_NE(curveTool, nullptr);
    // From here the test plays the tool's part: it puts a curve into the document, names it and
    // reports the end. The release gives up the smart pointer's ownership, since the object now
    // belongs with the document.
    CObjPtCloud* drawn = Curve(8).release();
    td.doc.AddObject(nullptr, drawn, 1);
    drawn->SetName("TrayBoundaryCurve");
    // 15 is the curve type that the table expects for button 1817.
    wizard->OnChildToolEnded(15, 1);
    std::vector<CORVAObject*> contours;
    td.doc.GetObjects().CollectByName("TrayBoundaryCurve", contours);
    // A list with just the new curve shows both that the old contour is gone and that no second
    // one has slipped in.
    EXPECT_EQ(contours, std::vector<CORVAObject*>{drawn});
    // The old contour was tagged as written. The new one must not inherit that, because its edge
    // thickness is still to be done.
    EXPECT_EQ(drawn->GetObjectTag(), W::EdgeThicknessPending);
    EXPECT_EQ(wizard->m_nCurveCount, curves);
    EXPECT_EQ(wizard->m_ContourEditor.m_pCurve, drawn);
    // The tool's own end after that brings nothing back.
    curveTool->OnCancel();
    contours.clear();
    td.doc.GetObjects().CollectByName("TrayBoundaryCurve", contours);
    EXPECT_EQ(contours, std::vector<CORVAObject*>{drawn});
}

// Picking the fold or the occlusal plane replaces earlier picks of the same kind, but unlike the
// contour commands it leaves the trays of later stages in place.
TEST_F(KerbixCommandsTest, PickingCommandsDeleteTheirOldPicksButClearNoStage)
{
    struct Case {
        int button;
        int mode;
        std::vector<const char*> deleted;
        const char* status;
    };
    const Case cases[] = {
        {1819, 1, {"FoldPoint"}, "LMB to pick vestibular fold, ESC to abort"},
        {1825, 2, {"OccPlane", "OccPlaneDir"}, "LMB to pick 3 points of occlusal plane, ESC to abort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AddResultsBefore(6);
        AddMesh("MergedTray");
        Add(Curve(1), "FoldPoint");
        AddMesh("OccPlane");
        Add(Curve(2), "OccPlaneDir");
        Open(4);
        // Two points left over from an unfinished picking. The plane needs three picks, so
        // starting with these would complete it too early.
        wizard->m_PickedPoints.m_vPoints.resize(2);
        wizard->m_bModified = false;
        wizard->OnCommand(c.button, NotifyClicked);
        for (const char* name : c.deleted)
            EXPECT_FALSE(Has(name)) << name;
        EXPECT_TRUE(Has("MergedTray"));
        EXPECT_TRUE(Has("InitialTray"));
        if (c.mode == 2) {
            EXPECT_TRUE(wizard->m_PickedPoints.m_vPoints.empty());
            EXPECT_TRUE(Has("FoldPoint"));
        }
        EXPECT_EQ(wizard->m_nContourPickMode, c.mode);
        EXPECT_EQ(wizard->pickMode, PickModeObjects);
        // Fatal, as the next line reads the first element. The working model is the sole object
        // that can be picked.
        ASSERT_EQ(wizard->GetObjectList().size(), 1u);
        EXPECT_EQ(wizard->GetObjectList()[0], Find("WorkModel"));
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
        EXPECT_TRUE(wizard->m_bModified);
        EXPECT_TRUE(Shown(1868));
        EXPECT_TRUE(Shown(1834));
        EXPECT_EQ(wizard->GetControlText(1868), Window().GetItemText(c.button));
        for (const int id : {1817, 1818, 1819, 1825, W::IdBack, W::IdNext})
            EXPECT_FALSE(Enabled(id)) << id;
        // No tool window opens for these commands; the wizard takes the picks itself.
        EXPECT_EQ(RunningTool(), nullptr);
        // The group's Cancel ends the mode without a result.
        wizard->OnCommand(1834, NotifyClicked);
        EXPECT_EQ(wizard->m_nContourPickMode, 0);
        EXPECT_TRUE(Enabled(1817));
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

// ---- what commands leave alone ----------------------------------------------------------------------

TEST_F(KerbixCommandsTest, CommandsWhoseObjectsAreMissingAndAddBeadingChangeNothing)
{
    struct Case {
        int step;
        int button;
        const char* removed;
    };
    // In the first eight rows the named object is taken away before the command. The last row, add
    // beading, removes nothing: that command changes nothing even with a full document.
    const Case cases[] = {
        {3, 1822, "WaxModel"},   {3, 1823, "WaxModel"},   {3, 1966, "MatModel"},
        {4, 1817, "WorkModel"},  {4, 1819, "WorkModel"},  {6, 1828, "InitialTray"},
        {7, 1830, "MergedTray"}, {8, 1837, "MergedTray"}, {7, 1835, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AddResultsBefore(c.step + 1);
        AddMesh("MergedTray");
        // Looks at the first character, so the empty string skips the deletion.
        if (*c.removed)
            td.doc.GetObjects().DeleteById(Find(c.removed)->GetId());
        Open(c.step);
        // Read after opening, so that the comparison covers the command alone.
        const std::set<std::string> names = Names();
        const bool next = Enabled(W::IdNext);
        wizard->OnCommand(c.button, NotifyClicked);
        EXPECT_EQ(RunningTool(), nullptr);
        EXPECT_EQ(Names(), names);
        // A command that starts a tool disables its own button; one that finds nothing to work on
        // must leave it usable.
        EXPECT_TRUE(Enabled(c.button));
        EXPECT_TRUE(Enabled(W::IdBack));
        EXPECT_EQ(Enabled(W::IdNext), next);
        EXPECT_EQ(wizard->m_nContourPickMode, 0);
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

// ---- layouts of steps 3 and 7 -----------------------------------------------------------------------

TEST_F(KerbixCommandsTest, HolesGroupFollowsTheMaterialAndTheImplantHoleAlwaysShowsItsDiameters)
{
    struct Case {
        bool userDefined;
        int button;
        bool diameters;
    };
    // Button 1830 shows the diameters for a user-defined material only, button 1840 for either
    // kind.
    const Case cases[] = {{false, 1830, false}, {true, 1830, true}, {false, 1840, true}, {true, 1840, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + (c.userDefined ? " user-defined" : " catalogue"));
        AddResultsBefore(7);
        AddMesh("MergedTray");
        Open(7);
        // The indication list decides the user-defined code; any other is a catalogue material.
        const int userCode = td.app.m_nUserDefinedMaterialCode;
        td.doc.m_Order.m_strMaterialCode = std::to_string(c.userDefined ? userCode : userCode + 1);
        wizard->OnCommand(c.button, NotifyClicked);
        const CKerbixWizardControls& controls = wizard->Controls();
        EXPECT_TRUE(Shown(1883));
        EXPECT_TRUE(Shown(1886));
        for (const int id : {1884, 1885, 33723, 33724, 33725, 33726})
            EXPECT_EQ(Shown(id), c.diameters) << id;
        const KerbixRect group = controls.GetRect(1883);
        // Without the diameters the smaller group moves to where group 1881 sits; with them it
        // returns to its saved place. Running the cases in turn also shows that an earlier move
        // does not stick.
        const KerbixRect expected = c.diameters ? wizard->SavedRect(1883) : controls.GetRect(1881);
        EXPECT_EQ(group.top, expected.top);
        EXPECT_EQ(group.left, expected.left);
        const KerbixRect ok = controls.GetRect(1886);
        EXPECT_EQ(ok.top, (c.diameters ? wizard->SavedRect(1886) : controls.GetRect(1882)).top);
        ASSERT_NE(RunningTool(), nullptr);
        RunningTool()->OnCancel();
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

TEST_F(KerbixCommandsTest, LocateImplantLengthRule)
{
    struct Case {
        bool userDefinedIndication;
        bool userDefinedSystem;
        bool lengthRow;
    };
    // The length row is hidden in one combination out of four: a catalogue indication with a
    // user-defined implant system. Controls 1991, 1992 and 1990 then take its place.
    const Case cases[] = {{true, false, true}, {true, true, true}, {false, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.userDefinedIndication) + std::to_string(c.userDefinedSystem));
        AddResultsBefore(4);
        Open(3);
        td.app.m_nUserDefinedMaterialCode = 300;
        // 300 equals the application's user-defined code set above, 101 does not. The system works
        // the same way, with 2 as the user-defined one and 0 as another.
        wizard->m_nPanelMaterialCode = c.userDefinedIndication ? 300 : 101;
        wizard->m_nUserDefinedSystem = 2;
        wizard->m_nImplantSystem = c.userDefinedSystem ? 2 : 0;
        wizard->OnLocateImplant();
        EXPECT_TRUE(wizard->m_bImplantPlacement);
        for (const int id : {W::IdImplantLength, 1985})
            EXPECT_EQ(Shown(id), c.lengthRow) << id;
        for (const int id : {1991, 1992, 1990})
            EXPECT_EQ(Shown(id), !c.lengthRow) << id;
        EXPECT_FALSE(Enabled(1973));
        EXPECT_FALSE(Enabled(1987));
        ASSERT_NE(RunningTool(), nullptr);
        wizard->OnCommand(1974, NotifyClicked);
        EXPECT_EQ(RunningTool(), nullptr);
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

TEST_F(KerbixCommandsTest, ManualAxisStoresTheViewpointAndTurnsTheAxisCrossOff)
{
    AddResultsBefore(3);
    Open(2);
    td.views.Main().LookDownZ(1.0f, 2.0f, 20.0f, 400, 400);
    // Read before the command runs, as the view the wizard has to remember. The comparison below
    // is exact because the values are stored, not recomputed.
    CStorableVP expected;
    td.views.Main().GetOpenGL().GetViewpoint(expected);
    // Switched on first, so that both the switching off and the later return to 1 can be seen.
    td.app.m_bAxesTriad = 1;
    wizard->OnManualAxis();
    EXPECT_EQ(td.app.m_bAxesTriad, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(wizard->m_StoredViewpoint.m_fRight[k], expected.m_fRight[k]);
        EXPECT_EQ(wizard->m_StoredViewpoint.m_fTowardEye[k], expected.m_fTowardEye[k]);
    }
    EXPECT_FALSE(Has("WaxModel"));
    EXPECT_TRUE(Has("OptDir"));
    ASSERT_NE(RunningTool(), nullptr);
    // The hand-back turns the cross on again.
    wizard->OnCommand(1844, NotifyClicked);
    EXPECT_EQ(RunningTool(), nullptr);
    EXPECT_EQ(td.app.m_bAxesTriad, 1);
}

// This way in skips the wizard's panel: the tool shows its own window and the wizard's is hidden.
// The later MergedTray is deleted just as with the button.
TEST_F(KerbixCommandsTest, AttachElementsWithoutPanelHidesTheWizardAndShowsTheTool)
{
    AddResultsBefore(7);
    AddMesh("MergedTray");
    Open(6);
    wizard->AttachElementsWithoutPanel();
    EXPECT_FALSE(Has("MergedTray"));
    EXPECT_FALSE(Window().IsVisible());
    auto* tool = dynamic_cast<CKerbixAttachHandleDlg*>(RunningTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetMode(), CKerbixAttachHandleDlg::ModeAttachment);
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    // With the panel the command disables this button. Here it stays enabled, so nothing has to be
    // restored when the wizard's window returns.
    EXPECT_TRUE(Enabled(1828));
    // The tool's end brings the wizard back.
    tool->OnCancel();
    EXPECT_EQ(RunningTool(), nullptr);
    EXPECT_TRUE(Window().IsVisible());
}

}   // namespace
}   // namespace orvena::test

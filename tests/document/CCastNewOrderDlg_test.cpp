// The Create Order tool's logic: the fields it opens with, the three scan
// imports, OK and Cancel; and the scan choice and import it relies on.

#include <gtest/gtest.h>

#include "OrderTestSupport.h"
#include "document/CCastNewOrderDlg.h"
#include "document/CORVAExportData.h"
#include "document/FileHost.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

// The tool with its scan dialog and import answered by the test: each import
// takes the next scripted mesh (null: the import fails).
class ScriptedNewOrder : public CCastNewOrderDlg {
public:
    // The dialog titles in the order they were asked for. Their number also makes each path
    // distinct: the first is "/scans/1.stl".
    std::vector<std::string> titles;
    // A queue that owns its meshes. A test has to push one entry, null or not, for each import
    // that gets past the file choice, because ImportScan takes the front without checking for an
    // empty queue.
    std::vector<std::unique_ptr<CObjTriMesh>> scans;
    // The fill flag of each import, recorded before the outcome is known, so failing imports are
    // listed too.
    std::vector<bool> fillHoles;
    // While set, the file choice reports a cancel.
    bool cancelChoice = false;

protected:
    bool SelectScanFile(const std::string& title, std::string& path) override
    {
        // Title and path are filled in even for a cancel, so the tool has to go by the return
        // value and not by the path.
        titles.push_back(title);
        path = "/scans/" + std::to_string(titles.size()) + ".stl";
        return !cancelChoice;
    }
    int ImportScan(const std::string&, CObjTriMesh& mesh, bool fill) override
    {
        fillHoles.push_back(fill);
        // The entry is moved out and erased at once, so a null entry is used up as well and the
        // next import gets the next one.
        std::unique_ptr<CObjTriMesh> next = std::move(scans.front());
        scans.erase(scans.begin());
        if (!next)
            return CCastIO::Failed;
        // Only points and triangles are passed on. The name given to the scripted mesh stays
        // behind, so the names found in the document must come from the tool.
        mesh.m_vPoints = next->m_vPoints;
        mesh.m_vTriangles = next->m_vTriangles;
        return CCastIO::Ok;
    }
};

class CCastNewOrder : public OrderFixture {
protected:
    // Built after the OrderFixture base, so the fixture's document and application exist before
    // the tool does.
    ScriptedNewOrder dlg;
};

TEST_F(CCastNewOrder, OpensWithTheJobCounterTheUserAndToday)
{
    app.m_Settings.m_nJobCounter = 42;
    app.m_strUserName = "tester";
    dlg.OnInitDialog();
    // The counter is padded with zeros to five digits: 42 becomes "00042".
    EXPECT_EQ(dlg.m_strJobId, "00042");
    EXPECT_FALSE(dlg.m_bJobIdEnabled);
    EXPECT_EQ(dlg.m_strTechnician, "tester");
    // The fake clock stands at 1700000000 s: 14 or 15 November 2023, by time zone.
    EXPECT_TRUE(dlg.m_strDate == "14.11.2023" || dlg.m_strDate == "15.11.2023") << dlg.m_strDate;
    EXPECT_FALSE(dlg.m_bDateEnabled);
    // OK stays disabled until there is a working model.
    EXPECT_FALSE(dlg.m_bOkEnabled);
}

TEST_F(CCastNewOrder, EachButtonImportsItsScanUnderItsName)
{
    dlg.OnInitDialog();
    // Queued in the order in which the buttons are pressed below.
    dlg.scans.push_back(MakeOrderMesh("a", false));
    dlg.scans.push_back(MakeOrderMesh("b", false));
    dlg.scans.push_back(MakeOrderMesh("c", false));
    dlg.OnImportWorkingModel();
    dlg.OnImportAntagonist();
    dlg.OnImportWaxUp();
    EXPECT_EQ(dlg.titles, (std::vector<std::string>{"Import Working Model", "Import Antagonist", "Import Wax-Up"}));
    // Only the antagonist is imported with its holes filled.
    EXPECT_EQ(dlg.fillHoles, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    // Each object carries the name of its button's scan and not "a", "b" or "c".
    for (const char* name : {"WorkModel", "Antagonist", "Wax-Up"}) {
        CORVAObject* o = doc.GetObjects().FindByName(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->GetStatus(), "Imported");
    }
    EXPECT_EQ(doc.GetObjects().FindByName("Wax-Up")->GetColor(), 0x81EBF0u);
    EXPECT_TRUE(dlg.m_bOkEnabled);

    // A second working model replaces the first.
    dlg.scans.push_back(MakeOrderMesh("d", false));
    dlg.OnImportWorkingModel();
    std::vector<CORVAObject*> models;
    // Collecting every object of the name would reveal an old model left beside the new one, which
    // FindByName could not show.
    doc.GetObjects().CollectByName("WorkModel", models);
    EXPECT_EQ(models.size(), 1u);
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
}

TEST_F(CCastNewOrder, AFailedImportKeepsWhatWasThereAndOkFollowsTheWorkingModel)
{
    dlg.OnInitDialog();
    // A null entry makes the next import fail.
    dlg.scans.push_back(nullptr);
    dlg.OnImportWorkingModel();
    EXPECT_FALSE(dlg.m_bOkEnabled);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);

    dlg.scans.push_back(MakeOrderMesh("a", false));
    dlg.OnImportWorkingModel();
    EXPECT_TRUE(dlg.m_bOkEnabled);
    // A failing replacement leaves the imported model in place.
    dlg.scans.push_back(nullptr);
    dlg.OnImportWorkingModel();
    EXPECT_TRUE(dlg.m_bOkEnabled);
    EXPECT_NE(doc.GetObjects().FindByName("WorkModel"), nullptr);
    // A cancelled file choice changes nothing.
    dlg.cancelChoice = true;
    // No scan is queued at this point, so the tool must stop at the cancelled choice and not go on
    // to the import.
    dlg.OnImportAntagonist();
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST_F(CCastNewOrder, OkFillsTheOrderRecordAndHidesTheCompanions)
{
    // The job id shown uses the counter as it stands, 7, and OK then moves it on to 8 for the next
    // order.
    app.m_Settings.m_nJobCounter = 7;
    dlg.OnInitDialog();
    dlg.scans.push_back(MakeOrderMesh("a", false));
    dlg.scans.push_back(MakeOrderMesh("b", false));
    dlg.OnImportWorkingModel();
    dlg.OnImportAntagonist();
    // The three fields have blanks in front, behind or on both sides, so trimming is checked at
    // either end. The blank inside "Dr. Zorn" must survive.
    dlg.m_strPatient = "  Abel ";
    dlg.m_strDentist = " Dr. Zorn";
    dlg.m_strComment = "upper  ";
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nEndResult, CCastNewOrderDlg::IDOK);
    EXPECT_EQ(doc.m_Order.m_strJobId, "00007");
    EXPECT_EQ(doc.m_Order.m_strPatient, "Abel");
    EXPECT_EQ(doc.m_Order.m_strDentist, "Dr. Zorn");
    EXPECT_EQ(doc.m_Order.m_strComment, "upper");
    EXPECT_EQ(doc.m_Order.m_nState, 1);
    EXPECT_EQ(app.m_Settings.m_nJobCounter, 8);
    EXPECT_EQ(doc.GetObjects().FindByName("Antagonist")->GetVisible(), 0);
    EXPECT_EQ(doc.GetObjects().FindByName("WorkModel")->GetVisible(), 1);
    EXPECT_EQ(doc.m_bChanged, 1);
}

TEST_F(CCastNewOrder, CancelEmptiesTheWholeDocument)
{
    // Object, patient and changed flag exist before the tool opens, which shows that Cancel
    // discards the whole document and not just the tool's own imports.
    doc.AddObject(nullptr, MakeOrderMesh("from before", false).release(), 0);
    doc.m_Order.m_strPatient = "before";
    doc.m_bChanged = 1;
    dlg.OnInitDialog();
    dlg.scans.push_back(MakeOrderMesh("a", false));
    dlg.OnImportWorkingModel();
    dlg.OnCancel();
    EXPECT_EQ(dlg.m_nEndResult, CCastNewOrderDlg::IDCANCEL);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(doc.m_Order.m_strPatient.empty());
    EXPECT_EQ(doc.m_bChanged, 0);
}

TEST_F(CCastNewOrder, TheButtonsImportRealScanFiles)
{
    CObjTriMesh jaw = MakeSyntheticJaw(8000);
    // Two holes besides the open base; the loop counts further down depend on this number.
    AddScanDefects(jaw, 2);
    const std::filesystem::path file = Folder() / "Jaw.STL";
    ASSERT_EQ(CORVAExportData().WriteBinarySTL(file.string(), jaw), 0);
    // The tool itself, without the scripted overrides, so file choice and import run for real and
    // only the system dialog is answered by the test.
    CCastNewOrderDlg real;
    real.OnInitDialog();

    // The working model keeps its holes; the antagonist gets them filled.
    ui.ExpectOpenFiles({file});
    real.OnImportWorkingModel();
    ui.ExpectOpenFiles({file});
    real.OnImportAntagonist();
    // Every prepared answer was used, so each button really opened a dialog.
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_TRUE(real.m_bOkEnabled);
    // The cast gives null both for a missing object and for one that is not a triangle mesh; the
    // asserts stop the test before either is dereferenced.
    auto* model = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    auto* antagonist = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("Antagonist"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(antagonist, nullptr);
    EXPECT_EQ(model->GetStatus(), "Imported");
    std::vector<CObjPtCloud*> loops;
    // The model has three loops, its base and two holes; the antagonist has only the base left.
    for (auto [mesh, expected] : {std::pair{model, 3u}, std::pair{antagonist, 1u}}) {
        CORVAMeshFunc().GetMeshBoundaries(*mesh, loops, 0);
        EXPECT_EQ(loops.size(), expected);
        for (CObjPtCloud* loop : loops)
            delete loop;
        // The deleted clouds are dropped from the list before it is used again for the second
        // mesh.
        loops.clear();
    }

    // A file that is gone: no wax-up, nothing else changes.
    ui.ExpectOpenFiles({Folder() / "gone.stl"});
    real.OnImportWaxUp();
    EXPECT_EQ(doc.GetObjects().FindByName("Wax-Up"), nullptr);
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// A file host kept in memory, so the test can set the folders and see where the data path is
// moved.
struct Host final : orvena::document::FileHost {
    std::string data = "/data", job;
    std::string GetDataPath() const override { return data; }
    void SetDataPath(const std::string& folder) override { data = folder; }
    std::string GetJobFolder() const override { return job; }
};

TEST_F(CCastNewOrder, TheScanDialogStartsInTheJobImportOrDataFolder)
{
    Host host;
    // The host is a local object, so the previous one is remembered and put back at the end;
    // otherwise the installed pointer would outlive it.
    auto* previous = orvena::document::InstallFileHost(&host);
    struct Case {
        const char* job;
        const char* import;
        bool prefer;
        const char* folder;
    };
    // The job folder wins only when it is preferred and not empty, then comes the import folder,
    // and the data folder is used when both are empty.
    for (const Case& c : {Case{"/job", "/import", true, "/job"}, Case{"/job", "/import", false, "/import"},
                          Case{"", "/import", true, "/import"}, Case{"", "", true, "/data"}}) {
        host.job = c.job;
        app.m_Settings.m_strImportPath = c.import;
        ui.ExpectOpenFiles({std::filesystem::path("/scans/a.stl")});
        std::string path, title;
        EXPECT_TRUE(CCastIO().SelectScanFile("Import Working Model", path, title, c.prefer));
        EXPECT_EQ(ui.FileDialogs().back().folder, std::filesystem::path(c.folder));
        EXPECT_EQ(ui.FileDialogs().back().title, "Import Working Model");
        EXPECT_EQ(ui.FileDialogs().back().filters.at(0).second, "*.stl;*.ply;*.obj");
        EXPECT_EQ(path, "/scans/a.stl");
        EXPECT_EQ(title, "a.stl");
        // Choosing a file makes its folder the new data path. The line after next sets it back,
        // because the last case expects the dialog to start in "/data".
        EXPECT_EQ(host.data, "/scans");
        host.data = "/data";
    }
    // An empty answer stands for a cancelled dialog: the choice reports false and the data path
    // stays where it was.
    ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    std::string path, title;
    EXPECT_FALSE(CCastIO().SelectScanFile("t", path, title, false));
    EXPECT_EQ(host.data, "/data");
    orvena::document::InstallFileHost(previous);
}

}   // namespace

// The object and display commands, one row per command id: what each case
// calls on the primary selection, and that it ends with the one view update.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/FileHost.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAPixelSizeDlg.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using orvena::document::CaseNeeds;
using orvena::document::CasePattern;

class RecordingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class ScratchHost : public orvena::document::FileHost {
public:
    std::string GetDataPath() const override { return dataPath; }
    void SetDataPath(const std::string& folder) override { dataPath = folder; }
    std::string GetExportPath() const override { return {}; }
    std::string GetJobFolder() const override { return {}; }
    std::string GetLastExportPath() const override { return {}; }
    void SetLastExportPath(const std::string&) override {}
    std::string dataPath;
};

// A document with a point cloud with normals and a cube, both shown in mode 0.
class DisplayRows : public ::testing::Test {
protected:
    DisplayRows()
    {
        doc.SetViewSet(&views);
        cloud = new CObjPtCloud();
        for (int i = 0; i < 20; ++i) {
            CORVAPt p{};
            p.x = static_cast<float>(i % 5);
            p.y = static_cast<float>(i / 5);
            p.nz = 1.0f;
            cloud->m_vPoints.push_back(p);
        }
        cloud->m_bHasNormals = 1;
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName("Cloud");
        mesh = new CObjTriMesh(orvena::test::MakeCube());
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Cube");
        for (CORVAObject* o : {static_cast<CORVAObject*>(cloud), static_cast<CORVAObject*>(mesh)}) {
            o->SetDisplayMode(0);
            o->SetStatus("Scanned");
        }
        doc.m_Undo.Clear();
    }

    void Dispatch(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        views.hints.clear();
        DispatchCommand(&doc);
    }

    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> statuses;
        for (const CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            statuses.push_back(o->GetName() + " (" + o->GetStatus() + ")");
        return statuses;
    }

    bool NoUndoStep() const
    {
        std::string label;
        return doc.m_Undo.GetLabel(label) == -1;
    }

    orvena::platform::testing::TestServices services;
    RecordingViews views;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CObjPtCloud* cloud = nullptr;
    CObjTriMesh* mesh = nullptr;
};

const std::vector<std::string> kUntouched = {"Cloud (Scanned)", "Cube (Scanned)"};

TEST(DisplayCaseRecords, EachIdIsBoundOnceWithWhatItCalls)
{
    struct Row {
        int id;
        const char* call;
    };
    const Row rows[] = {
        {32876, "CORVAExportData::ExportObjectsCommand"},
        {33042, "CORVAObject::SetVisible 1"},
        {33043, "CORVAObject::SetVisible 0"},
        {33047, "CORVAObject::SetDisplayMode 3"},
        {33048, "CORVAObject::SetDisplayMode 5"},
        {33050, "CORVAObject::SetDisplayMode 3"},
        {33051, "CORVAObject::SetDisplayMode 4"},
        {33054, "CORVAObject::SetDisplayMode 6"},
        {33055, "CORVAObject::SetDisplayMode 12"},
        {33056, "CORVAObject::SetDisplayMode 11"},
        {33063, "CORVAObject::SetDisplayMode 13"},
        {33064, "CORVAObject::SetDisplayMode 6"},
        {33067, "CORVADoc::ChooseObjectsColor"},
        {33068, "CORVADoc::ChooseObjectsPixelSize"},
        {33215, "CORVAObject::SetDisplayMode 14"},
        {33518, "CORVAObject::SetDisplayMode 15"},
        {33546, "CORVAObject::SetDisplayMode 6"},
        {33554, "CORVAObject::SetDisplayMode 11"},
    };
    std::vector<int> ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ids.push_back(row.id);
        const orvena::document::CommandCase* record = CORVADispatcher::Record(row.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->table, "display");
        EXPECT_EQ(record->pattern, CasePattern::Call);
        EXPECT_EQ(record->call, row.call);
        EXPECT_EQ(record->ending, "leaves");
        EXPECT_TRUE(record->requests.empty());
        EXPECT_EQ(record->toolTemplate, 0);
        EXPECT_EQ(record->needs, CaseNeeds::Selections);
    }
    const orvena::document::cases::CaseTable* table = orvena::document::cases::FindCaseTable("display");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ids, ids);
    EXPECT_TRUE(CORVADispatcher::CheckBindings(ids).empty());
}

// Meshes and clouds alike get the number, an object already in the mode
// gets it again; nothing is added, no undo step, one update with hint 1.
TEST_F(DisplayRows, ModeCommandsSetTheirNumberOnEveryObjectWhateverItsKind)
{
    const std::pair<int, int> rows[] = {{33047, 3},  {33048, 5},  {33050, 3},  {33051, 4}, {33054, 6},
                                        {33055, 12}, {33056, 11}, {33063, 13}, {33064, 6}, {33215, 14},
                                        {33518, 15}, {33546, 6},  {33554, 11}};
    for (const auto& [id, mode] : rows) {
        SCOPED_TRACE(id);
        cloud->SetDisplayMode(0);
        mesh->SetDisplayMode(mode);
        Dispatch(id, {cloud, mesh});
        EXPECT_EQ(cloud->GetDisplayMode(), mode);
        EXPECT_EQ(mesh->GetDisplayMode(), mode);
        EXPECT_EQ(views.hints, std::vector<int>{1});
        EXPECT_EQ(Statuses(), kUntouched);
        EXPECT_TRUE(NoUndoStep());
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(DisplayRows, ModeCommandsLeaveObjectsOutsideTheSelectionAlone)
{
    Dispatch(33054, {mesh});
    EXPECT_EQ(mesh->GetDisplayMode(), 6);
    EXPECT_EQ(cloud->GetDisplayMode(), 0);
    EXPECT_EQ(views.hints, std::vector<int>{1});
}

TEST_F(DisplayRows, ShowAndHideTouchOnlyTheSelectedObjects)
{
    cloud->SetVisible(0);
    mesh->SetVisible(0);
    Dispatch(33042, {mesh});
    EXPECT_EQ(mesh->GetVisible(), 1);
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_EQ(views.hints, std::vector<int>{1});

    Dispatch(33042, {cloud, mesh});
    EXPECT_EQ(cloud->GetVisible(), 1);
    EXPECT_EQ(mesh->GetVisible(), 1);

    Dispatch(33043, {cloud});
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_EQ(mesh->GetVisible(), 1);
    EXPECT_EQ(views.hints, std::vector<int>{1});
    EXPECT_EQ(Statuses(), kUntouched);
    EXPECT_TRUE(NoUndoStep());
}

TEST_F(DisplayRows, ObjectColorStartsAtTheCommonColourOrWhite)
{
    struct Row {
        uint32_t cloudColor, meshColor, offered;
        bool ok;
        uint32_t cloudAfter, meshAfter;
    };
    const Row rows[] = {
        {255, 0xFF0000, 0xFFFFFF, true, 0xFFFF, 0xFFFF},   // colours differ: white offered
        {255, 255, 255, true, 0xFF0000, 0xFF0000},         // one colour: it is offered
        {255, 0xFF0000, 0xFFFFFF, false, 255, 0xFF0000},   // Cancel changes nothing
    };
    for (const Row& row : rows) {
        cloud->SetColor(row.cloudColor);
        mesh->SetColor(row.meshColor);
        uint32_t offered = 0;
        const uint32_t chosen = row.cloudAfter;
        const bool ok = row.ok;
        services.ui.ExpectColor([&offered, chosen, ok](uint32_t& color) {
            offered = color;
            color = chosen;
            return ok;
        });
        Dispatch(33067, {cloud, mesh});
        EXPECT_TRUE(services.ui.ChoicesDone());
        EXPECT_EQ(offered, row.offered);
        EXPECT_EQ(cloud->GetColor(), row.cloudAfter);
        EXPECT_EQ(mesh->GetColor(), row.meshAfter);
        EXPECT_EQ(views.hints, std::vector<int>{1});
    }
    EXPECT_TRUE(NoUndoStep());
}

// Sizes 2 and 4 start the dialog at 1; the slider applies at once, Cancel
// puts the earlier sizes back, OK keeps the new one.
TEST_F(DisplayRows, ObjectPixelsizeAppliesWhileMovingAndCancelRestores)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        cloud->SetPointSize(2.0f);
        mesh->SetPointSize(4.0f);
        double started = 0.0;
        float duringCloud = 0.0f, duringMesh = 0.0f;
        services.ui.ExpectDialog(CORVAPixelSizeDlg::IDD, [&](orvena::platform::DialogModel& model) {
            started = model.Field(CORVAPixelSizeDlg::IDC_SLIDER).number;
            model.SetInt(CORVAPixelSizeDlg::IDC_SLIDER, 7);
            model.Field(CORVAPixelSizeDlg::IDC_SLIDER).onChange(model.Field(CORVAPixelSizeDlg::IDC_SLIDER));
            duringCloud = cloud->GetPointSize();
            duringMesh = mesh->GetPointSize();
            return ok;
        });
        Dispatch(33068, {cloud, mesh});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(started, 1.0);
        EXPECT_EQ(duringCloud, 7.0f);
        EXPECT_EQ(duringMesh, 7.0f);
        EXPECT_EQ(cloud->GetPointSize(), ok ? 7.0f : 2.0f);
        EXPECT_EQ(mesh->GetPointSize(), ok ? 7.0f : 4.0f);
        // The slider's redraw, then the dispatcher's.
        EXPECT_EQ(views.hints, (std::vector<int>{1, 1}));
    }
    EXPECT_TRUE(NoUndoStep());
}

class ExportRows : public DisplayRows {
protected:
    ExportRows()
    {
        folder = std::filesystem::temp_directory_path() / ("orvena-export-rows-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        host.dataPath = folder.string();
        previous = orvena::document::InstallFileHost(&host);
    }
    ~ExportRows() override
    {
        orvena::document::InstallFileHost(previous);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    ScratchHost host;
    orvena::document::FileHost* previous = nullptr;
};

// One file dialog per object in selection order; only the mesh is written,
// as binary STL (80-byte header, count, 50 bytes a triangle).
TEST_F(ExportRows, ExportAsksPerObjectAndWritesOnlyTheMesh)
{
    const std::filesystem::path cloudFile = folder / "cloud.stl", meshFile = folder / "cube.stl";
    services.ui.ExpectSaveFile(cloudFile);
    services.ui.ExpectSaveFile(meshFile);
    // The exporter says why the cloud was not written.
    services.ui.ExpectMessage(cloudFile.string() + " was not written: only meshes are exported, as STL files.");
    Dispatch(32876, {cloud, mesh});
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_FALSE(std::filesystem::exists(cloudFile));
    ASSERT_TRUE(std::filesystem::exists(meshFile));
    EXPECT_EQ(std::filesystem::file_size(meshFile), 84u + 50u * static_cast<uintmax_t>(mesh->GetNumTriangles()));
    EXPECT_EQ(views.hints, std::vector<int>{1});
    EXPECT_EQ(Statuses(), kUntouched);
    EXPECT_TRUE(NoUndoStep());
}

TEST_F(ExportRows, CancellingAFileDialogEndsTheExport)
{
    services.ui.ExpectSaveFile(std::filesystem::path());
    Dispatch(32876, {mesh, cloud});
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(views.hints, std::vector<int>{1});
}

}   // namespace

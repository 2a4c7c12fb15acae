// The object and display commands, one row per command id: what each case
// does to the primary selection, and that it ends with the one view update,
// adds nothing and starts no undo step.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAPixelSizeDlg.h"
#include "objects/document/CToolWindow.h"
#include "resources/CommandIds.h"

ORVENA_DISPATCH_ROWS_COVER(DisplayRows, 32876, 33042, 33043, 33047, 33048, 33050, 33051, 33054, 33055, 33056, 33063,
                           33064, 33067, 33068, 33215, 33518, 33546, 33554);

namespace {

// A cloud with normals and a cube, both shown in mode 0.
class DisplayRows : public orvena::test::dispatch::DispatchRows {
protected:
    void SetUp() override
    {
        orvena::test::dispatch::DispatchRows::SetUp();
        cloud = AddSphereCloud("Cloud");
        cube = AddCube("Cube");
        cloud->SetDisplayMode(0);
        cube->SetDisplayMode(0);
        ClearViewUpdates();
    }

    // Nothing added or taken out, no status changed, nothing to undo.
    void ExpectDocumentUntouched()
    {
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cloud, cube}));
        EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(UndoLabel(), "");
    }

    CObjPtCloud* cloud = nullptr;
    CObjTriMesh* cube = nullptr;
};

// After start-up, whatever binds what.
TEST_F(DisplayRows, EachIdIsBoundOnceWithWhatItCalls)
{
    orvena::test::dispatch::ExpectTableRecords("display",
                                               {{.id = 32876, .call = "CORVAExportData::ExportObjectsCommand"},
                                                {.id = 33042, .call = "CORVAObject::SetVisible 1"},
                                                {.id = 33043, .call = "CORVAObject::SetVisible 0"},
                                                {.id = 33047, .call = "CORVAObject::SetDisplayMode 3"},
                                                {.id = 33048, .call = "CORVAObject::SetDisplayMode 5"},
                                                {.id = 33050, .call = "CORVAObject::SetDisplayMode 3"},
                                                {.id = 33051, .call = "CORVAObject::SetDisplayMode 4"},
                                                {.id = 33054, .call = "CORVAObject::SetDisplayMode 6"},
                                                {.id = 33055, .call = "CORVAObject::SetDisplayMode 12"},
                                                {.id = 33056, .call = "CORVAObject::SetDisplayMode 11"},
                                                {.id = 33063, .call = "CORVAObject::SetDisplayMode 13"},
                                                {.id = 33064, .call = "CORVAObject::SetDisplayMode 6"},
                                                {.id = 33067, .call = "CORVADoc::ChooseObjectsColor"},
                                                {.id = 33068, .call = "CORVADoc::ChooseObjectsPixelSize"},
                                                {.id = 33215, .call = "CORVAObject::SetDisplayMode 14"},
                                                {.id = 33518, .call = "CORVAObject::SetDisplayMode 15"},
                                                {.id = 33546, .call = "CORVAObject::SetDisplayMode 6"},
                                                {.id = 33554, .call = "CORVAObject::SetDisplayMode 11"}});
}

class DisplayModeRows : public DisplayRows, public ::testing::WithParamInterface<std::pair<int, int>> {};

// The number goes to clouds and meshes alike; an object already in the mode
// gets it again.
TEST_P(DisplayModeRows, SetsTheNumberOnEveryObjectWhateverItsKind)
{
    const auto [id, mode] = GetParam();
    cube->SetDisplayMode(mode);
    Select(1, {cloud, cube});
    EXPECT_TRUE(Dispatch(id));
    EXPECT_EQ(cloud->GetDisplayMode(), mode);
    EXPECT_EQ(cube->GetDisplayMode(), mode);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    ExpectDocumentUntouched();
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DisplayModeRows,
                         ::testing::Values(std::pair{33047, 3}, std::pair{33048, 5}, std::pair{33050, 3},
                                           std::pair{33051, 4}, std::pair{33054, 6}, std::pair{33055, 12},
                                           std::pair{33056, 11}, std::pair{33063, 13}, std::pair{33064, 6},
                                           std::pair{33215, 14}, std::pair{33518, 15}, std::pair{33546, 6},
                                           std::pair{33554, 11}),
                         [](const auto& info) { return std::to_string(info.param.first); });

TEST_F(DisplayRows, ModeCommandLeavesObjectsOutsideTheSelectionAlone)
{
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(33054));
    EXPECT_EQ(cube->GetDisplayMode(), 6);
    EXPECT_EQ(cloud->GetDisplayMode(), 0);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// From the menu: both hidden objects are offered, and only the confirmed one
// is shown.
TEST_F(DisplayRows, ShowObjectsFromTheMenuShowsOnlyTheConfirmedObject)
{
    cloud->SetVisible(0);
    cube->SetVisible(0);
    ASSERT_TRUE(Frame().ExecuteCommand(orvena::cmd::ID_SHOW_OBJECTS));
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
    ASSERT_NE(dialog->GetWindow(), nullptr);
    EXPECT_EQ(dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST), 2);
    orvena::test::Settle();
    orvena::test::ShootScreen("show-objects-selection", &Frame());
    ClearViewUpdates();
    ASSERT_TRUE(ConfirmSelection({cube}));
    EXPECT_EQ(cube->GetVisible(), 1);
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_GE(ViewUpdates(), 1);
    EXPECT_EQ(UndoLabel(), "");
}

// From the menu: the cube is the one mesh not yet flat-shaded, so it runs at
// once; the cloud is no candidate. Once the cube is flat-shaded the command
// has nothing to offer.
TEST_F(DisplayRows, FlatShadedFromTheMenuRunsAtOnceOnTheOneCandidate)
{
    ASSERT_TRUE(Frame().ExecuteCommand(orvena::cmd::ID_DISPLAY_FLAT));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(cube->GetDisplayMode(), 6);
    EXPECT_EQ(cloud->GetDisplayMode(), 0);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});

    ClearViewUpdates();
    EXPECT_FALSE(Frame().ExecuteCommand(orvena::cmd::ID_DISPLAY_FLAT));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);
    ExpectDocumentUntouched();
}

TEST_F(DisplayRows, ShowAndHideTouchOnlyTheSelectedObjects)
{
    cloud->SetVisible(0);
    cube->SetVisible(0);
    Select(1, {cloud, cube});
    EXPECT_TRUE(Dispatch(33042));
    EXPECT_EQ(cloud->GetVisible(), 1);
    EXPECT_EQ(cube->GetVisible(), 1);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});

    ClearViewUpdates();
    Select(1, {cloud});
    EXPECT_TRUE(Dispatch(33043));
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_EQ(cube->GetVisible(), 1);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    ExpectDocumentUntouched();
}

struct ColorRow {
    uint32_t cloudColor, cubeColor, offered;
    bool ok;
    uint32_t chosen, cloudAfter, cubeAfter;
};

class ObjectColorRows : public DisplayRows, public ::testing::WithParamInterface<ColorRow> {};

// The dialog starts at the common colour, or white when the colours differ;
// OK colours every selected object, Cancel nothing.
TEST_P(ObjectColorRows, StartsAtTheCommonColourOrWhite)
{
    const ColorRow row = GetParam();
    cloud->SetColor(row.cloudColor);
    cube->SetColor(row.cubeColor);
    uint32_t offered = 0;
    Ui().ExpectColor([&offered, row](uint32_t& color) {
        offered = color;
        color = row.chosen;
        return row.ok;
    });
    Select(1, {cloud, cube});
    EXPECT_TRUE(Dispatch(33067));
    EXPECT_EQ(offered, row.offered);
    EXPECT_EQ(cloud->GetColor(), row.cloudAfter);
    EXPECT_EQ(cube->GetColor(), row.cubeAfter);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    ExpectDocumentUntouched();
}

INSTANTIATE_TEST_SUITE_P(Colours, ObjectColorRows,
                         ::testing::Values(ColorRow{255, 0xFF0000, 0xFFFFFF, true, 0xFFFF, 0xFFFF, 0xFFFF},
                                           ColorRow{255, 255, 255, true, 0xFF0000, 0xFF0000, 0xFF0000},
                                           ColorRow{255, 0xFF0000, 0xFFFFFF, false, 0xFFFF, 255, 0xFF0000}));

class PixelSizeRows : public DisplayRows, public ::testing::WithParamInterface<bool> {};

// Sizes 2 and 4 start the dialog at 1; moving the slider applies the size at
// once; Cancel puts the earlier sizes back, OK keeps the new one.
TEST_P(PixelSizeRows, AppliesWhileMovingAndCancelRestores)
{
    const bool ok = GetParam();
    cloud->SetPointSize(2.0f);
    cube->SetPointSize(4.0f);
    double started = 0.0;
    float cloudDuring = 0.0f, cubeDuring = 0.0f;
    AnswerDialog(CORVAPixelSizeDlg::IDD, [&](orvena::platform::DialogModel& model) {
        started = model.Field(CORVAPixelSizeDlg::IDC_SLIDER).number;
        model.SetInt(CORVAPixelSizeDlg::IDC_SLIDER, 7);
        model.Field(CORVAPixelSizeDlg::IDC_SLIDER).onChange(model.Field(CORVAPixelSizeDlg::IDC_SLIDER));
        cloudDuring = cloud->GetPointSize();
        cubeDuring = cube->GetPointSize();
        return ok;
    });
    Select(1, {cloud, cube});
    EXPECT_TRUE(Dispatch(33068));
    EXPECT_EQ(started, 1.0);
    EXPECT_EQ(cloudDuring, 7.0f);
    EXPECT_EQ(cubeDuring, 7.0f);
    EXPECT_EQ(cloud->GetPointSize(), ok ? 7.0f : 2.0f);
    EXPECT_EQ(cube->GetPointSize(), ok ? 7.0f : 4.0f);
    // The slider's redraw, then the dispatcher's.
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
    ExpectDocumentUntouched();
}

INSTANTIATE_TEST_SUITE_P(CancelAndOk, PixelSizeRows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ok" : "Cancel"; });

class ExportRows : public DisplayRows {
protected:
    void SetUp() override
    {
        DisplayRows::SetUp();
        folder = std::filesystem::temp_directory_path() / ("orvena-export-rows-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        DisplayRows::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
};

// One file dialog per object in selection order; only the mesh is written,
// as binary STL (80-byte header, count, 50 bytes a triangle).
TEST_F(ExportRows, AsksPerObjectAndWritesOnlyTheMesh)
{
    const std::filesystem::path cloudFile = folder / "cloud.stl", cubeFile = folder / "cube.stl";
    Ui().ExpectSaveFile(cloudFile);
    Ui().ExpectSaveFile(cubeFile);
    // The exporter says why the cloud was not written.
    ExpectMessage(cloudFile.string() + " was not written: only meshes are exported, as STL files.");
    Select(1, {cloud, cube});
    EXPECT_TRUE(Dispatch(32876));
    EXPECT_FALSE(std::filesystem::exists(cloudFile));
    ASSERT_TRUE(std::filesystem::exists(cubeFile));
    EXPECT_EQ(std::filesystem::file_size(cubeFile), 84u + 50u * static_cast<uintmax_t>(cube->GetNumTriangles()));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    ExpectDocumentUntouched();
}

TEST_F(ExportRows, CancellingAFileDialogEndsTheExport)
{
    Ui().ExpectSaveFile(std::filesystem::path());
    Select(1, {cube, cloud});
    EXPECT_TRUE(Dispatch(32876));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    ExpectDocumentUntouched();
}

}   // namespace

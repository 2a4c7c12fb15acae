// The volume filter, segmentation and morphology commands through scripted
// file dialogs, questions and the "Filter Volume" dialog.

#include <gtest/gtest.h>

#include <fstream>

#include "ct/filters/CCTVolFilterDlg.h"
#include "ct/filters/CORVACTSegmentation.h"
#include "ct/filters/CORVACTVolFilter.h"
#include "ct/filters/CtFilterTestSupport.h"
#include "ct/tools/CORVACTTools.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::test::CtRawVolume;
using orvena::test::ScratchFolder;
using D = CCTVolFilterDlg;

// Reads the file byte for byte. A file that can't be opened gives an empty string rather than an
// error.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are initialised in the order of declaration, so folder has to stand before in and out,
// whose initialisers use it. The constructor body runs last and can therefore already write the
// input file.
struct VolumeCommandsTest : ::testing::Test {
    VolumeCommandsTest()
    {
        input = orvena::test::RandomVolume(20, 18, 12, 2, 21);
        EXPECT_TRUE(orvena::test::WriteVolume(in, input));
    }
    orvena::platform::testing::TestServices services;
    ScratchFolder folder;
    CtRawVolume input;
    std::filesystem::path in = folder / "scan.rek";
    std::filesystem::path out = folder / "scan_out.rek";
};

// An existing output is replaced only after Yes; No ends the command before
// its dialog and keeps the file.
TEST_F(VolumeCommandsTest, FilterAsksBeforeReplacingTheOutput)
{
    std::ofstream(out) << "earlier result";
    // The test scripts only the input file, so the command has to derive scan_out.rek from
    // scan.rek by itself for this question to match.
    const std::string question = out.string() + " already exists.\nDo you want to replace it?";
    services.ui.ExpectOpenFiles({in});
    services.ui.ExpectMessage(question, orvena::platform::MsgResult::No);
    CORVACTMinFilter filter;
    filter.FilterVoxelModel();
    EXPECT_TRUE(services.ui.Done());
    // After No, neither the filter dialog may have opened nor the file have changed. The second
    // half repeats the command with a fresh filter and answers Yes.
    EXPECT_TRUE(services.ui.Dialogs().empty());
    EXPECT_EQ(Contents(out), "earlier result");

    services.ui.ExpectOpenFiles({in});
    services.ui.ExpectMessage(question, orvena::platform::MsgResult::Yes);
    services.ui.ExpectDialog(D::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Filter Volume");
        EXPECT_EQ(m.GetInt(D::IDC_X_FROM), 215);
        // These starting values don't fit a volume 20 voxels wide, so the script has to enter a
        // window of its own. Only the upper slice is left alone: 11 is already the last of the 12
        // slices.
        EXPECT_EQ(m.GetInt(D::IDC_X_TO), 341);
        EXPECT_EQ(m.GetInt(D::IDC_Y_FROM), 193);
        EXPECT_EQ(m.GetInt(D::IDC_Y_TO), 308);
        EXPECT_EQ(m.GetInt(D::IDC_Z_FROM), 150);
        EXPECT_EQ(m.GetInt(D::IDC_Z_TO), 11);
        EXPECT_EQ(m.GetInt(D::IDC_NEIGHBORS), 4);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_MIN_VOLUME)), 1.0f);
        m.SetInt(D::IDC_X_FROM, 0);
        // Upper bounds in the dialog are inclusive: 19 is the last of 20 columns. The result is
        // compared with the whole volume filtered, so a bound taken as exclusive would leave the
        // last column unfiltered and fail.
        m.SetInt(D::IDC_X_TO, 19);
        m.SetInt(D::IDC_Y_FROM, 0);
        m.SetInt(D::IDC_Y_TO, 17);
        m.SetInt(D::IDC_Z_FROM, 0);
        // The neighbour count acts as the radius, which is why the expected result is ITK's
        // erosion with radius 1.
        m.SetInt(D::IDC_NEIGHBORS, 1);
        return true;
    });
    CORVACTMinFilter again;
    again.FilterVoxelModel();
    EXPECT_TRUE(services.ui.Done());
    CtRawVolume result;
    ASSERT_TRUE(orvena::test::ReadVolume(out, result));
    EXPECT_TRUE(result.values == orvena::test::ItkBoxFilter(input, 1, true).values);
    // The command also remembers the folder of the chosen file in the profile.
    EXPECT_EQ(services.profile.GetString("Settings", "DataPath", ""), folder.Path().string());
}

TEST_F(VolumeCommandsTest, MorphologyReportsAFailure)
{
    services.ui.ExpectOpenFiles({in});
    services.ui.ExpectDialog(D::IDD, [](orvena::platform::DialogModel& m) {
        // The offered columns start at 217 while the volume ends at 19, so accepting the dialog
        // unchanged leaves an empty window after clipping. The command must then show the failure
        // message and create no output file.
        EXPECT_EQ(m.GetInt(D::IDC_X_FROM), 217);
        EXPECT_EQ(m.GetInt(D::IDC_X_TO), 330);
        EXPECT_EQ(m.GetInt(D::IDC_Z_FROM), 149);
        EXPECT_EQ(m.GetInt(D::IDC_Z_TO), 11);
        EXPECT_EQ(m.GetInt(D::IDC_NEIGHBORS), 2);
        // The window lies beyond the volume: nothing to filter.
        return true;
    });
    services.ui.ExpectMessage("Filtering " + in.string() + " failed!");
    CORVACTTools tools;
    tools.MorphFilterVoxelModel();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"scan.rek"}));
}

TEST_F(VolumeCommandsTest, SegmentationOffersTheWholeVolume)
{
    services.ui.ExpectOpenFiles({in});
    services.ui.ExpectDialog(D::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.GetInt(D::IDC_X_FROM), 0);
        // The defaults follow the size of the chosen file, 20 x 18 x 12, with inclusive upper
        // bounds, so each is one less than the size.
        EXPECT_EQ(m.GetInt(D::IDC_X_TO), 19);
        EXPECT_EQ(m.GetInt(D::IDC_Y_TO), 17);
        EXPECT_EQ(m.GetInt(D::IDC_Z_TO), 11);
        EXPECT_EQ(m.GetInt(D::IDC_NEIGHBORS), 0);
        return true;
    });
    CORVACTSegmentation segmentation;
    segmentation.SegmentVoxelModel();
    EXPECT_TRUE(services.ui.Done());
    // Cancel in the file dialog ends the command.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    segmentation.SegmentVoxelModel();
    // The recorded dialogs add up over both runs. The count of 1 comes from the first, so the
    // cancelled one opened none.
    EXPECT_TRUE(services.ui.Dialogs().size() == 1);
}

}   // namespace

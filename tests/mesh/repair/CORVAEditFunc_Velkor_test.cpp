// The Velkor calibration values read from a registry export.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/VelkorCalibration.h"

namespace {

namespace fs = std::filesystem;

// A registry export as the scanner software writes it (CR LF line ends).
const char* const kRegistryText =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Velkor\\Calibration]\r\n"
    "\"VelkorCalib_XYZ_XTrans\"=\"1.5;2;-3\"\r\n"
    "\"VelkorCalib_XYZ_YTrans\"=\"4;5;6\"\r\n"
    "\"VelkorCalib_XYZ_CamTrans\"=\"7;8;9.25\"\r\n"
    "\"VelkorCalib_XYZ_Matrix\"=\"1;0;0;0;1;0;0;0;1\"\r\n"
    "\"VelkorCalib_XYZ_Origin\"=\"10;20;30\"\r\n"
    "\"VelkorCalib_Rot_Matrix\"=\"0;-1;0;1;0;0;0;0;1\"\r\n"
    "\"VelkorCalib_Rot_Origin\"=\"-1;-2;-3\"\r\n";

// The result is 0 for a hit and -1 for a miss, and the names are compared without regard to case.
// The value comes back without its quotes and in lower case, so "A;B" is returned as a;b. In the
// second row the name occurs twice in different case, and the earlier line wins.
TEST(FindRegistryValue, FindsTheFirstLineOfANameWhateverItsCase)
{
    struct Case {
        const char* text;
        const char* name;
        int result;
        const char* value;
    };
    const Case cases[] = {
        {"\"Name\"=\"Value\"\n", "name", 0, "value"},
        {"\"NAME\"=\"A;B\"\r\n\"name\"=\"second\"\n", "Name", 0, "a;b"},
        {"=\n\"\"=\"x\"\n\"N\"=\"\"\n", "n", 0, ""},   // too short lines passed over; an empty value
        {"x=\n\"Other\"=\"1\"\n", "name", -1, ""},
        {"\"Name\"\n", "name", -1, ""},             // no equals sign
        {"\"Name\"=\"1=2\"\n", "name", 0, "1=2"},   // split at the first one
        {"", "name", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream file(c.text);
        // The string starts with other text so that the rows with -1 prove that a miss empties it,
        // instead of leaving the result of an earlier lookup.
        std::string value = "stale";
        EXPECT_EQ(CORVAEditFunc().FindRegistryValue(file, c.name, value), c.result);
        EXPECT_EQ(value, c.value);
    }
    // Searched from the start on every call.
    std::istringstream file(kRegistryText);
    std::string value;
    CORVAEditFunc func;
    // Both lookups share one stream. The second value stands before the first one in the text, so
    // it is found only if the search goes back to the start.
    ASSERT_EQ(func.FindRegistryValue(file, "VelkorCalib_Rot_Origin", value), 0);
    ASSERT_EQ(func.FindRegistryValue(file, "velkorcalib_xyz_xtrans", value), 0);
    EXPECT_EQ(value, "1.5;2;-3");
}

// The third argument is the count of numbers wanted. Fewer than that, an empty field or a letter
// makes the whole parse fail, while blanks around a number and a surplus fourth number are
// accepted.
TEST(ParseRegistryFloats, AllNumbersOrNone)
{
    struct Case {
        NumericLocale::Kind locale;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {NumericLocale::English, "1.5;2;-3", true},   {NumericLocale::English, " 1.5; 2 ;-3", true},
        {NumericLocale::English, "1.5;2", false},     {NumericLocale::English, "1.5;;-3", false},
        {NumericLocale::English, "a;2;-3", false},    {NumericLocale::German, "1,5;2;-3", true},
        {NumericLocale::English, "1.5;2;-3;4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The scope has to be alive during the parse, because the decimal sign follows the locale:
        // the German row writes 1.5 as "1,5".
        NumericLocale::Scope locale(c.locale);
        // No row contains a 9, so a partial write would show. In "1.5;2" the first number is
        // readable, yet out[0] must still be 9 after the failure.
        float out[3] = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(CORVAEditFunc::ParseRegistryFloats(c.text, out, 3), c.ok);
        if (c.ok) {
            EXPECT_EQ(out[0], 1.5f);
            EXPECT_EQ(out[1], 2.0f);
            EXPECT_EQ(out[2], -3.0f);
        } else {
            EXPECT_EQ(out[0], 9.0f);   // untouched
        }
    }
}

// The calibration data and the data path are state of the whole process. The fixture resets the
// first and restores the second, so a test neither sees nor leaves behind values of another.
class VelkorRegistryTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    VelkorRegistryTest()
        : folder(fs::temp_directory_path() / ("orvena_velkor_" + std::to_string(::getpid()))),
          savedPath(CORVAApp::GetCurrent()->m_Settings.m_strDataPath)
    {
        fs::create_directories(folder);
        GetVelkorCalibration() = VelkorCalibrationData{};
    }
    ~VelkorRegistryTest() override
    {
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = savedPath;
        GetVelkorCalibration() = VelkorCalibrationData{};
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path path = folder / name;
        // Binary mode keeps the CR LF line ends as given. The temporary stream is closed at the
        // end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    orvena::platform::testing::TestServices services;
    // The registry texts use a decimal point, so the English locale holds for the whole life of
    // the fixture.
    NumericLocale::Scope english{NumericLocale::English};
    fs::path folder;
    std::string savedPath;
};

TEST_F(VelkorRegistryTest, LoadsEveryValueAndKeepsTheFolder)
{
    const fs::path path = Write("calib.txt", kRegistryText);
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = "/start/here";
    // The answer to the file dialog has to be queued before the command runs, since the command
    // asks for it during the call.
    services.ui.ExpectOpenFiles({path});
    CORVAEditFunc().OnLoadVelkorRegistryData();
    ASSERT_TRUE(services.ui.FileDialogsDone());
    const orvena::platform::FileDialogRequest& shown = services.ui.FileDialogs().front();
    EXPECT_EQ(shown.title, "Registrydaten laden");
    EXPECT_EQ(shown.folder, fs::path("/start/here"));
    EXPECT_EQ(shown.defaultExtension, "txt");
    ASSERT_EQ(shown.filters.size(), 2u);
    EXPECT_EQ(shown.filters[0].first, "Velkor Registrydaten (*.txt)");
    const VelkorCalibrationData& r = GetVelkorCalibration();
    EXPECT_EQ(r.xyValid, 1);
    EXPECT_EQ(r.rotValid, 1);
    EXPECT_EQ(r.XTrans[0], 1.5f);
    EXPECT_EQ(r.XTrans[2], -3.0f);
    EXPECT_EQ(r.YTrans[1], 5.0f);
    EXPECT_EQ(r.CamTrans[2], 9.25f);
    EXPECT_EQ(r.Matrix[4], 1.0f);
    EXPECT_EQ(r.Origin[2], 30.0f);
    // This matrix is not symmetric, so the two elements show that the nine numbers are stored in
    // file order. A transposed store would swap the -1 at index 1 with the 1 at index 3.
    EXPECT_EQ(r.RotMatrix[1], -1.0f);
    EXPECT_EQ(r.RotMatrix[3], 1.0f);
    EXPECT_EQ(r.RotOrigin[0], -1.0f);
    EXPECT_EQ(CORVAApp::GetCurrent()->m_Settings.m_strDataPath, folder.string());
    EXPECT_TRUE(services.ui.Done());
}

// The five XYZ values share one flag and the two Rot values the other. One bad value clears the
// flag of its own group, and the other group still loads.
TEST_F(VelkorRegistryTest, AMissingOrUnreadableValueClearsOnlyItsFlag)
{
    struct Case {
        const char* drop;   // the value line left out or spoiled
        bool spoil;
        int xyzValid, rotationValid;
    };
    const Case cases[] = {
        {"VelkorCalib_Rot_Origin", false, 1, 0},
        {"VelkorCalib_Rot_Matrix", true, 1, 0},
        {"VelkorCalib_XYZ_CamTrans", false, 0, 1},
        {"VelkorCalib_XYZ_Matrix", true, 0, 1},
    };
    // The calibration is not reset between the rows, so each load must set both flags anew: the
    // second row leaves the rotation flag at 0 and the third expects 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        std::istringstream in(kRegistryText);
        std::string text, line;
        while (std::getline(in, line)) {
            if (line.find(c.drop) != std::string::npos) {
                if (!c.spoil)
                    continue;
                line = std::string("\"") + c.drop + "\"=\"1;2\"\r";   // too few numbers
            }
            // getline removes just the LF and leaves the CR on the line, so adding the LF restores
            // the original line end. The spoiled line carries its own CR for the same reason.
            text += line + "\n";
        }
        services.ui.ExpectOpenFiles({Write("calib.txt", text)});
        CORVAEditFunc().OnLoadVelkorRegistryData();
        const VelkorCalibrationData& r = GetVelkorCalibration();
        EXPECT_EQ(r.xyValid, c.xyzValid);
        EXPECT_EQ(r.rotValid, c.rotationValid);
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(VelkorRegistryTest, CancelAndAFileThatCannotBeReadChangeNothing)
{
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = "/start/here";
    // An empty list of files is how the dialog double reports a cancel.
    services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    CORVAEditFunc().OnLoadVelkorRegistryData();
    // The folder exists but the file was never written, so opening it fails. The data path must
    // still be the old one afterwards, which means that it follows the chosen file only when the
    // load succeeds.
    services.ui.ExpectOpenFiles({folder / "missing.txt"});
    services.ui.ExpectMessage("Fehler beim Laden der Registrydaten");
    CORVAEditFunc().OnLoadVelkorRegistryData();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_EQ(GetVelkorCalibration().xyValid, 0);
    EXPECT_EQ(CORVAApp::GetCurrent()->m_Settings.m_strDataPath, "/start/here");
}

}   // namespace

// The Velkor calibration files: exact lines with CR LF and a decimal point in
// every locale, round trips through the file dialogs, files of either locale
// loading, and bad files that change neither the record nor its flag.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/range/RangeScanFiles.h"
#include "scanners/velkor/CRivIROCalibrationFiles.h"

namespace {

namespace fs = std::filesystem;
using orvena::scanners::VelkorCalKind;

// Serves as input and as expected output: five lines in fixed order with CR LF and five decimals,
// just as the writer forms them. They fill XTrans, YTrans, CamTrans, Matrix and Origin in that
// order; the sixth number of the matrix, -0.60000, lands in Matrix[5].
const char* const XYText =
    "TransX: 15.00000, 0.00000, 0.00000\r\n"
    "TransY: 0.10000, 12.00000, -0.20000\r\n"
    "Kamera Verschiebung: 0.00000, 0.00000, 1.00000\r\n"
    "Rotationsmatrix: 1.00000, 0.00000, 0.00000, 0.00000, 0.80000, -0.60000, 0.00000, 0.60000, 0.80000\r\n"
    "Ursprung: -8.50000, -6.25000, 3.12500\r\n";
// Has the same two labels as the end of the XY file, but the numbers go to RotMatrix and
// RotOrigin. The kind handed to the parser decides this, not the text.
const char* const RotText =
    "Rotationsmatrix: 0.00000, -1.00000, 0.00000, 1.00000, 0.00000, 0.00000, 0.00000, 0.00000, 1.00000\r\n"
    "Ursprung: 1.50000, -2.50000, 0.00000\r\n";

// Every number differs from zero and from those of the other fields, so a stray write shows up.
// The two flags keep their initial 0.
VelkorCalibrationData Marked()
{
    VelkorCalibrationData r;
    for (int k = 0; k < 3; ++k) {
        r.XTrans[k] = 1.0f + static_cast<float>(k);
        r.YTrans[k] = 4.0f;
        r.CamTrans[k] = 5.0f;
        r.Origin[k] = 6.0f;
        r.RotOrigin[k] = 7.0f;
    }
    for (int k = 0; k < 9; ++k) {
        r.Matrix[k] = 8.0f;
        r.RotMatrix[k] = 9.0f;
    }
    return r;
}

bool SameRecord(const VelkorCalibrationData& a, const VelkorCalibrationData& b)
{
    // The whole record is compared, xyValid and rotValid included, so a failed load that only
    // raised its flag would count as a change.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The user interface is a double: a test queues each dialog answer and message it expects before
// the call that needs it, and can ask afterwards whether all were used. The files live in a test
// folder, whose object also sets and reads the data path.
class CalibrationFileTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path path = folder.Path() / name;
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    orvena::platform::testing::TestServices services;
    orvena::test::RangeScanDataFolder folder;
};

TEST_F(CalibrationFileTest, WritesTheExactLinesWithAPointInEveryLocale)
{
    VelkorCalibrationData r;
    r.XTrans[0] = 15.0f;
    r.RotMatrix[0] = 1.0f / 3.0f;
    r.RotOrigin[2] = -2.5f;
    for (NumericLocale::Kind locale : {NumericLocale::English, NumericLocale::German}) {
        // A number format that follows the German locale would print 15,00000. The expected text
        // is the same in both rounds, so the writer must not depend on the locale.
        NumericLocale::Scope scope(locale);
        const fs::path path = folder.Path() / "xy.cal";
        ASSERT_TRUE(orvena::scanners::WriteVelkorCalibrationFile(VelkorCalKind::XY, path, r));
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "TransX: 15.00000, 0.00000, 0.00000\r\n");
        // This replaces the longer XY file at the same path; comparing all bytes also shows that
        // nothing of the old text is left at the end.
        ASSERT_TRUE(orvena::scanners::WriteVelkorCalibrationFile(VelkorCalKind::Rotation, path, r));
        EXPECT_EQ(ReadBytes(path),
                  "Rotationsmatrix: 0.33333, 0.00000, 0.00000, 0.00000, 0.00000, 0.00000, 0.00000, 0.00000, "
                  "0.00000\r\nUrsprung: 0.00000, 0.00000, -2.50000\r\n");
        // A file read back is written byte for byte as it was.
        VelkorCalibrationData parsed;
        ASSERT_TRUE(orvena::scanners::ParseVelkorCalibration(VelkorCalKind::XY, XYText, parsed));
        ASSERT_TRUE(orvena::scanners::WriteVelkorCalibrationFile(VelkorCalKind::XY, path, parsed));
        EXPECT_EQ(ReadBytes(path), XYText);
    }
}

TEST_F(CalibrationFileTest, SaveAndLoadRoundTripThroughTheDialogs)
{
    VelkorCalibrationData source = Marked();
    // Values with more than five decimals bring in the rounding: -0.123456 is stored as -0.12346,
    // off by 0.000004, which is within the 5e-6 allowed below. 0.999999 becomes 1.00000.
    source.XTrans[1] = -0.123456f;
    source.Matrix[4] = 0.999999f;
    source.RotOrigin[0] = 123.45678f;
    const fs::path sub = folder.Path() / "cal";
    fs::create_directories(sub);
    for (VelkorCalKind kind : {VelkorCalKind::XY, VelkorCalKind::Rotation}) {
        SCOPED_TRACE(kind == VelkorCalKind::XY ? "XY" : "Rotation");
        const fs::path path = sub / (kind == VelkorCalKind::XY ? "xy.cal" : "rot.cal");
        // Set back to the parent folder before each dialog, so that the later check for sub proves
        // that a successful save or load moves the data path to the folder of the chosen file.
        folder.SetDataPath(folder.Path().string());
        // The double runs this function when the dialog is asked for; it checks the request, then
        // plays the user by giving a path and returning true.
        services.ui.ExpectSaveFile([&](const orvena::platform::FileDialogRequest& request, fs::path& out) {
            EXPECT_EQ(request.title, "Kalibrationsparameter speichern");
            EXPECT_EQ(request.folder, folder.Path());
            EXPECT_EQ(request.defaultExtension, "cal");
            EXPECT_TRUE(request.promptOverwrite);
            EXPECT_EQ(request.filters, (std::vector<std::pair<std::string, std::string>>{
                                           {"Velkor Kalibrationsdaten (*.cal)", "*.cal"}}));
            out = path;
            return true;
        });
        EXPECT_EQ(orvena::scanners::SaveVelkorCalibration(kind, source), orvena::scanners::CalDone);
        EXPECT_EQ(folder.GetDataPath(), sub.string());

        folder.SetDataPath(folder.Path().string());
        services.ui.ExpectOpenFiles(
            [&](const orvena::platform::FileDialogRequest& request, std::vector<fs::path>& out) {
                EXPECT_EQ(request.title, "Kalibrationsparameter laden");
                EXPECT_TRUE(request.pathMustExist);
                EXPECT_FALSE(request.allowMultiple);
                out = {path};
                return true;
            });
        VelkorCalibrationData loaded;
        EXPECT_EQ(orvena::scanners::LoadVelkorCalibration(kind, loaded), orvena::scanners::CalDone);
        EXPECT_EQ(folder.GetDataPath(), sub.string());
        const bool xy = kind == VelkorCalKind::XY;
        EXPECT_EQ(loaded.xyValid, xy ? 1 : 0);
        EXPECT_EQ(loaded.rotValid, xy ? 0 : 1);
        const float* want = xy ? source.XTrans : source.RotMatrix;
        const float* got = xy ? loaded.XTrans : loaded.RotMatrix;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 5e-6f);
        EXPECT_NEAR(xy ? loaded.Matrix[4] : loaded.RotOrigin[0], xy ? source.Matrix[4] : source.RotOrigin[0], 5e-6f);
        // The other part is not touched.
        EXPECT_EQ(xy ? loaded.RotMatrix[0] : loaded.XTrans[0], 0.0f);
    }
    // Cancel in either dialog changes nothing.
    services.ui.ExpectSaveFile(fs::path());
    EXPECT_EQ(orvena::scanners::SaveVelkorCalibration(VelkorCalKind::XY, source), orvena::scanners::CalCancelled);
    services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    VelkorCalibrationData untouched = Marked();
    EXPECT_EQ(orvena::scanners::LoadVelkorCalibration(VelkorCalKind::XY, untouched), orvena::scanners::CalCancelled);
    EXPECT_TRUE(SameRecord(untouched, Marked()));
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_TRUE(services.ui.Messages().empty());
}

TEST_F(CalibrationFileTest, FilesOfEitherLocaleAndLenientWhiteSpaceLoad)
{
    std::string german = XYText;
    // Turns "15.00000, 0.00000" into "15,00000, 0,00000", where the comma is both decimal mark and
    // separator. A blank or tab after it marks the separator, which is why "15,0,0" counts as a
    // bad line in the next test. The labels hold no point and stay as they are.
    for (size_t k = 0; k < german.size(); ++k)
        if (german[k] == '.')
            german[k] = ',';
    struct Case {
        const char* name;
        std::string text;
    };
    // Accepted variations are LF alone, no line end after the last line, empty lines and blanks in
    // front, further text after the fifth line, no blank after the colon, and numbers with a plus
    // sign or exponent.
    const Case cases[] = {
        {"english", XYText},
        {"german", german},
        {"LF only",
         "TransX: 15, 0, 0\nTransY: 0.1, 12, -0.2\nKamera Verschiebung: 0, 0, 1\n"
         "Rotationsmatrix: 1, 0, 0, 0, 0.8, -0.6, 0, 0.6, 0.8\nUrsprung: -8.5, -6.25, 3.125"},
        {"blank lines and trailing text", std::string("\r\n  ") + XYText + "\r\nmore lines\r\n"},
        {"wide blanks",
         "TransX:15 ,  0,\t0\nTransY: 0.1, 12, -0.2\nKamera Verschiebung: 0, 0, 1\n"
         "Rotationsmatrix: 1, 0, 0, 0, 0.8, -0.6, 0, 0.6, 0.8\nUrsprung: -8.5, -6.25, +3.125e0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelkorCalibrationData r = Marked();
        ASSERT_TRUE(orvena::scanners::ParseVelkorCalibration(VelkorCalKind::XY, c.text, r));
        EXPECT_EQ(r.xyValid, 1);
        EXPECT_EQ(r.XTrans[0], 15.0f);
        EXPECT_FLOAT_EQ(r.YTrans[2], -0.2f);
        EXPECT_FLOAT_EQ(r.Matrix[5], -0.6f);
        EXPECT_FLOAT_EQ(r.Origin[2], 3.125f);
        EXPECT_EQ(r.RotMatrix[0], 9.0f);   // the other part stays
        EXPECT_EQ(r.rotValid, 0);
    }
    VelkorCalibrationData r;
    ASSERT_TRUE(orvena::scanners::ParseVelkorCalibration(VelkorCalKind::Rotation, RotText, r));
    EXPECT_EQ(r.rotValid, 1);
    EXPECT_EQ(r.RotMatrix[1], -1.0f);
    EXPECT_EQ(r.RotOrigin[1], -2.5f);
}

TEST_F(CalibrationFileTest, BadFilesShowTheMessageAndChangeNothing)
{
    const std::string xy = XYText;
    // Keeps all before the last label: four good lines and no origin. A load must not have stored
    // those four by the time it finds the fifth missing.
    const std::string lines4 = xy.substr(0, xy.rfind("Ursprung"));
    // Holds a null character in the middle, so the string below is built with its length; sizeof
    // minus 1 leaves out only the closing null. Built from the pointer alone, the text would end
    // after the fifth number.
    static const char WithNull[] = "Rotationsmatrix: 1, 0, 0, 0, 1\0, 0, 0, 0, 1\n";
    struct Case {
        const char* name;
        VelkorCalKind kind;
        std::string text;   // null-free text of the file
    };
    // The cases with xy.substr swap only the first line and keep the rest from TransY on, so that
    // one line alone causes the failure. 1e39 is a well-formed number but above the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {"rotation file as XY", VelkorCalKind::XY, RotText},
        {"XY file as rotation", VelkorCalKind::Rotation, XYText},
        {"empty", VelkorCalKind::XY, ""},
        {"line missing", VelkorCalKind::XY, lines4},
        {"lines swapped", VelkorCalKind::Rotation, "Ursprung: 1, 2, 3\nRotationsmatrix: 1, 0, 0, 0, 1, 0, 0, 0, 1\n"},
        {"too few numbers", VelkorCalKind::XY, "TransX: 15, 0\n" + xy.substr(xy.find("TransY"))},
        {"too many numbers", VelkorCalKind::XY, "TransX: 15, 0, 0, 1\n" + xy.substr(xy.find("TransY"))},
        {"no blank after comma", VelkorCalKind::XY, "TransX: 15,0,0\n" + xy.substr(xy.find("TransY"))},
        {"word", VelkorCalKind::XY, "TransX: 15, x, 0\n" + xy.substr(xy.find("TransY"))},
        {"glued", VelkorCalKind::XY, "TransX: 15, 0, 0mm\n" + xy.substr(xy.find("TransY"))},
        {"nan", VelkorCalKind::XY, "TransX: nan, 0, 0\n" + xy.substr(xy.find("TransY"))},
        {"infinite", VelkorCalKind::XY, "TransX: 1e39, 0, 0\n" + xy.substr(xy.find("TransY"))},
        {"empty number", VelkorCalKind::XY, "TransX: 15, , 0\n" + xy.substr(xy.find("TransY"))},
        {"label typo", VelkorCalKind::Rotation, "Rotationsmatrix: 1, 0, 0, 0, 1, 0, 0, 0, 1\nUrsprung 1, 2, 3\n"},
        {"binary", VelkorCalKind::Rotation, std::string(WithNull, sizeof WithNull - 1) + "Ursprung: 1, 2, 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Write("bad.cal", c.text);
        services.ui.ExpectOpenFiles({path});
        services.ui.ExpectMessage("Fehler beim Laden der Kalibrationsparameter");
        VelkorCalibrationData r = Marked();
        EXPECT_EQ(orvena::scanners::LoadVelkorCalibration(c.kind, r), orvena::scanners::CalFailed);
        EXPECT_TRUE(SameRecord(r, Marked()));
        EXPECT_TRUE(services.ui.Done());
    }
    // A file that cannot be opened, and the data folder kept.
    folder.SetDataPath("/start");
    services.ui.ExpectOpenFiles({folder.Path() / "missing.cal"});
    services.ui.ExpectMessage("Fehler beim Laden der Kalibrationsparameter");
    VelkorCalibrationData r = Marked();
    EXPECT_EQ(orvena::scanners::LoadVelkorCalibration(VelkorCalKind::XY, r), orvena::scanners::CalFailed);
    EXPECT_TRUE(SameRecord(r, Marked()));
    EXPECT_EQ(folder.GetDataPath(), "/start");
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(CalibrationFileTest, AFailedSaveKeepsTheOldFileAndTheFolder)
{
    const fs::path path = Write("old.cal", "the previous file");
    folder.SetDataPath("/start");
    // A file size limit makes the write fail (its signal ignored, so the
    // write returns an error instead).
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit goes down; the hard one stays, so the process may raise the soft one
    // again afterwards. The XY text is far longer than 40 bytes and cannot be written in full.
    limited.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    services.ui.ExpectSaveFile(path);
    services.ui.ExpectMessage("Fehler beim Speichern der Kalibrierungsparameter");
    const auto result = orvena::scanners::SaveVelkorCalibration(VelkorCalKind::XY, Marked());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler are restored before the result is checked, because the limit holds for
    // every file the process writes, a test report included.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, orvena::scanners::CalFailed);
    EXPECT_EQ(ReadBytes(path), "the previous file");
    EXPECT_EQ(folder.GetDataPath(), "/start");
    // The listing proves that no partly written or temporary file stays beside the old one.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"old.cal"});

    // A folder that does not exist.
    services.ui.ExpectSaveFile(folder.Path() / "none" / "x.cal");
    services.ui.ExpectMessage("Fehler beim Speichern der Kalibrierungsparameter");
    EXPECT_EQ(orvena::scanners::SaveVelkorCalibration(VelkorCalKind::Rotation, Marked()), orvena::scanners::CalFailed);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

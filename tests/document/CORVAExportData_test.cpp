/*
 * Runs the mesh and cloud exporter against scratch folders and a scripted user interface, then
 * checks the dialog requests, status texts, messages and bytes it leaves behind. Dialog answers
 * and messages are queued before the call that consumes them, so the order of the expectations is
 * the order of events. The fixture swaps in a file host made of plain strings, through which a
 * test sets the start folders and sees which ones a dialog choice changed. Layout tests read
 * numbers at fixed offsets, while the round-trip tests send files through the importer and write
 * them again to compare bytes.
 */
#include "document/CORVAExportData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "core/CORVAApp.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Keeps the folder settings in public strings, so a test can set them before a call and read them
// after it. The job and export folders have no setter in the interface; only the working folder
// and the last export folder can be changed through it.
class ExportHost : public orvena::document::FileHost {
public:
    std::string GetDataPath() const override { return dataPath; }
    void SetDataPath(const std::string& folder) override { dataPath = folder; }
    std::string GetExportPath() const override { return exportPath; }
    std::string GetJobFolder() const override { return jobFolder; }
    std::string GetLastExportPath() const override { return lastExportPath; }
    void SetLastExportPath(const std::string& folder) override { lastExportPath = folder; }
    std::string dataPath, exportPath, jobFolder, lastExportPath;
};

class ExportTest : public DocumentFixture {
protected:
    // The host member is already constructed when this body runs, so its address can be installed
    // here. The host that was active before is kept for the destructor to put back.
    ExportTest() { previous = orvena::document::InstallFileHost(&host); }
    // This body runs before the host member is destroyed, so the installed pointer is switched
    // back while it still points to a live object.
    ~ExportTest() override { orvena::document::InstallFileHost(previous); }

    ExportHost host;
    orvena::document::FileHost* previous = nullptr;
};

// Reads a value of type T out of a file image. It copies because offsets such as 84 + 50 * t are
// not aligned for a float or an int. Bytes are taken in the machine's own order, and nothing
// checks the range, so offset + sizeof(T) must lie within the string.
template <typename T>
T At(const std::string& bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// ---- default name, dialog and command ------------------------------------------------

TEST(ExportName, BuiltFromTheOrderRecord)
{
    // The patient's name appears only when a dentist or technician follows; alone it gives
    // "Untitled_". The technician stands in for a missing dentist. Outer spaces are trimmed, inner
    // ones become underscores, and commas, path characters and line breaks are dropped. Dots turn
    // into underscores in the date but stay in a name, as in "J.".
    struct Case {
        const char *patient, *dentist, *technician, *date, *expected;
    } cases[] = {
        {"Doe", "Miller", "", "12.05.2010", "Doe_Miller_12_05_2010"},
        {"", "Miller", "", "12.05.2010", "Untitled_Miller_12_05_2010"},
        {"Doe", "", "", "", "Untitled_"},
        {"Doe", "", "Smith", "", "Doe_Smith"},
        {"Doe, J.", " Miller ", "", "", "Doe_J._Miller"},
        {"a/b\\c:d;e*f\"g", "x", "", "", "abcdefg_x"},
        {"Line\nbreak", "x", "", "", "Linebreak_x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVAExportData::BuildDefaultExportName(c.patient, c.dentist, c.technician, c.date), c.expected)
            << c.patient;
    // 600 letters and a two-byte character go in. Only the upper bound in bytes is checked, not
    // the place of the cut.
    const std::string longName = CORVAExportData::BuildDefaultExportName(std::string(600, 'a') + "\xc3\xa9", "b", "",
                                                                         "");
    EXPECT_LE(longName.size(), CORVAExportData::MaxDefaultNameLength);
}

// The dialog's title and the STL filter's label are strings 261 and 262 of
// the program's language; the pattern stays "*.stl".
TEST_F(ExportTest, DialogTextsComeFromTheStringTable)
{
    class GermanApp : public CORVAApp {
    public:
        std::string GetString(int id, const char* englishText) const override
        {
            switch (id) {
            case 261:
                return "Objekt exportieren";
            case 262:
                return "STL-Dateien (*.stl)";
            default:
                // Other ids still get the base class's text, so the override changes just the two
                // strings under test.
                return CORVAApp::GetString(id, englishText);
            }
        }
    };
    GermanApp german;
    orvena::platform::FileDialogRequest seen;
    // The request is copied out because the checks run after the dialog call has returned.
    services.ui.ExpectSaveFile([&seen](const orvena::platform::FileDialogRequest& r, std::filesystem::path& p) {
        seen = r;
        p = "/out/tray.stl";
        return true;
    });
    CObjTriMesh mesh;
    CORVAExportData exporter(&german);
    std::string path, ext;
    ASSERT_TRUE(exporter.SelectExportFile(path, ext, &mesh, false));
    EXPECT_EQ(seen.title, "Objekt exportieren");
    ASSERT_EQ(seen.filters.size(), 1u);
    EXPECT_EQ(seen.filters[0].first, "STL-Dateien (*.stl)");
    EXPECT_EQ(seen.filters[0].second, "*.stl");
}

// The same exporter is asked three times while the preferred folders are taken away one by one:
// job folder, then export folder, then working folder. The recorded requests are compared together
// at the end.
TEST_F(ExportTest, DialogStartsInTheJobExportOrWorkingFolder)
{
    doc.m_Order.m_strPatient = "Doe";
    doc.m_Order.m_strDentist = "Miller";
    doc.m_Order.m_strDate = "12.05.2010";
    host.dataPath = "/data";
    host.exportPath = "/export";
    host.jobFolder = "/job";
    CObjTriMesh mesh;
    CObjPtCloud cloud;
    std::vector<orvena::platform::FileDialogRequest> seen;
    auto answer = [&seen](const orvena::platform::FileDialogRequest& r, std::filesystem::path& p) {
        seen.push_back(r);
        // The mixed case shows that the extension comes back as typed and without its dot, "Stl"
        // and not "stl".
        p = "/out/dir/Tray.Stl";
        return true;
    };
    for (int i = 0; i < 3; ++i)
        services.ui.ExpectSaveFile(answer);
    CORVAExportData exporter;
    std::string path, ext;
    ASSERT_TRUE(exporter.SelectExportFile(path, ext, &mesh, true));
    EXPECT_EQ(path, "/out/dir/Tray.Stl");
    EXPECT_EQ(ext, "Stl");
    // A confirmed dialog moves the working folder to the folder of the chosen file.
    EXPECT_EQ(host.dataPath, "/out/dir");
    host.jobFolder.clear();
    ASSERT_TRUE(exporter.SelectExportFile(path, ext, &mesh, true));
    host.exportPath.clear();
    // The two earlier answers moved the working folder to /out/dir, so it has to be set again for
    // the third request to show where it came from.
    host.dataPath = "/data";
    ASSERT_TRUE(exporter.SelectExportFile(path, ext, &cloud, false));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].folder, "/job");
    EXPECT_EQ(seen[1].folder, "/export");
    EXPECT_EQ(seen[2].folder, "/data");
    EXPECT_EQ(seen[0].title, "Export Object");
    EXPECT_EQ(seen[0].fileName, "Doe_Miller_12_05_2010");
    ASSERT_EQ(seen[0].filters.size(), 1u);
    EXPECT_EQ(seen[0].filters[0].first, "STL-Files (*.stl)");
    EXPECT_EQ(seen[0].defaultExtension, "stl");
    EXPECT_TRUE(seen[2].filters.empty());   // not a mesh: no filter, no default extension
    EXPECT_TRUE(seen[2].defaultExtension.empty());

    // An empty path stands for a cancelled dialog.
    services.ui.ExpectSaveFile(std::filesystem::path());
    EXPECT_FALSE(exporter.SelectExportFile(path, ext, &mesh, false));
    EXPECT_EQ(host.dataPath, "/out/dir");   // unchanged by the cancelled dialog
}

// The folder of the last export is remembered: the next export starts there
// although an import has moved the working folder meanwhile, unless a job
// folder or an export folder is set, or the folder is gone.
TEST_F(ExportTest, NextExportStartsInTheFolderOfTheLastOne)
{
    // The process id keeps parallel runs apart, and the removal below clears what an aborted run
    // with the same id may have left.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("orvena-last-export-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // The folder has to exist on disk, because a remembered folder that is gone is passed over.
    std::filesystem::create_directories(root / "sent");
    const std::string sent = (root / "sent").string();
    host.dataPath = "/data";
    std::vector<std::string> folders;
    auto answer = [&](const orvena::platform::FileDialogRequest& r, std::filesystem::path& p) {
        folders.push_back(r.folder);
        p = root / "sent" / "tray.stl";
        return true;
    };
    CObjTriMesh mesh;
    CORVAExportData exporter;
    std::string path, ext;
    services.ui.ExpectSaveFile(answer);
    ASSERT_TRUE(exporter.SelectExportFile(path, ext, &mesh, false));
    EXPECT_EQ(host.lastExportPath, sent);
    struct Case {
        const char* name;
        std::string jobFolder, exportPath;
        bool preferJob;
        bool folderGone;
        std::string expected;
    } cases[] = {
        {"remembered", "", "", false, false, sent},
        {"job folder first", "/job", "", true, false, "/job"},
        {"export folder first", "", "/export", false, false, "/export"},
        {"remembered folder gone", "", "", false, true, "/scans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round must start from /scans, since the answer of the previous round moved the
        // working folder to the "sent" folder. Without this the last case could not tell the
        // fallback from the remembered folder.
        host.dataPath = "/scans";   // an import in between
        host.jobFolder = c.jobFolder;
        host.exportPath = c.exportPath;
        // The "gone" folder is never created, so this path is remembered but does not exist.
        host.lastExportPath = c.folderGone ? (root / "gone").string() : sent;
        folders.clear();
        services.ui.ExpectSaveFile(answer);
        ASSERT_TRUE(exporter.SelectExportFile(path, ext, &mesh, c.preferJob));
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0], c.expected);
        // The chosen file is always in "sent", so that folder is remembered again even when the
        // dialog started elsewhere or the old value was unusable.
        EXPECT_EQ(host.lastExportPath, sent);
    }
    std::filesystem::remove_all(root);
}

// Six objects meet five queued dialogs. The first mesh is written, the cloud is refused for its
// type, the cube once for its extension and once for a missing folder, and the strip's dialog is
// cancelled. The last mesh is there to show that a cancel ends the whole command, while a failure
// only moves on to the next object.
TEST_F(ExportTest, CommandWritesUntilCancelAndReportsWhatItCannotWrite)
{
    CObjTriMesh a = MakeTetrahedron(), b = MakeCube(), c = MakeStrip(2);
    CObjPtCloud cloud;
    services.ui.ExpectSaveFile(std::filesystem::path(dir.File("a.STL")));
    services.ui.ExpectSaveFile(std::filesystem::path(dir.File("cloud.stl")));
    services.ui.ExpectSaveFile(std::filesystem::path(dir.File("b.ply")));
    services.ui.ExpectSaveFile(std::filesystem::path(dir.File("missing/b.stl")));
    services.ui.ExpectSaveFile(std::filesystem::path());
    services.ui.ExpectMessage(dir.File("cloud.stl") + " was not written: only meshes are exported, as STL files.");
    services.ui.ExpectMessage(dir.File("b.ply") + " was not written: only meshes are exported, as STL files.");
    services.ui.ExpectMessage("Unable to write " + dir.File("missing/b.stl") + "!");
    CORVAExportData exporter;
    exporter.ExportObjectsCommand({&a, &cloud, &b, &b, &c, &a});
    // None of the refused or failed exports leaves a file behind, and "a.STL" shows that the
    // extension is accepted in upper case.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.STL"});
    // A binary STL has 80 header bytes, a 4-byte count and 50 bytes per triangle, so the four
    // faces give 284 bytes.
    EXPECT_EQ(ReadBytes(dir.File("a.STL")).size(), 84u + 50u * 4u);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.FileDialogsDone());
}

// ---- binary STL ----------------------------------------------------------------------------

TEST_F(ExportTest, BinarySTLLayout)
{
    CObjTriMesh mesh = MakeTetrahedron();
    mesh.m_vTriangles[1].nx = 7.0f;   // written as stored, not recomputed
    const std::string path = dir.File("tet.stl");
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WriteBinarySTL(path, mesh), 0);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 84u + 50u * 4u);
    EXPECT_EQ(bytes.substr(0, 22), "https://www.orvena.com");
    // The 22 characters of text are padded with spaces to the fixed 80-byte header, which puts the
    // count at offset 80.
    EXPECT_EQ(bytes.substr(22, 58), std::string(58, ' '));
    EXPECT_EQ(At<uint32_t>(bytes, 80), 4u);
    for (int t = 0; t < 4; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        // A record holds the normal (12 bytes), three corners (12 each) and a 2-byte attribute.
        // Triangle 2 therefore starts at 184, its corner 1 at 208 and its attribute at 232.
        const size_t r = 84 + 50 * static_cast<size_t>(t);
        EXPECT_EQ(At<float>(bytes, r), tri.nx);
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            EXPECT_EQ(At<float>(bytes, r + 12 + 12 * k), p.x);
            EXPECT_EQ(At<float>(bytes, r + 20 + 12 * k), p.z);
        }
        EXPECT_EQ(At<uint16_t>(bytes, r + 48), 0);
    }
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Storing data...", "Ready"}));
}

TEST_F(ExportTest, BinarySTLProgressAndEmptyMesh)
{
    CObjTriMesh mesh = MakeGrid(201, 1);   // 402 triangles
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WriteBinarySTL(dir.File("grid.stl"), mesh), 0);
    // Progress is in thousandths, rounded down: 200 * 1000 / 402 gives 497 and 401 * 1000 / 402
    // gives 997. The closing 0 resets the bar.
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{497, 997, 0}));
    CObjTriMesh empty;
    ASSERT_EQ(exporter.WriteBinarySTL(dir.File("empty.stl"), empty), 0);
    const std::string bytes = ReadBytes(dir.File("empty.stl"));
    // An empty mesh is not an error; it gives a file with just the header and a zero count.
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(At<uint32_t>(bytes, 80), 0u);
}

TEST_F(ExportTest, BinarySTLFailuresWriteNothingAndKeepThePreviousFile)
{
    CObjTriMesh mesh = MakeTetrahedron();
    CORVAExportData exporter;
    // The folder does not exist: -1 at once, status untouched.
    EXPECT_EQ(exporter.WriteBinarySTL(dir.File("no/such.stl"), mesh), -1);
    EXPECT_TRUE(services.status.Texts(0).empty());
    EXPECT_FALSE(exporter.GetLastError().empty());
    // A corner outside the points is refused before anything is written.
    const std::string path = dir.File("keep.stl");
    WriteBytes(path, "previous");
    CObjTriMesh broken = MakeTetrahedron();
    // The tetrahedron has four points, so index 99 lies outside them.
    broken.m_vTriangles[2].i1 = 99;
    EXPECT_EQ(exporter.WriteBinarySTL(path, broken), -1);
    EXPECT_EQ(ReadBytes(path), "previous");
    // A write that fails part-way leaves the previous file and no partial one.
    CObjTriMesh big = MakeGrid(200, 100);   // 40000 triangles, 2 MB
    struct sigaction ignore {
    }, saved{};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the exporter can report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &saved);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process can raise it again without privileges. The
    // file needs 84 + 40000 * 50 = 2000084 bytes and runs into the limit after about a quarter.
    small.rlim_cur = 500000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is stored and checked after the limit and the signal handler are restored, so
    // that nothing but the export runs under the small limit.
    const int result = exporter.WriteBinarySTL(path, big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadBytes(path), "previous");
    // The listing also proves that no temporary file stays beside the old one.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.stl"});
    EXPECT_NE(services.status.Texts(0).back(), "Ready");
    // The failure paths must release the wait cursor as well, or it would stay on after the error.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

// ---- round trips ----------------------------------------------------------------------------

// A mesh as a reader leaves it: vertices in order of first use, normals
// recomputed, coordinates that are not short decimals.
CObjTriMesh ReadBackMesh(const ScratchFolder& dir)
{
    CObjTriMesh sphere = MakeSphere(12, 20, 7.3f);
    for (CORVAPt& p : sphere.m_vPoints) {
        p.x += 0.1234567f;
        p.z *= 1.0001f;
    }
    // The points have moved and the writer stores normals as it finds them, so they are recomputed
    // first.
    sphere.UpdateNormals();
    CORVAExportData exporter;
    const std::string path = dir.File("seed.stl");
    // This function returns a mesh, and the ASSERT macros need a void function, hence EXPECT.
    EXPECT_EQ(exporter.WriteBinarySTL(path, sphere), 0);
    // Going through the reader once puts the points in the order a later read produces, which lets
    // the round-trip test compare point counts and colours index by index.
    CORVAImportData importer;
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadSTL(path, mesh), 0);
    return mesh;
}

using Writer = int (*)(CORVAExportData&, const std::string&, CObjTriMesh&);
using Reader = int (CORVAImportData::*)(const std::string&, CObjTriMesh&);

// Describes one format. The writer is a plain function pointer so that a lambda can adapt methods
// with different parameters, such as the PLY writer's binary flag; the readers share one signature
// and are named directly.
struct RoundTrip {
    const char* name;
    Writer write;
    Reader read;
    bool exactFirstTime;   // false for "%f" text, whose values settle after one read
    bool colours;
};

class RoundTripTest : public ExportTest, public ::testing::WithParamInterface<RoundTrip> {};

// The mesh is written to p1, read, written to p2, read and written to p3. Formats that keep full
// precision must match from p1 to p2; the text STL need only match from p2 to p3.
TEST_P(RoundTripTest, OwnFilesReadBackAndWriteAgainBitForBit)
{
    const RoundTrip& c = GetParam();
    CObjTriMesh mesh = ReadBackMesh(dir);
    if (c.colours) {
        // The odd multiplier gives different low 24 bits to different indices, up to 2^24 points,
        // so a swapped or shifted colour is noticed. The mask clears the top byte: index 1 gives
        // 0x3779B1.
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            mesh.m_vPoints[i].colour = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
        mesh.m_bVertexColors = 1;
    }
    CORVAExportData exporter;
    CORVAImportData importer;
    // One name in three folders: the ASCII STL names its solid after the file.
    for (const char* sub : {"1", "2", "3"})
        std::filesystem::create_directory(dir.Path() / sub);
    const std::string name = std::string("mesh.") + c.name;
    const std::string p1 = dir.File("1/" + name), p2 = dir.File("2/" + name), p3 = dir.File("3/" + name);
    ASSERT_EQ(c.write(exporter, p1, mesh), 0);
    CObjTriMesh back;
    ASSERT_EQ((importer.*c.read)(p1, back), 0) << importer.GetLastError();
    ASSERT_EQ(c.write(exporter, p2, back), 0);
    CObjTriMesh again;
    ASSERT_EQ((importer.*c.read)(p2, again), 0);
    ASSERT_EQ(c.write(exporter, p3, again), 0);

    EXPECT_EQ(back.GetNumTriangles(), mesh.GetNumTriangles());
    // An equal point count shows that reading neither splits shared corners nor merges separate
    // ones.
    EXPECT_EQ(back.GetNumPoints(), mesh.GetNumPoints());
    if (c.exactFirstTime) {
        EXPECT_EQ(CornerPositions(back), CornerPositions(mesh));
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
        EXPECT_TRUE(ReadBytes(p1) == ReadBytes(p2));
    } else {
        // Six decimals round by at most 0.0000005, so 1e-5 leaves room for float rounding as well.
        // A second write finds values that are already rounded and reproduces the same text.
        const auto a = CornerPositions(back), b = CornerPositions(mesh);
        for (size_t t = 0; t < a.size(); ++t)
            for (int k = 0; k < 9; ++k)
                ASSERT_NEAR(a[t][k], b[t][k], 1e-5) << t;
    }
    EXPECT_TRUE(ReadBytes(p2) == ReadBytes(p3));
    if (c.colours) {
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            ASSERT_EQ(back.m_vPoints[i].colour, mesh.m_vPoints[i].colour) << i;
        EXPECT_EQ(back.m_bVertexColors, 1);
    }
}

// "plyn" and "objn" repeat their formats without vertex colours, so both forms of the file are
// covered. The name serves as file extension and as test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTest,
    ::testing::Values(
        RoundTrip{"stlb",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteBinarySTL(p, m); },
                  &CORVAImportData::ReadSTL, true, false},
        RoundTrip{"stla",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteAsciiSTL(p, m); },
                  &CORVAImportData::ReadSTL, false, false},
        RoundTrip{"plyb",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, true); },
                  &CORVAImportData::ReadPLY, true, true},
        RoundTrip{"plya",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, false); },
                  &CORVAImportData::ReadPLY, true, true},
        RoundTrip{"plyn",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, true); },
                  &CORVAImportData::ReadPLY, true, false},
        RoundTrip{"obj", [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteOBJ(p, m); },
                  &CORVAImportData::ReadOBJ, true, true},
        RoundTrip{"objn", [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteOBJ(p, m); },
                  &CORVAImportData::ReadOBJ, true, false}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(ExportTest, AsciiSTLText)
{
    CObjTriMesh mesh = MakeStrip(1);
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WriteAsciiSTL(dir.File("strip.stl"), mesh), 0);
    const std::string text = ReadBytes(dir.File("strip.stl"));
    // The solid takes the file name without its extension, and lines end in CR LF. The 40
    // characters stop inside the normal's second number, so the third is left open here.
    EXPECT_EQ(text.substr(0, 40), "solid strip\r\nfacet normal 0.000000 0.000");
    EXPECT_NE(text.find(" outer loop\r\n    vertex 0.000000 0.000000 0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find(" endloop\r\nendfacet\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 16), "endsolid strip\r\n");
}

TEST_F(ExportTest, OFFAndRawBinaryMeshes)
{
    CObjTriMesh mesh = MakeTetrahedron();
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WriteOFF(dir.File("t.off"), mesh), 0);
    const std::string off = ReadBytes(dir.File("t.off"));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The second line counts 4 points, 4 faces and 0 edges.
    EXPECT_EQ(off.rfind("OFF\r\n4 4 0\r\n0.000000 0.000000 0.000000\r\n1.000000 0.000000", 0), 0u);
    EXPECT_NE(off.find("\r\n3 " + std::to_string(mesh.m_vTriangles[0].i0) + " "), std::string::npos);

    ASSERT_EQ(exporter.WriteBinaryMesh(dir.File("t.bin"), mesh), 0);
    const std::string raw = ReadBytes(dir.File("t.bin"));
    // Two 4-byte counts come first, then 12 bytes per point and 12 per triangle, 104 in all. Point
    // 1 starts at 20, and the third index of triangle 1 is at 8 + 48 + 12 + 8 = 76.
    ASSERT_EQ(raw.size(), 8u + 4u * 12u + 4u * 12u);
    EXPECT_EQ(At<int32_t>(raw, 0), 4);
    EXPECT_EQ(At<float>(raw, 8 + 12 + 0), mesh.m_vPoints[1].x);
    EXPECT_EQ(At<int32_t>(raw, 8 + 48 + 12 + 8), mesh.m_vTriangles[1].i2);

    ASSERT_EQ(exporter.WriteBinaryMeshWithNormals(dir.File("n.bin"), mesh), 0);
    const std::string withNormals = ReadBytes(dir.File("n.bin"));
    // Points and triangles grow to 24 bytes each. The normal follows the position in a point, so
    // nz of point 1 is at 52, but it leads the record of a triangle, so nx of triangle 1 is at
    // 128.
    ASSERT_EQ(withNormals.size(), 8u + 4u * 24u + 4u * 24u);
    EXPECT_EQ(At<float>(withNormals, 8 + 24 + 20), mesh.m_vPoints[1].nz);
    EXPECT_EQ(At<float>(withNormals, 8 + 96 + 24), mesh.m_vTriangles[1].nx);

    ASSERT_EQ(exporter.WriteBinaryMeshWithTexture(dir.File("x.bin"), mesh), 0);
    const std::string textured = ReadBytes(dir.File("x.bin"));
    ASSERT_EQ(textured.size(), raw.size() + 1);   // the texture block: "no texture"
    EXPECT_EQ(textured.back(), '\0');
}

// ---- cloud writers --------------------------------------------------------------------------

CObjPtCloud Cloud(std::initializer_list<std::array<float, 3>> points)
{
    CObjPtCloud cloud;
    for (const auto& p : points) {
        CORVAPt pt;
        pt.x = p[0], pt.y = p[1], pt.z = p[2];
        cloud.AddPoint(pt);
    }
    return cloud;
}

TEST_F(ExportTest, PointCloudTextAndBinaryFiles)
{
    // The value 1e-7 is too small for six decimals and must come out as 0.000000, not in exponent
    // form.
    CObjPtCloud cloud = Cloud({{1, 2, 3}, {-0.5f, 0, 1e-7f}});
    cloud.m_vPoints[1].nx = 1.0f;
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WriteSBP(dir.File("c.sbp"), cloud), 0);
    EXPECT_EQ(ReadBytes(dir.File("c.sbp")).size(), 28u);
    EXPECT_EQ(services.status.Texts(0).front(), "Saving cloud as sbp file...");
    const std::vector<int> progress = services.status.Progress();
    // Only the end of the list is checked: index 1 of 2 points gives 500, then the bar is reset.
    EXPECT_EQ(std::vector<int>(progress.end() - 2, progress.end()), (std::vector<int>{500, 0}));

    ASSERT_EQ(exporter.WritePtCloudXYZ(dir.File("c.xyz"), cloud), 0);
    EXPECT_EQ(ReadBytes(dir.File("c.xyz")), "1.000000 2.000000 3.000000\r\n-0.500000 0.000000 0.000000\r\n");
    ASSERT_EQ(exporter.WritePtCloudXYZNormals(dir.File("n.xyz"), cloud), 0);
    // The first line has six numbers of 8 characters, five spaces and CR LF, 55 characters, so the
    // rest is the second line.
    EXPECT_EQ(ReadBytes(dir.File("n.xyz")).substr(55), "-0.500000 0.000000 0.000000 1.000000 0.000000 0.000000\r\n");

    CObjPointCloud indexed(0, 1);
    indexed.AddNewPoint(4, 5, 6);
    ASSERT_EQ(exporter.WritePointCloudXYZ(dir.File("i.xyz"), indexed), 0);
    EXPECT_EQ(ReadBytes(dir.File("i.xyz")), "4.000000 5.000000 6.000000\r\n");

    // Both cloud classes go into one file, each under a heading whose number counts from 0.
    ASSERT_EQ(exporter.WriteCloudsText(dir.File("all.txt"), {&cloud, &indexed}), 0);
    const std::string all = ReadBytes(dir.File("all.txt"));
    EXPECT_EQ(all.substr(0, 55), "------- Next Cloud : 0Model : PointsModel1 ----------\r\n");
    EXPECT_NE(all.find("------- Next Cloud : 1Model : PointsModel1 ----------\r\n4.000000 5.000000 6.000000\r\n"),
              std::string::npos);

    CObjPtCloud empty;
    // A cloud without points still gets a complete header, with zero vertices and zero faces.
    ASSERT_EQ(exporter.WritePLY(dir.File("e.ply"), empty), 0);
    EXPECT_EQ(ReadBytes(dir.File("e.ply")),
              "ply\r\nformat ascii 1.0\r\ncomment made by Orvena\r\nelement vertex 0\r\nproperty float x\r\n"
              "property float y\r\nproperty float z\r\nelement face 0\r\nproperty list uchar int vertex_indices\r\n"
              "end_header\r\n");
    ASSERT_EQ(exporter.WritePLY(dir.File("c.ply"), cloud), 0);
    EXPECT_NE(ReadBytes(dir.File("c.ply")).find("end_header\r\n1.000000  2.000000  3.000000\r\n"), std::string::npos);
}

TEST_F(ExportTest, ScanLinesSplitAtLineStartTags)
{
    CObjPtCloud cloud = Cloud({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // A tag with 1024 set starts a new line, so the points split into 0-1 and 2-4. The rest of the
    // tag is the quality in thousandths: 1030 - 1024 = 6 becomes 0.006.
    const int32_t tags[] = {1024, 5, 1030, 7, 8};
    for (int i = 0; i < 5; ++i)
        cloud.m_vPoints[i].tag = tags[i];
    cloud.m_vPoints[0].nz = 1.0f;
    CORVAExportData exporter;
    cloud.m_nScanGridSize = 2;
    ASSERT_EQ(exporter.WriteScanLines(dir.File("s2.scn"), cloud), 0);
    const std::string s = ReadBytes(dir.File("s2.scn"));
    EXPECT_EQ(At<int32_t>(s, 0), 1);
    EXPECT_EQ(At<float>(s, 12), 1.0f);
    EXPECT_EQ(At<int32_t>(s, 16), 2);
    // The two line lengths, 2 and 3, are followed at offset 28 by the total of 5 points.
    EXPECT_EQ(At<int32_t>(s, 20), 2);
    EXPECT_EQ(At<int32_t>(s, 24), 3);
    EXPECT_EQ(At<int32_t>(s, 28), 5);
    // Behind the total at 28 come 5 * 12 bytes of positions and another 4-byte value, so the
    // quality floats start at 96 and the file ends at 116.
    const size_t quality = 28 + 4 + 60 + 4;
    ASSERT_EQ(s.size(), quality + 20);
    const float expected[] = {0.0f, 0.005f, 0.006f, 0.007f, 0.008f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At<float>(s, quality + 4 * static_cast<size_t>(i)), expected[i]);
    cloud.m_nScanGridSize = 3;
    ASSERT_EQ(exporter.WriteScanLines(dir.File("s3.scn"), cloud), 0);
    // With a grid size of 3 the tags still mark two line starts, yet the value at offset 16 is 0
    // and the export succeeds.
    EXPECT_EQ(At<int32_t>(ReadBytes(dir.File("s3.scn")), 16), 0);

    CObjPtCloud none;
    // Unlike the PLY writer, this one refuses an empty cloud and creates no file.
    EXPECT_EQ(exporter.WriteScanLines(dir.File("none.scn"), none), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.scn")));
}

TEST_F(ExportTest, PXALayout)
{
    CObjPtCloud cloud = Cloud({{1, 2, 3}});
    // Two 16-bit values are packed into one int, and the grid size below is packed the same way.
    // The file stores each pair as two ints, low half first: 9 then 7, and 640 then 480.
    cloud.m_vPoints[0].tag = (7 << 16) | 9;
    cloud.m_vPoints[0].nx = 0.25f;
    cloud.m_nScanGridSize = (480 << 16) | 640;
    cloud.m_fFrameRotation[1] = 0.5f;
    cloud.m_fFrameTranslation[2] = 9.0f;
    CORVAExportData exporter;
    ASSERT_EQ(exporter.WritePXA(dir.File("c.pxa"), cloud), 0);
    const std::string s = ReadBytes(dir.File("c.pxa"));
    // After 12 header bytes come nine rotation and three translation floats, then 24 bytes per
    // point. Rotation[1] is thus at 12 + 4 = 16 and translation[2] at 12 + 36 + 8 = 56. The point
    // starts at 60 with its position, followed by the two tag halves and nx.
    ASSERT_EQ(s.size(), 12u + 48u + 24u);
    EXPECT_EQ(At<int32_t>(s, 4), 640);
    EXPECT_EQ(At<int32_t>(s, 8), 480);
    EXPECT_EQ(At<float>(s, 16), 0.5f);
    EXPECT_EQ(At<float>(s, 56), 9.0f);
    EXPECT_EQ(At<int32_t>(s, 72), 9);
    EXPECT_EQ(At<int32_t>(s, 76), 7);
    EXPECT_EQ(At<float>(s, 80), 0.25f);
}

TEST_F(ExportTest, TriangleCloudSTLWriters)
{
    CObjTriangCloud cloud(0, true);
    auto* a = new CSTLDuplexPoint(0, 0, 0);
    auto* b = new CSTLDuplexPoint(1, 0, 0);
    auto* c = new CSTLDuplexPoint(0, 1, 0);
    auto* t = new CSTLDuplexTriangle(a, b, c);
    t->SetNormal(0, 0, 1);
    cloud.AddPoint(a);
    cloud.AddPoint(b);
    cloud.AddPoint(c);
    cloud.AddTriangle(t);
    CORVAExportData exporter;
    // The 90-letter name makes the header text longer than 80 bytes, so the test sees it cut there
    // instead of running into the count.
    const std::string longPath = dir.File(std::string(90, 'p') + ".stl");
    ASSERT_EQ(exporter.WriteTriangCloudBinarySTL(longPath, cloud), 0);
    const std::string bytes = ReadBytes(longPath);
    ASSERT_EQ(bytes.size(), 134u);
    EXPECT_EQ(bytes.substr(0, 80), ("This is the binary STL file: " + longPath).substr(0, 80));
    // The first float checked is nz of the normal, the second is x of corner 1, which starts 12 +
    // 12 bytes into the record.
    EXPECT_EQ(At<float>(bytes, 84 + 8), 1.0f);
    EXPECT_EQ(At<float>(bytes, 84 + 24), 1.0f);

    // The soup reader gives back what was written, so writing it again gives the same bytes.
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    ASSERT_EQ(importer.ReadBinarySTLTriangleCloud(longPath, soup), 0);
    // The path is part of the header, so the second write must use the same one for the bytes to
    // be equal.
    ASSERT_EQ(exporter.WriteTriangCloudBinarySTL(longPath, soup), 0);
    EXPECT_TRUE(ReadBytes(longPath) == bytes);

    ASSERT_EQ(exporter.WriteTriangCloudAsciiSTL(dir.File("tc.stl"), cloud), 0);
    CObjTriangCloud back(0, true);
    ASSERT_EQ(importer.ReadASCIISTLTriangleCloud(dir.File("tc.stl"), back), 0);
    ASSERT_EQ(back.GetNumTriangles(), 1);
    // Point 1 is the second corner, at x = 1, so the text form keeps the corner order.
    EXPECT_EQ(back.GetPoint(1)->x, 1.0f);
}

}   // namespace

// The poses of pixel-array files: the pose line read and written against
// the layout the document's scan reader reads, a failed write that leaves
// the file as it was, names that name no file, the file choice and the two
// imports, and the commands 33419 (the pose of each scan from its moved
// mesh, into its file) and 33410 "Align Scans" as the dispatcher runs them.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/ScanPoseCommands.h"
#include "support/IntraoralScanFiles.h"
#include "support/MonitorCapture.h"
#include "support/PixelArrayFiles.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::PixelArrayLayout;
using orvena::test::PixelArrayText;
using orvena::test::ReadBytes;
using orvena::test::ReadLines;

// Keeps the data folder in a public string, so a test can point the code at a folder before a call
// and read back afterwards the folder an import has stored.
class FolderHost final : public orvena::document::FileHost {
public:
    std::string GetDataPath() const override { return folder; }
    void SetDataPath(const std::string& f) override { folder = f; }
    std::string folder;
};

// A turn of 12 degrees about a slanted axis and a shift: the pose a moved
// scan has.
CORVAScanTransform KnownMotion()
{
    // The axis is (1, 2, 3) / sqrt(14), so it already has length one.
    const float axis[3] = {0.26726124f, 0.53452248f, 0.80178373f};
    const float shift[3] = {1.5f, -2.0f, 0.75f};
    return CORVAScanTransform::FromAxisAngle(axis, 12.0f, shift);
}

// Gives the twelve numbers in the order of a file's pose line: nine of the rotation, then the
// three of the shift. Tests write them as a trailer or compare them with what a reader returns.
std::vector<float> MatcherOf(const CORVAScanTransform& transform)
{
    std::vector<float> pose(12);
    transform.ToMatcher(pose.data());
    return pose;
}

// The array must hold at least twelve floats. A tolerance of 0 asks for equal numbers, which the
// cases that must yield the identity use.
void ExpectPoseNear(const float* actual, const std::vector<float>& expected, float tolerance)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(actual[i], expected[static_cast<size_t>(i)], tolerance) << "number " << i;
}

// The pose that moves nothing. It is also what the reader must return for a readable file whose
// pose line is absent or incomplete.
const std::vector<float> Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Each test gets its own scan folder, file host and document, while the application settings, the
// installed host and the dispatcher's commands are shared by the process and are put back in the
// destructor.
class ScanPoseTest : public ::testing::Test {
protected:
    ScanPoseTest() : saved(App().m_Settings)
    {
        // The settings belong to the one application object. The copy in saved is taken in the
        // initializer list, before this line changes them, or the destructor would restore the
        // changed value.
        App().m_Settings.m_RivIRO.m_fResolution = 0.1f;
        host.folder = files.Path().string();
        // The call returns the host that was installed before. It is kept because the destructor
        // must install it again.
        previousHost = orvena::document::InstallFileHost(&host);
        orvena::scanners::RegisterScanPoseCommands();
        tools.m_pDoc = &doc;
    }
    ~ScanPoseTest() override
    {
        CORVADispatcher::Unregister(cmd::AlignScans);
        CORVADispatcher::Unregister(cmd::RegisterScansToPoseFiles);
        // This runs in the destructor's body, before the member host is destroyed, so the
        // installed pointer does not outlive its object.
        orvena::document::InstallFileHost(previousHost);
        App().m_Settings = saved;
    }

    static CORVAApp& App() { return *CORVAApp::GetCurrent(); }

    std::filesystem::path WriteScan(const std::string& name, const PixelArrayLayout& layout)
    {
        // The name without the ending is the link between object and file: the commands look for
        // the object's name plus ".dat" in the host's folder. An object that shall find this file
        // must carry exactly this name.
        return files.Write(name + ".dat", PixelArrayText(layout));
    }

    // The scan of a file as the document reads it, without a pose.
    std::unique_ptr<CObjPtCloud> ReadScan(const std::filesystem::path& path)
    {
        auto cloud = std::make_unique<CObjPtCloud>();
        CORVAImportData importer;
        // A failed read is recorded and the cloud still returned. ASSERT_EQ cannot stand here,
        // since it needs a function that returns void.
        EXPECT_EQ(importer.ReadScanWithPose(path.string(), *cloud, nullptr), 0);
        return cloud;
    }

    CObjTriMesh* AddMesh(std::unique_ptr<CObjTriMesh> mesh, const std::string& name)
    {
        // The mesh is released because the document's list holds it from here on. The pointer
        // returned is for looking at the mesh and for selecting it, not for deleting it.
        CObjTriMesh* listed = mesh.release();
        doc.AddObject(nullptr, listed, 0);
        listed->SetName(name);
        return listed;
    }

    // The command as the dispatcher starts it on the selection.
    void Run(int commandId, std::vector<CORVAObject*> selection)
    {
        doc.m_Selection1 = std::move(selection);
        doc.m_nSelectionSlot = 1;
        doc.m_nCommandId = commandId;
        // A failing ASSERT leaves only this helper, and the test body goes on after the call.
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // The document's objects in list order, those with the status only when
    // one is given.
    std::vector<CORVAObject*> Listed(const char* status = nullptr) const
    {
        std::vector<CORVAObject*> listed;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
            // Without a status every object is taken. The null check comes first, so the
            // comparison never sees a null pointer.
            if (!status || o->GetStatus() == status)
                listed.push_back(o);
        }
        return listed;
    }
    int Count() const { return static_cast<int>(Listed().size()); }

    // Write protection stops an ordinary user only; the file-size limit (EFBIG
    // instead of the signal) stops the writes of any user, root included.
    template <class F>
    static void WithFilesOf16BytesAtMost(F&& run)
    {
        // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
        // ends the process. Afterwards the limit is restored first and the signal handling last,
        // for the same reason.
        struct sigaction ignore {
        }, savedAction{};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &savedAction), 0);
        struct rlimit previous {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        struct rlimit tiny = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user may
        // raise the soft one back to its old value.
        tiny.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        run();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::sigaction(SIGXFSZ, &savedAction, nullptr);
    }

    // Must be initialised before the constructor's body touches the settings, and it holds them
    // until the destructor has copied them back.
    CORVASettings saved;
    orvena::test::MonitorCapture log;
    orvena::test::ScanFileFolder files;
    FolderHost host;
    orvena::document::FileHost* previousHost = nullptr;
    CORVADoc doc;
    // Declared after doc because it takes its address. Members are destroyed in reverse order, so
    // the override ends while the document still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAJawAlignTools tools;
};

TEST_F(ScanPoseTest, AWrittenPoseReadsBackAndTheScanReaderSeesTheSamePoseAndHeights)
{
    const auto path = WriteScan("scan", {.rows = 4, .columns = 5});
    // Read before the pose is written, so the comparison at the end shows whether the write
    // disturbed the scan's points.
    const auto before = ReadScan(path);
    const std::vector<float> pose = MatcherOf(KnownMotion());
    ASSERT_EQ(tools.WritePoseToPixelArrayFile(path.string(), pose.data()), 0);

    float read[12];
    ASSERT_EQ(CORVAJawAlignTools::ReadPoseFromPixelArrayFile(path, read), 0);
    ExpectPoseNear(read, pose, 1e-6f);
    float rotation[9], translation[3];
    CObjPtCloud named;
    // The cloud stays empty, for the name alone leads to the file: "scan" in the host's folder
    // gives scan.dat, the file just written.
    named.SetName("scan");
    ASSERT_EQ(tools.ReadPoseOfObjectTransposed(named, rotation, translation), 0);
    const CORVAScanTransform known = KnownMotion();
    // The rotation comes back in the order of the transform's own R, so it is compared without
    // going through ToMatcher.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rotation[i], known.R[i], 1e-6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(translation[i], known.t[i], 1e-6f);

    // The document's reader takes the same twelve numbers and the same points.
    CObjPtCloud after;
    float scanPose[12];
    CORVAImportData importer;
    ASSERT_EQ(importer.ReadScanWithPose(path.string(), after, scanPose), 0);
    ExpectPoseNear(scanPose, pose, 1e-6f);
    ASSERT_EQ(after.GetNumPoints(), before->GetNumPoints());
    EXPECT_EQ(after.GetNumPoints(), 20);
    // The grid size holds the rows in the upper 16 bits and the columns in the lower ones: 4 *
    // 65536 + 5 = 262149 for 4 rows of 5.
    EXPECT_EQ(after.m_nScanGridSize, 4 * 65536 + 5);
    for (int i = 0; i < after.GetNumPoints(); ++i) {
        // Compared exactly, not within a tolerance: a pose line that is added must leave the text
        // of the heights alone, so they parse to the same floats.
        EXPECT_EQ(after.m_vPoints[i].z, before->m_vPoints[i].z);
        EXPECT_EQ(after.m_vPoints[i].tag, before->m_vPoints[i].tag);
    }
}

TEST_F(ScanPoseTest, TwoWritesLeaveOnePoseLineAndTheRowsAsTheyWere)
{
    // The trailer of three numbers is no pose. It stands where the pose line belongs, so the first
    // write has to replace it and not add a line after it: one size line, three rows and one
    // trailer make five lines before and after.
    const auto path = WriteScan("scan", {.rows = 3, .columns = 4, .trailer = {9, 9, 9}});
    const std::vector<std::string> original = ReadLines(path);
    ASSERT_EQ(original.size(), 5u);
    ASSERT_EQ(tools.WritePoseToPixelArrayFile(path.string(), MatcherOf(KnownMotion()).data()), 0);
    // The second pose differs from the first, so the text checked below can only come from this
    // write.
    ASSERT_EQ(tools.WritePoseToPixelArrayFile(path.string(), Identity.data()), 0);

    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i], original[i]);
    // The line is compared as text and so fixes the format: six decimals and single blanks between
    // the numbers.
    EXPECT_EQ(lines[4],
              "1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 "
              "0.000000 0.000000 0.000000");
    EXPECT_EQ(ReadBytes(path).back(), '\n');
}

// Reader and writer on the files they must refuse or read as "no pose".
TEST_F(ScanPoseTest, FilesWithoutACompletePoseAndFilesThatAreRefused)
{
    // One number short of a pose, to show that an incomplete line counts as no pose and not as an
    // error.
    std::vector<float> eleven = MatcherOf(KnownMotion());
    eleven.pop_back();
    struct Case {
        const char* what;
        std::string text;
        int readResult;   // 0: the identity
        int writeResult;
    };
    // Two kinds of trouble are kept apart. A short or non-finite pose line leaves the scan usable,
    // so reading gives 0 and the identity, and writing replaces the line. A wrong size line, a
    // header of six numbers or missing rows make the file unusable for both, and each returns -1.
    const std::vector<Case> cases = {
        {"no pose line", PixelArrayText({.rows = 2, .columns = 3}), 0, 0},
        {"eleven numbers", PixelArrayText({.rows = 2, .columns = 3, .trailer = eleven}), 0, 0},
        {"a pose number that is not finite", PixelArrayText({.rows = 1, .columns = 2}) + "1 0 0 0 1 0 0 0 nan 0 0 0\n",
         0, 0},
        {"the six-number pose header",
         PixelArrayText({.rows = 2, .columns = 3, .header = {0, 0, 0, 0, 0, 0}, .trailer = MatcherOf(KnownMotion())}),
         -1, -1},
        {"fewer rows than the size line says", "3 3\n1 2 3\n4 5 6\n", -1, -1},
        // The writer counts lines only; the row stays as it stood.
        {"a height that is not finite", "1 3\n1 inf 3\n", -1, 0},
        {"no size line", "rows columns\n1 2\n", -1, -1},
        {"a negative size", "-1 3\n", -1, -1},
        {"an empty file", "", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = files.Write("case.dat", c.text);
        // Filled with sevens, so that a reader that returns 0 without setting the array cannot
        // pass for one that gave the identity.
        float pose[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(CORVAJawAlignTools::ReadPoseFromPixelArrayFile(path, pose), c.readResult);
        if (c.readResult == 0) {
            ExpectPoseNear(pose, Identity, 0.0f);
        }
        // The write comes after the read, because a successful write gives the file a pose line
        // and would change what the reader sees.
        const int written = tools.WritePoseToPixelArrayFile(path.string(), Identity.data());
        EXPECT_EQ(written, c.writeResult);
        if (written != 0) {
            // A refused file must keep its bytes. Where the write succeeds the text has changed,
            // so the check is made for refusals only.
            EXPECT_EQ(ReadBytes(path), c.text);
        }
    }
    float pose[12];
    EXPECT_EQ(CORVAJawAlignTools::ReadPoseFromPixelArrayFile(files.Path() / "missing.dat", pose), -1);
    // The writer adds a pose to a file that exists. For a missing file it returns -1 and must not
    // create one, which the next check confirms.
    EXPECT_EQ(tools.WritePoseToPixelArrayFile((files.Path() / "missing.dat").string(), Identity.data()), -1);
    EXPECT_FALSE(std::filesystem::exists(files.Path() / "missing.dat"));
    // A folder in the file's place is no file.
    std::filesystem::create_directory(files.Path() / "folder.dat");
    EXPECT_EQ(tools.WritePoseToPixelArrayFile((files.Path() / "folder.dat").string(), Identity.data()), -1);
    EXPECT_TRUE(std::filesystem::is_directory(files.Path() / "folder.dat"));
}

TEST_F(ScanPoseTest, AWriteThatFailsLeavesTheFileAsItWas)
{
    // The file is longer than the 16 bytes allowed below, since twelve numbers with their blanks
    // already take more. A rewrite therefore has to fail part of the way.
    const auto path = WriteScan("scan", {.rows = 3, .columns = 4, .trailer = Identity});
    const std::string original = ReadBytes(path);
    int result = 0;
    // The result is carried out of the lambda and checked once the limit is lifted, as the limit
    // holds for every regular file the process writes, redirected test output included.
    WithFilesOf16BytesAtMost(
        [&] { result = tools.WritePoseToPixelArrayFile(path.string(), MatcherOf(KnownMotion()).data()); });

    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadBytes(path), original);
    // Counts what is in the folder: the scan itself is the one entry expected.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(files.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);   // no temporary file left behind
}

TEST_F(ScanPoseTest, ANameWithASeparatorOrDotDotNamesNoFile)
{
    struct Case {
        std::string name;
        bool names;
    };
    // A single dot is part of a name, but ".." is refused wherever it stands, also within "a..b".
    // Both kinds of slash are refused, and an empty name too.
    const std::vector<Case> cases = {{"scan", true},  {"scan.v2", true}, {"a/b", false},
                                     {"a\\b", false}, {"..", false},     {"../scan", false},
                                     {"a..b", false}, {"", false},       {"/tmp/scan", false}};
    for (const Case& c : cases) {
        std::filesystem::path path;
        EXPECT_EQ(CORVAJawAlignTools::PixelArrayFileOf("/data/scans", c.name, path), c.names) << c.name;
        if (c.names) {
            // The ending is added to the whole name and does not replace a part of it: "scan.v2"
            // gives /data/scans/scan.v2.dat, not scan.dat.
            EXPECT_EQ(path, std::filesystem::path("/data/scans") / (c.name + ".dat"));
        }
    }

    // The import folder is a subfolder; a scan beside it must not be reached.
    const auto outside = WriteScan("scan", {.rows = 40, .columns = 40});
    const std::string original = ReadBytes(outside);
    std::filesystem::create_directory(files.Path() / "import");
    // From this folder the name "../scan" would lead to import/../scan.dat, which is the file
    // outside. If the name were used as it stands, both commands below would find a readable scan
    // there.
    host.folder = (files.Path() / "import").string();
    auto mesh = std::make_unique<CObjTriMesh>();
    ASSERT_EQ(tools.ImportPixelArrayMesh(outside.string(), *mesh, nullptr), 0);
    // The mesh is read by its full path and gets the name only in the document, since the commands
    // go by the object's name.
    CObjTriMesh* escaping = AddMesh(std::move(mesh), "../scan");

    log.services.ui.ExpectMessage("No pixel-array file for the name ../scan");
    Run(cmd::RegisterScansToPoseFiles, {escaping});
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    log.services.ui.ExpectMessage("Error aligning ../scan");
    Run(cmd::AlignScans, {escaping});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(ReadBytes(outside), original);
    // Only the selected mesh is left in the list, so no aligned copy was made for the refused
    // name.
    EXPECT_EQ(Count(), 1);
}

TEST_F(ScanPoseTest, TheFileChoiceAndTheMeshImportReadInByteOrder)
{
    const std::vector<float> pose = MatcherOf(KnownMotion());
    // The two names differ in the case of their first letter, and the choice below lists "b.v1"
    // first. Byte order puts "B" (66) before "b" (98), whatever the order of the choice.
    const auto b = WriteScan("b.v1", {.rows = 3, .columns = 3, .trailer = pose});
    const auto B = WriteScan("B", {.rows = 2, .columns = 2});
    const auto text = files.Write("notes.txt", "3 3\n");
    // The size line promises two rows and only one follows, so this file yields no mesh.
    const auto bad = files.Write("bad.DAT", "2 2\n1 1\n");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{b, text, bad, B});
    // Emptied so that the folder found after the import can only have been stored by the import.
    host.folder.clear();
    tools.ImportPixelArrayMeshes();
    ASSERT_TRUE(log.services.ui.FileDialogsDone());
    const auto& request = log.services.ui.FileDialogs().at(0);
    EXPECT_EQ(request.title, "Import Objects");
    EXPECT_TRUE(request.allowMultiple);
    using Filter = std::pair<std::string, std::string>;
    EXPECT_EQ(request.filters, (std::vector<Filter>{{"Pixel Arrays (*.dat)", "*.dat"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(host.folder, files.Path().string());

    // "B" before "b.v1"; the text file is passed over, the short file fails.
    const std::vector<CORVAObject*> objects = Listed();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->GetName(), "B");
    EXPECT_EQ(objects[1]->GetName(), "b.v1");   // the text before the last "."
    for (CORVAObject* o : objects)
        EXPECT_EQ(o->GetStatus(), "Imported");
    const auto* mesh = static_cast<CObjTriMesh*>(objects[1]);
    EXPECT_EQ(mesh->m_nScanGridSize, 3 * 65536 + 3);
    // A full grid of 3 by 3 points has 2 * 2 squares of two triangles each, which makes 8.
    EXPECT_EQ(mesh->GetNumTriangles(), 8);
    // Without pose output the scan stays where the file puts it.
    const auto cloud = ReadScan(b);
    EXPECT_EQ(mesh->m_vPoints[0].x, cloud->m_vPoints[0].x);
    EXPECT_TRUE(log.Contains("Meshing: 9 points, 8 triangles\n")) << log.Text();

    // The pose output of one import; Cancel of the choice.
    CObjTriMesh one;
    float read[12];
    ASSERT_EQ(tools.ImportPixelArrayMesh(b.string(), one, read), 0);
    ExpectPoseNear(read, pose, 1e-6f);
    // An empty list stands for Cancel in the file dialog, for which the choice returns -1.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    std::vector<std::string> names;
    std::string folder;
    EXPECT_EQ(tools.SelectPixelArrayFiles(names, folder), -1);
}

TEST_F(ScanPoseTest, AlignScansMovesCopiesByTheirFilesPosesInOneUndoStep)
{
    const CORVAScanTransform motion = KnownMotion();
    // The dot in the name shows that the command looks for scan.v2.dat and does not cut the name
    // at its dot.
    const auto posed = WriteScan("scan.v2", {.rows = 6, .columns = 5, .trailer = MatcherOf(motion)});
    const auto plain = WriteScan("plain", {.rows = 4, .columns = 4});
    auto mesh = std::make_unique<CObjTriMesh>();
    // Imported without a pose output, so the mesh stays where the rows put it and the command has
    // the whole motion still to apply.
    ASSERT_EQ(tools.ImportPixelArrayMesh(posed.string(), *mesh, nullptr), 0);
    CObjTriMesh* moving = AddMesh(std::move(mesh), "scan.v2");
    mesh = std::make_unique<CObjTriMesh>();
    ASSERT_EQ(tools.ImportPixelArrayMesh(plain.string(), *mesh, nullptr), 0);
    CObjTriMesh* still = AddMesh(std::move(mesh), "plain");
    // No file has this name. The command must report it and still align the other two.
    CObjTriMesh* lost = AddMesh(std::make_unique<CObjTriMesh>(), "gone");

    // Cancel changes nothing.
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    Run(cmd::AlignScans, {moving, still, lost});
    EXPECT_EQ(Count(), 3);

    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Align Scans");
        // With the old data kept, the three sources stay and two copies join them, which gives the
        // five objects counted below.
        m.SetBool(pdlg::KeepOldDataCheck, true);
        return true;
    });
    log.services.ui.ExpectMessage("Error aligning gone");
    Run(cmd::AlignScans, {moving, still, lost});
    EXPECT_TRUE(log.services.ui.Done());

    const auto aligned = Listed("Aligned");
    ASSERT_EQ(aligned.size(), 2u);
    EXPECT_EQ(Count(), 5);
    // The copies are expected in the order of the selection: the posed scan first, then the plain
    // one.
    const auto* movedCopy = static_cast<CObjTriMesh*>(aligned[0]);
    const auto* stillCopy = static_cast<CObjTriMesh*>(aligned[1]);
    EXPECT_EQ(movedCopy->m_nScanGridSize, 6 * 65536 + 5);
    ASSERT_EQ(movedCopy->GetNumPoints(), moving->GetNumPoints());
    for (int i = 0; i < moving->GetNumPoints(); ++i) {
        const CORVAPt& p = moving->m_vPoints[i];
        float q[3] = {p.x, p.y, p.z};
        // Source and target are the same array, so this relies on ApplyToPoint reading all three
        // coordinates before it writes.
        motion.ApplyToPoint(q, q);
        EXPECT_NEAR(movedCopy->m_vPoints[i].x, q[0], 1e-4f);
        EXPECT_NEAR(movedCopy->m_vPoints[i].y, q[1], 1e-4f);
        EXPECT_NEAR(movedCopy->m_vPoints[i].z, q[2], 1e-4f);
    }
    // No pose line: an unmoved copy.
    ASSERT_EQ(stillCopy->GetNumPoints(), still->GetNumPoints());
    for (int i = 0; i < still->GetNumPoints(); ++i)
        EXPECT_EQ(stillCopy->m_vPoints[i].z, still->m_vPoints[i].z);
    EXPECT_TRUE(log.Contains("T =\n\t1.500\t-2.000\t0.750\n")) << log.Text();

    // One Undo has to take back both copies, which holds only if the command put them into a
    // single step.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(Listed("Aligned").empty());
}

// A mesh filtered from the file and then moved: 33419 finds the motion and
// writes it into the file (twice: still one pose line), and "Align Scans"
// brings a fresh mesh of the file onto the moved one.
TEST_F(ScanPoseTest, RegisteredPosesMoveAFreshMeshOfTheFileOntoTheMovedOne)
{
    const auto path = WriteScan("jaw", {.rows = 80, .columns = 80});
    const auto cloud = ReadScan(path);
    auto filtered = std::make_unique<CObjTriMesh>();
    // The fresh mesh further down is made from the same cloud with the same numbers. The two then
    // have the same points in the same order, and the comparison by index depends on that.
    ASSERT_EQ(tools.PreprocessAndMesh(*cloud, *filtered, 3, 2, 6.0f, 1000), 0);
    const CORVAScanTransform motion = KnownMotion();
    motion.Apply(*filtered);
    CObjTriMesh* moved = AddMesh(std::move(filtered), "jaw");
    // Opens a labelled step that stays empty. A command that opened a step of its own or recorded
    // a change would show in the label or in IsEmpty.
    doc.BeginUndoStep("Before");

    // A pose that cannot be written: the message, and the file as it was.
    const std::string original = ReadBytes(path);
    log.services.ui.ExpectMessage("Error processing mesh jaw");
    WithFilesOf16BytesAtMost([&] { Run(cmd::RegisterScansToPoseFiles, {moved}); });
    EXPECT_EQ(ReadBytes(path), original);

    Run(cmd::RegisterScansToPoseFiles, {moved});
    // The file now has a pose line from the first run. The second run must find the motion from
    // the unposed scan again and replace the line: 1 size line, 80 rows and 1 pose make 82 lines.
    Run(cmd::RegisterScansToPoseFiles, {moved});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Before");   // no step of its own
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 82u);
    float pose[12];
    ASSERT_EQ(CORVAJawAlignTools::ReadPoseFromPixelArrayFile(path, pose), 0);
    // The tolerance is wider than for a pose read back, because this one was found by matching two
    // meshes and not copied.
    ExpectPoseNear(pose, MatcherOf(motion), 1e-3f);

    auto fresh = std::make_unique<CObjTriMesh>();
    ASSERT_EQ(tools.PreprocessAndMesh(*cloud, *fresh, 3, 2, 6.0f, 1000), 0);
    // Named like the moved mesh, so that it is aligned by the pose just written to jaw.dat.
    CObjTriMesh* unmoved = AddMesh(std::move(fresh), "jaw");
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.SetBool(pdlg::KeepOldDataCheck, false);
        return true;
    });
    Run(cmd::AlignScans, {unmoved});
    const auto aligned = Listed("Aligned");
    ASSERT_EQ(aligned.size(), 1u);
    const auto* result = static_cast<CObjTriMesh*>(aligned[0]);
    ASSERT_EQ(result->GetNumPoints(), moved->GetNumPoints());
    for (int i = 0; i < result->GetNumPoints(); i += 97) {
        EXPECT_NEAR(result->m_vPoints[i].x, moved->m_vPoints[i].x, 2e-3f);
        EXPECT_NEAR(result->m_vPoints[i].y, moved->m_vPoints[i].y, 2e-3f);
        EXPECT_NEAR(result->m_vPoints[i].z, moved->m_vPoints[i].z, 2e-3f);
    }
    EXPECT_EQ(Count(), 2);   // the unmoved mesh was replaced
    // The count is 2 before and after the Undo, as the unmoved mesh comes back when its copy goes.
    // The status check is what tells the two states apart.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Listed("Aligned").empty());
}

TEST_F(ScanPoseTest, ImportedScansArePlacedByTheirFilesPosesWithThePrefix)
{
    const CORVAScanTransform motion = KnownMotion();
    const auto path = WriteScan("upper.v1", {.rows = 80, .columns = 80, .trailer = MatcherOf(motion)});
    const auto tooSmall = files.Write("crumb.dat", "4 4\n1 2\n");   // cannot be read: no mesh
    // The unreadable file comes first, to show that the import goes on after a failure and that
    // the returned count leaves it out.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{tooSmall, path});
    log.services.ui.ExpectDialog(pdlg::StringInputTemplate, [](DialogModel& m) {
        m.SetText(pdlg::StringInputText, "P_");
        return true;
    });
    CORVAJawAlignFunc func;
    func.m_pDoc = &doc;
    EXPECT_EQ(func.ImportPixelArrayScans(), 1);
    EXPECT_TRUE(log.services.ui.Done());
    const auto imported = Listed("Imported");
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0]->GetName(), "P_upper.v1");
    const auto* mesh = static_cast<CObjTriMesh*>(imported[0]);

    CObjTriMesh expected;
    // Built by hand in the order expected of the import: read, filter and mesh, then move. The
    // numbers must agree with those the import uses, or the point counts below would differ.
    ASSERT_EQ(tools.PreprocessAndMesh(*ReadScan(path), expected, 3, 2, 6.0f, 1000), 0);
    motion.Apply(expected);
    ASSERT_EQ(mesh->GetNumPoints(), expected.GetNumPoints());
    EXPECT_EQ(mesh->m_nScanGridSize, expected.m_nScanGridSize);
    for (int i = 0; i < mesh->GetNumPoints(); i += 97)
        EXPECT_NEAR(mesh->m_vPoints[i].z, expected.m_vPoints[i].z, 1e-4f);

    // Cancel of the prefix gives none; Cancel of the choice gives -1.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    log.services.ui.ExpectDialog(pdlg::StringInputTemplate, [](DialogModel&) { return false; });
    EXPECT_EQ(func.ImportPixelArrayScans(), 1);
    // The second object in the list is the one just added. It has the bare file name, since
    // cancelling the prefix does not cancel the import.
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetNext()->GetName(), "upper.v1");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_EQ(func.ImportPixelArrayScans(), -1);
}

}   // namespace

// The import of intraoral scans: the pixel-grid reader on its edge cases,
// the order and ownership of a multi-file import, the orientation flip, the
// highest part of a scanner file and the numbered scans.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "support/IntraoralScanFiles.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::GridSample;
using orvena::test::GridSamples;
using orvena::test::PixelGridText;
using orvena::test::ScanFileFolder;
using orvena::test::ScannerText;

// A flat 3 x 2 raster of spacing 1.
std::string SmallGrid()
{
    // Six samples span two cells, which become four triangles as long as the side limit is above
    // the diagonal of √2.
    return PixelGridText(GridSamples(3, 2, 1.0f, [](int, int) { return 0.0f; }));
}

// The settings belong to the one application object that all tests share. The constructor copies
// them before changing any, and the destructor puts the whole copy back, so a test may change
// settings freely.
class IntraOralImportTest : public ::testing::Test {
protected:
    IntraOralImportTest() : saved(App().m_Settings)
    {
        // A limit of 2 lets through every triangle of a flat raster of spacing 1, whose longest
        // side is about 1.41. A test that wants triangles refused lowers it.
        App().m_Settings.m_IntraOral.m_fMeshMaxSideLen = 2.0f;
        App().m_Settings.m_IntraOral.m_nInvNrv = 0;
        // Scanner files hold heights in steps of this size: a 3 in the text becomes z = 0.3 in the
        // mesh.
        App().m_Settings.m_RivIRO.m_fResolution = 0.1f;
    }
    ~IntraOralImportTest() override { App().m_Settings = saved; }

    static CORVAApp& App() { return *CORVAApp::GetCurrent(); }

    // Walks the document's linked list from the first object, so the result is in document order.
    // The pointers stay the document's property.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    // Positions of the "IMPORTED" lines in the log, in the order of `names`.
    std::vector<size_t> ImportedAt(const std::vector<std::string>& names) const
    {
        std::vector<size_t> at;
        // The line feed is part of the search, so a name does not match a longer one that begins
        // with it. A missing line gives npos.
        for (const std::string& name : names)
            at.push_back(log.Text().find("IMPORTED " + name + "\n"));
        return at;
    }

    CORVASettings saved;
    orvena::test::MonitorCapture log;
    ScanFileFolder files;
    // The override below takes the document's address, so the document has to be declared before
    // it and outlive it.
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAIntraOralFunc func;
};

TEST_F(IntraOralImportTest, GridReaderTable)
{
    // On failure the result is -1 and points counts those read before the bad line, which stay in
    // the cloud.
    struct Case {
        const char* what;
        std::string text;
        int result;
        int points;
        int raster;            // checked on success
        const char* logLine;   // checked on success
    };
    // The raster holds the rows in the upper 16 bits and the columns in the lower, each the
    // highest index plus one. The partial raster has two points, but with column 4 and row 2 as
    // its highest it counts as 5 x 3. Index 65534 gives 65535, the most that 16 bits hold; index
    // 65535 would need 65536 and is refused. An empty file counts as 1 x 1, hence 65537.
    const std::vector<Case> cases = {
        {"whole raster", SmallGrid(), 0, 6, (2 << 16) | 3, "SX: 3, SY:2\n"},
        {"no line feed after the last line", "0 0 1 2 3\n4 1 5 6 7", 0, 2, (2 << 16) | 5, "SX: 5, SY:2\n"},
        {"a trailing blank line", SmallGrid() + "\n", -1, 6, 0, nullptr},
        {"empty file", "", 0, 0, 65537, "SX: 1, SY:1\n"},
        {"partial raster", "4 0 0 0 0\n0 2 0 1 0\n", 0, 2, (3 << 16) | 5, "SX: 5, SY:3\n"},
        {"last raster column", "65534 0 0 0 0\n", 0, 1, (1 << 16) | 65535, "SX: 65535, SY:1\n"},
        {"column 65535", "0 0 0 0 0\n65535 0 0 0 0\n", -1, 1, 0, nullptr},
        {"row 65535", "0 65535 0 0 0\n", -1, 0, 0, nullptr},
        {"negative column", "-1 0 0 0 0\n", -1, 0, 0, nullptr},
        {"four values", "0 0 0 0 0\n1 0 0 0\n", -1, 1, 0, nullptr},
        {"not a number", "0 0 nan 0 0\n", -1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, as an "SX:" line from an earlier success would break
        // the check on a later failure.
        log.Clear();
        CObjPtCloud cloud;
        EXPECT_EQ(func.ReadPixelGridFile(files.Write("g.asc", c.text).string(), cloud), c.result);
        EXPECT_EQ(cloud.GetNumPoints(), c.points);
        const std::vector<std::string> texts = log.services.status.Texts(0);
        ASSERT_FALSE(texts.empty());
        // The status line returns to "Ready" after a failure too, so this is checked before the
        // cases part.
        EXPECT_EQ(texts.back(), "Ready");
        // The application skips a repeated value: 0 may not reach the bar again.
        const std::vector<int> progress = log.services.status.Progress();
        EXPECT_TRUE(progress.empty() || progress.back() == 0);
        if (c.result != 0) {
            EXPECT_FALSE(log.Contains("SX:"));
            continue;
        }
        EXPECT_EQ(cloud.m_nScanGridSize, c.raster);
        EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
    }
}

TEST_F(IntraOralImportTest, GridReaderPointsStatusAndRefusedExtensions)
{
    // These are 16 bytes with the line feed, the size that the status text below reports. The
    // coordinates are exact in binary, so they can be compared without a tolerance.
    const std::string text = "2 1 1.5 -2.25 3\n";
    CObjPtCloud cloud;
    ASSERT_EQ(func.ReadPixelGridFile(files.Write("scan.asc", text).string(), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    const CORVAPt& p = cloud.m_vPoints[0];
    // The tag packs the place in the raster as row * 65536 + column, here row 1 and column 2.
    EXPECT_EQ(p.tag, 65536 + 2);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.25f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    EXPECT_EQ(p.nx + p.ny + p.nz, 0.0f);
    const std::vector<std::string> texts = log.services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Loading scan (16 Bytes)"), texts.end());

    // The same lines under the extensions without a reader, and a missing file.
    for (const char* name : {"scan.ior", "scan.OKE", "scan.err", "missing.asc"}) {
        // The text is the one just read without error, so the extension alone makes the first
        // three fail. "OKE" is in capitals to show that case does not matter.
        CObjPtCloud other;
        const std::filesystem::path path = std::string(name) == "missing.asc" ? files.Path() / name
                                                                              : files.Write(name, text);
        EXPECT_EQ(func.ReadPixelGridFile(path.string(), other), -1) << name;
        EXPECT_EQ(other.GetNumPoints(), 0) << name;
    }
    // The extension comes back in lower case without its dot, and the dot in the folder name is
    // not mistaken for it.
    EXPECT_EQ(CORVAIntraOralFunc::GetLowerExtension("a.b/Scan.ASC"), "asc");
    EXPECT_EQ(CORVAIntraOralFunc::GetLowerExtension("noext"), "");
}

TEST_F(IntraOralImportTest, FilesAreReadInByteOrderAndTheLastOneIsReturned)
{
    const auto b = files.Write("b.asc", SmallGrid());
    const auto A = files.Write("A.stl", orvena::test::OneTriangleStl());
    const auto a = files.Write("a.dat", ScannerText(3, 3, [](int, int) { return 5.0f; }));
    // The dialog hands the files over as b, A, a. By bytes 'A' is 65, 'a' 97 and 'b' 98, so the
    // import order differs both from the choice and from an order that ignores case.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{b, A, a});
    // With false the objects go into the document, which owns them. The result is one of those and
    // must not be deleted here.
    CORVAObject* result = func.ImportIntraOralScans(false);

    const auto& request = log.services.ui.FileDialogs().at(0);
    EXPECT_EQ(request.title, "Import Intraoral Scan");
    EXPECT_TRUE(request.allowMultiple);
    using Filter = std::pair<std::string, std::string>;
    EXPECT_EQ(request.filters,
              (std::vector<Filter>{{"Scan Files (*.asc;*.stl;*.ior;*oke;*err)", "*.asc;*.stl;*.ior;*oke;*err"},
                                   {"Sir Velkor (*.dat)", "*.dat"},
                                   {"All Files (*.*)", "*.*"}}));
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->GetName(), "A");
    EXPECT_EQ(objects[1]->GetName(), "a");
    EXPECT_EQ(objects[2]->GetName(), "b");
    for (const CORVAObject* o : objects)
        EXPECT_EQ(o->GetStatus(), "Imported");
    // The last file in sorted order counts, although b was the first one chosen.
    EXPECT_EQ(result, objects[2]);
    ASSERT_NE(dynamic_cast<CObjTriMesh*>(result), nullptr);
    EXPECT_EQ(static_cast<CObjTriMesh*>(result)->GetNumTriangles(), 4);
    const std::vector<size_t> at = ImportedAt({"A", "a", "b"});
    EXPECT_NE(at[0], std::string::npos);
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    // npos is the largest size_t, so a missing line for b would still pass the comparison above.
    // This check rules that out, and with it the chain proves that all three lines are there.
    EXPECT_NE(at[2], std::string::npos);
}

TEST_F(IntraOralImportTest, KeptOutOfTheDocumentOnlyTheReturnedObjectSurvives)
{
    const auto b = files.Write("b.asc", SmallGrid());
    const auto A = files.Write("A.stl", orvena::test::OneTriangleStl());
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{b, A});
    // Here the object is not in the document, so the caller owns it and has to delete it.
    std::unique_ptr<CORVAObject> result(func.ImportScansForMerge());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetName(), "b");
    EXPECT_EQ(result->GetStatus(), "Imported");
    EXPECT_TRUE(Objects().empty());

    // A failing last file returns nothing; its predecessor is gone too (the
    // sanitizer build sees a leak otherwise). A file of an unknown kind
    // leaves the result as it was.
    const auto bad = files.Write("c.asc", "0 0 0 0\n");
    const auto text = files.Write("d.txt", "anything");
    // Both lists name b last, yet sorting puts it first: the bad c.asc or the unknown d.txt is the
    // file handled last.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{bad, b});
    EXPECT_EQ(func.ImportScansForMerge(), nullptr);
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{text, b});
    // The reset also frees the object kept from the first import.
    result.reset(func.ImportScansForMerge());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetName(), "b");
    EXPECT_TRUE(Objects().empty());

    // Cancel.
    log.services.ui.ExpectOpenFiles([](const auto&, auto&) { return false; });
    EXPECT_EQ(func.ImportScansForMerge(), nullptr);
}

TEST_F(IntraOralImportTest, AnIorFileProducesNothingAndNoLogLine)
{
    // The contents are a valid grid, so it is the extension that keeps the file from being read.
    const auto ior = files.Write("scan.ior", SmallGrid());
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{ior});
    EXPECT_EQ(func.ImportIntraOralScans(false), nullptr);
    EXPECT_TRUE(Objects().empty());
    EXPECT_FALSE(log.Contains("IMPORTED"));
}

TEST_F(IntraOralImportTest, InvertedNormalsExchangeTheSecondAndThirdCorner)
{
    // The height 0.1 * c * r makes the surface bend, so the normals differ from triangle to
    // triangle. The 4 x 3 samples span six cells and so give twelve triangles.
    const std::string path =
        files
            .Write("g.asc", PixelGridText(
                                GridSamples(4, 3, 1.0f, [](int c, int r) { return 0.1f * static_cast<float>(c * r); })))
            .string();
    // The same file is imported twice with just the normal setting changed in between, so the
    // triangles can be compared one by one.
    CObjTriMesh plain, flipped;
    ASSERT_EQ(func.ImportPixelGridMesh(path, plain), 0);
    App().m_Settings.m_IntraOral.m_nInvNrv = 1;
    ASSERT_EQ(func.ImportPixelGridMesh(path, flipped), 0);
    ASSERT_EQ(plain.GetNumTriangles(), 12);
    ASSERT_EQ(flipped.GetNumTriangles(), plain.GetNumTriangles());
    EXPECT_EQ(plain.m_nScanGridSize, (3 << 16) | 4);
    EXPECT_EQ(flipped.m_nScanGridSize, plain.m_nScanGridSize);
    for (int t = 0; t < plain.GetNumTriangles(); ++t) {
        const CORVAMeshTri& p = plain.m_vTriangles[static_cast<size_t>(t)];
        const CORVAMeshTri& f = flipped.m_vTriangles[static_cast<size_t>(t)];
        // Exchanging two corners reverses the turning direction: (0, 1, 5) becomes (0, 5, 1), and
        // the normal changes sign. The first corner and the order of the triangles stay as they
        // were.
        EXPECT_EQ(f.i0, p.i0);
        EXPECT_EQ(f.i1, p.i2);
        EXPECT_EQ(f.i2, p.i1);
        EXPECT_NEAR(f.nz, -p.nz, 1e-6f);
    }
    // No triangle fits under the side limit: the file fails.
    App().m_Settings.m_IntraOral.m_fMeshMaxSideLen = 0.5f;
    CObjTriMesh none;
    // Neighbouring samples are at least 1 apart, twice the limit, so no triangle is left. The
    // failed import leaves the mesh without points as well.
    EXPECT_EQ(func.ImportPixelGridMesh(path, none), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST_F(IntraOralImportTest, AScannerFileKeepsItsHighestPart)
{
    // Three flat blocks of 3 x 3 cells side by side with empty cells between
    // them, the middle one highest.
    const auto height = [](int, int column) {
        // The second argument is the column. Columns 3, 4, 8 and 9 get 0, which marks an empty
        // cell and separates the blocks.
        if (column <= 2)
            return 1.0f;
        if (column >= 5 && column <= 7)
            return 3.0f;
        if (column >= 10)
            return 2.0f;
        return 0.0f;
    };
    const auto path = files.Write("three.dat", ScannerText(3, 13, height));
    CObjTriMesh mesh;
    ASSERT_EQ(func.ImportRivIROScanMesh(path.string(), "three", mesh), 0);
    // A block of 3 x 3 samples has 2 x 2 squares of two triangles each. All three blocks are
    // equally large, so the count shows that one was kept but not which.
    ASSERT_EQ(mesh.GetNumTriangles(), 8);
    EXPECT_EQ(mesh.GetNumPoints(), 9);
    // The z value tells which block was kept: 3 * 0.1 = 0.3, where the others would lie at 0.1 and
    // 0.2.
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, 0.3f);
    // The raster size is still that of the whole file, 3 rows by 13 columns, although the part
    // kept is just 3 columns wide.
    EXPECT_EQ(mesh.m_nScanGridSize, (3 << 16) | 13);

    // One part stays as it is; a file that is no scan gives nothing.
    CObjTriMesh one;
    // With three columns the same height function yields the first block alone, so there is
    // nothing to choose between.
    ASSERT_EQ(func.ImportRivIROScanMesh(files.Write("one.dat", ScannerText(3, 3, height)).string(), "one", one), 0);
    EXPECT_EQ(one.GetNumTriangles(), 8);
    CObjTriMesh bad;
    EXPECT_EQ(func.ImportRivIROScanMesh(files.Write("bad.dat", "x y\n").string(), "bad", bad), -1);
    EXPECT_EQ(bad.GetNumPoints(), 0);
}

TEST_F(IntraOralImportTest, NumberedScansComeFromTheDataFolder)
{
    App().m_Settings.m_IntraOral.m_strDataPath = files.Path().string();
    // Only the first number exists in the folder, so the second call finds no file.
    files.Write("V_01.stl", orvena::test::OneTriangleStl());
    std::unique_ptr<CORVAObject> first(func.ImportNextNumberedScan());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetName(), "V_01");
    // The counter moves on after a successful import and names the next file with two digits,
    // V_02.
    EXPECT_EQ(func.m_nScanCounter, 2);
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(func.NumberedScanPath(), files.Path() / "V_02.stl");
    EXPECT_EQ(func.ImportNextNumberedScan(), nullptr);
    // A missing file leaves the counter at 2, so the same number is tried again on the next call.
    EXPECT_EQ(func.m_nScanCounter, 2);
    // Without a folder nothing is read.
    App().m_Settings.m_IntraOral.m_strDataPath.clear();
    EXPECT_EQ(func.ImportNextNumberedScan(), nullptr);
}

}   // namespace

// The range scanner's ".3d" and ".3dv" readers: frames, tags, scan codes,
// the pose, hostile headers, the synthetic scanner's files read back, and
// the document's import once the readers are installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "scanners/range/CQRXFileIO.h"
#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeScanFiles.h"
#include "support/MonitorCapture.h"
#include "support/RangeScanner.h"

namespace {

using orvena::test::RangeFileHeader;
using orvena::test::RangeScan;
using orvena::test::RangeScanDataFolder;
using orvena::test::RangeScanner;
using orvena::test::RangeScannerSetup;

constexpr int Marker = 0x51;

class RangeFileTest : public ::testing::Test {
protected:
    // The raster size is read from the application's settings, which outlive a test, so they are
    // copied first and written back in the destructor, after a failed test as well.
    RangeFileTest() : saved(App().m_Settings) {}
    ~RangeFileTest() override { App().m_Settings = saved; }
    static CORVAApp& App() { return *CORVAApp::GetCurrent(); }

    void SetRaster(int width, int height)
    {
        App().m_Settings.m_QRX.m_nWidth = width;
        App().m_Settings.m_QRX.m_nHeight = height;
    }

    // A target that already holds something, to see that failures leave it.
    static CObjPtCloud MarkedCloud()
    {
        CObjPtCloud cloud;
        CORVAPt point;
        point.tag = Marker;
        cloud.AddPoint(point);
        cloud.m_nScanGridSize = Marker;
        return cloud;
    }
    static void ExpectUnchanged(const CObjPtCloud& cloud)
    {
        ASSERT_EQ(cloud.GetNumPoints(), 1);
        EXPECT_EQ(cloud.m_vPoints[0].tag, Marker);
        EXPECT_EQ(cloud.m_nScanGridSize, Marker);
    }

    CORVASettings saved;
    orvena::test::MonitorCapture log;
    RangeScanDataFolder files;
    CORVADoc doc;
    // It is given the address of doc, so it has to be declared after doc; members are destroyed in
    // reverse order, and the override is gone before the document is.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CQRXFileIO io;
};

// Cells column by column, x = 10·c, y = r, z = 1 + c + r unless listed empty.
std::vector<float> RasterCells(int width, int height, int k, const std::vector<std::pair<int, int>>& empty = {})
{
    std::vector<float> cells;
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r) {
            bool hole = false;
            for (const auto& e : empty)
                hole = hole || (e.first == c && e.second == r);
            // In a 2 x 3 raster the last cell, column 1 and row 2, gets x = 10, y = 2 and z = 1 +
            // 1 + 2 = 4. A listed hole keeps its x and y; z = 0 alone marks it as empty. Values
            // past the third are -7, so a reader that steps by the wrong cell length picks up
            // coordinates that do not fit.
            cells.push_back(10.0f * static_cast<float>(c));
            cells.push_back(static_cast<float>(r));
            cells.push_back(hole ? 0.0f : static_cast<float>(1 + c + r));
            for (int i = 3; i < k; ++i)
                cells.push_back(-7.0f);
        }
    return cells;
}

RangeFileHeader Header(int width, int height, int k)
{
    RangeFileHeader header;
    header.width = width;
    header.height = height;
    header.valuesPerCell = k;
    return header;
}

TEST_F(RangeFileTest, BinaryGridFramesTagsAndScanCode)
{
    struct Case {
        const char* what;
        int k;
        std::vector<std::pair<int, int>> empty;
    };
    const std::vector<Case> cases = {
        {"three values per cell", 3, {}},
        {"five values per cell skip two", 5, {}},
        {"an empty cell keeps the row numbers after it", 3, {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = files.Path() / "grid.3d";
        RangeScanner::Write3DFile(path, Header(2, 3, c.k), RasterCells(2, 3, c.k, c.empty));
        CObjPtCloud cloud;
        float R[9], T[3];
        ASSERT_EQ(io.ReadBinaryGrid(path.string(), cloud, R, T), 0);
        // The raster size is packed as width + 65536 * height: 2 + 65536 * 3 = 196610. The tags
        // below have the same form with column and row, 1 + 65536 * 2 = 131073 for the last cell.
        // The reader keeps x and turns the signs of y and z, so y = 2 and z = 4 become -2 and -4.
        EXPECT_EQ(cloud.m_nScanGridSize, 196610);
        ASSERT_EQ(cloud.GetNumPoints(), 6 - static_cast<int>(c.empty.size()));
        // Column by column; the last point is column 1, row 2.
        const CORVAPt& last = cloud.m_vPoints.back();
        EXPECT_EQ(last.tag, 131073);
        EXPECT_FLOAT_EQ(last.x, 10.0f);
        EXPECT_FLOAT_EQ(last.y, -2.0f);
        EXPECT_FLOAT_EQ(last.z, -4.0f);
        EXPECT_EQ(last.nx, 1.0f);
        EXPECT_EQ(last.ny, 0.0f);
        EXPECT_EQ(last.nz, 0.0f);
        EXPECT_EQ(last.colour, 0x00D0D0C0u);
        // With 3 rows, col * 3 + row numbers the cells column by column. The number must rise from
        // point to point, which also rules out duplicates. Starting at -1 lets cell 0 pass.
        int previous = -1;
        for (const CORVAPt& p : cloud.m_vPoints) {
            const int col = p.tag & 0xFFFF, row = p.tag >> 16;
            EXPECT_GT(col * 3 + row, previous);
            previous = col * 3 + row;
            EXPECT_FLOAT_EQ(p.z, -static_cast<float>(1 + col + row));
            EXPECT_FLOAT_EQ(p.y, -static_cast<float>(row));
        }
        // Points 0 to 2 are column 0; the cell at column 1, row 0 is empty, so point 3 is row 1.
        // Its tag, 65537, comes from the cell's place in the raster, not from a count of points.
        if (!c.empty.empty()) {
            EXPECT_EQ(cloud.m_vPoints[3].tag, 1 + 65536 * 1);
        }
        // Identity M and zero t.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(R[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
        for (float v : T)
            EXPECT_EQ(v, 0.0f);
        float xmin, xmax, ymin, ymax, zmin, zmax;
        cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        EXPECT_FLOAT_EQ(xmax, 10.0f);
        EXPECT_FLOAT_EQ(zmin, -4.0f);
    }
}

TEST_F(RangeFileTest, HostileBinaryHeadersChangeNothing)
{
    struct Case {
        const char* what;
        RangeFileHeader header;
        long cellsWritten;   // floats after the header
    };
    // Width 70000 has its full data behind it, so the width itself is refused: a tag has 16 bits
    // for the column. With the largest k, 4 * k * W * H is about 3.7e19 and passes 2^64, about
    // 1.8e19, where an unsigned product would wrap to a wrong size. The last header asks for 12 *
    // 65535^2 bytes, about 51.5 GB, with 3 floats in the file, so a reader that reserved memory by
    // the header alone would ask for all of that.
    const std::vector<Case> cases = {
        {"truncated cells", Header(4, 4, 3), 4 * 4 * 3 - 1},
        {"two values per cell", Header(2, 2, 2), 2 * 2 * 3},
        {"width 70000", Header(70000, 1, 3), 70000 * 3},
        {"width 0", Header(0, 3, 3), 0},
        {"negative height", Header(2, -3, 3), 64},
        {"k so large that 4·k·W·H passes 64 bits", Header(65535, 65535, 2147483647), 64},
        {"W·H of 65535² with nothing behind", Header(65535, 65535, 3), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = files.Path() / "hostile.3d";
        RangeScanner::Write3DFile(path, c.header, std::vector<float>(static_cast<size_t>(c.cellsWritten), 1.0f));
        CObjPtCloud cloud = MarkedCloud();
        // Filled with 5 beforehand, to show that a refused file leaves the pose alone as well as
        // the cloud.
        float R[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5}, T[3] = {5, 5, 5};
        EXPECT_EQ(io.ReadBinaryGrid(path.string(), cloud, R, T), -1);
        ExpectUnchanged(cloud);
        EXPECT_EQ(R[0], 5.0f);
        EXPECT_EQ(T[2], 5.0f);
    }
    // Shorter than the header, and no file at all.
    CObjPtCloud cloud = MarkedCloud();
    EXPECT_EQ(io.ReadBinaryGrid(files.Path().string() + "/missing.3d", cloud), -1);
    const auto shortFile = files.Path() / "short.3d";
    RangeScanner::Write3DFile(shortFile, Header(1, 1, 3), {});
    std::filesystem::resize_file(shortFile, 100);
    EXPECT_EQ(io.ReadBinaryGrid(shortFile.string(), cloud), -1);
    ExpectUnchanged(cloud);
}

TEST_F(RangeFileTest, BinaryCellsThatAreNotNumbersGiveNoPoint)
{
    std::vector<float> cells = RasterCells(1, 3, 3);
    // A cell takes 3 values, so index 0 is the x of row 0 and index 5 the z of row 1. Neither cell
    // has z = 0, so a test for empty cells alone would let both through. The point of row 2 keeps
    // its own row in the tag, 2 << 16.
    cells[0] = std::nanf("");   // row 0: x not a number
    cells[5] = INFINITY;        // row 1: z infinite
    const auto path = files.Path() / "nan.3d";
    RangeScanner::Write3DFile(path, Header(1, 3, 3), cells);
    CObjPtCloud cloud;
    ASSERT_EQ(io.ReadBinaryGrid(path.string(), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 2 << 16);
}

TEST_F(RangeFileTest, TextGridLines)
{
    struct Case {
        const char* what;
        std::string text;
        int width, height;
        int result;
        int points;
    };
    // The raster size for a text file comes from the settings, and the file must supply width *
    // height lines. The first three numbers of a line are the point. In the failing rows `points`
    // is not read, since the loop moves on before it.
    const std::vector<Case> cases = {
        {"three numbers", "1 2 3\n4 5 6\n", 1, 2, 0, 2},
        {"four numbers and a comma", "1 2 3 9,\n4 5 6 9,\n", 1, 2, 0, 2},
        {"z = 0 gives no point", "1 2 0\n4 5 6\n", 1, 2, 0, 1},
        {"two numbers fail the file", "1 2 3\n4 5\n", 1, 2, -1, 1},
        {"a missing line", "1 2 3\n", 1, 2, -1, 1},
        {"no raster size (settings not confirmed)", "1 2 3\n", 0, 0, -1, 1},
        {"raster width 70000", "1 2 3\n", 70000, 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRaster(c.width, c.height);
        const auto path = files.Path() / "grid.3dv";
        // The stream is a temporary, closed at the end of this statement, so the text is written
        // out before the reader opens the file.
        std::ofstream(path) << c.text;
        CObjPtCloud cloud = MarkedCloud();
        EXPECT_EQ(io.ReadTextGrid(path.string(), cloud), c.result);
        // A file that fails in its second line has a good first line; the point from that line
        // must not reach the target either.
        if (c.result != 0) {
            ExpectUnchanged(cloud);
            continue;
        }
        // The marker point stays first: the readers append.
        ASSERT_EQ(cloud.GetNumPoints(), 1 + c.points);
        EXPECT_EQ(cloud.m_nScanGridSize, c.width + 65536 * c.height);
        const CORVAPt& last = cloud.m_vPoints.back();
        EXPECT_EQ(last.tag, 1 << 16);
        EXPECT_FLOAT_EQ(last.x, 4.0f);
        EXPECT_FLOAT_EQ(last.y, -5.0f);
        EXPECT_FLOAT_EQ(last.z, -6.0f);
        EXPECT_EQ(last.nx, 1.0f);
    }
    CObjPtCloud cloud;
    EXPECT_EQ(io.ReadTextGrid(files.Path().string() + "/missing.3dv", cloud), -1);
}

// The simulator's files give its raster cloud and its reported pose back.
TEST_F(RangeFileTest, SyntheticScansReadBack)
{
    RangeScannerSetup setup;
    // With these errors the reported pose differs from the true one, so the poses read back are
    // compared with `reported`, the one the files carry.
    setup.rotationErrorDeg = 1.0f;
    setup.translationErrorMm = 0.5f;
    const RangeScanner scanner(setup);
    CQRXTools tools;
    for (const RangeScan& scan : scanner.ScanAll({{60, 0}, {40, 135}, {25, 290}})) {
        SCOPED_TRACE(scan.rotation);
        ASSERT_GT(scan.cloud.GetNumPoints(), 300);
        const std::string name = "scan" + std::to_string(scan.index);

        CObjPtCloud binary;
        float R[9], T[3];
        ASSERT_EQ(io.ReadBinaryGrid(RangeScanner::Write3D(scan, files.Path(), name, 4).string(), binary, R, T), 0);
        ASSERT_EQ(binary.GetNumPoints(), scan.cloud.GetNumPoints());
        EXPECT_EQ(binary.m_nScanGridSize, scan.cloud.m_nScanGridSize);
        for (int i = 0; i < binary.GetNumPoints(); ++i) {
            const CORVAPt &a = binary.m_vPoints[static_cast<size_t>(i)],
                          &b = scan.cloud.m_vPoints[static_cast<size_t>(i)];
            // The binary file holds the floats themselves, so the points must agree exactly. The
            // pose read from text further down gets a tolerance, as it went through decimal
            // digits.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag && a.nx == b.nx) << i;
        }
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(R[i], scan.reported.R[i]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(T[i], scan.reported.T[i]);

        SetRaster(scan.width, scan.height);
        CObjPtCloud text;
        ASSERT_EQ(io.ReadTextGrid(RangeScanner::Write3DV(scan, files.Path(), name, true).string(), text), 0);
        ASSERT_EQ(text.GetNumPoints(), scan.cloud.GetNumPoints());
        EXPECT_EQ(text.m_vPoints.back().z, scan.cloud.m_vPoints.back().z);
        float Rt[9], Tt[3];
        // The translation comes before the rotation here, the reverse of ReadBinaryGrid.
        ASSERT_EQ(tools.ReadTrafoParams(name, Tt, Rt, true), 0);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(Rt[i], scan.reported.R[i], 1e-6f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Tt[i], scan.reported.T[i], 1e-4f);

        // Without pose errors the pose gives the scanner's tilt and rotation back.
        int tilt = 0, rotation = 0;
        // `truth` carries no pose error; the 1 degree error in `reported` could change the
        // whole-degree angles returned here.
        tools.GetTiltAndRotation(scan.truth.R, tilt, rotation);
        EXPECT_EQ(tilt, scan.tilt);
        EXPECT_EQ(rotation, scan.rotation);
    }
}

TEST_F(RangeFileTest, ScannerTruthPutsThePointsOnTheModelInsideTheScanCylinder)
{
    for (const orvena::test::RangeModel model : {orvena::test::RangeModel::Stump, orvena::test::RangeModel::Jaw}) {
        RangeScannerSetup setup;
        setup.model = model;
        setup.jawTriangles = 8000;
        const RangeScanner scanner(setup);
        // The grid is given the address of this copy, which therefore has to live as long as the
        // grid; both end with the loop body.
        CObjTriMesh surface = scanner.Model();
        const CORVAMeshGrid grid(&surface, 1.0f);
        for (const RangeScan& scan : scanner.ScanAll()) {
            ASSERT_GT(scan.cloud.GetNumPoints(), 200);
            float worst = 0.0f;
            for (const CORVAPt& p : scan.cloud.m_vPoints) {
                const float q[3] = {p.x, p.y, p.z};
                // R is stored row by row: w = R * p + T takes the point from the scanner's frame
                // into the model's, where its height and its distance from the z axis have fixed
                // limits.
                float w[3];
                for (int i = 0; i < 3; ++i)
                    w[i] = scan.truth.R[3 * i] * q[0] + scan.truth.R[3 * i + 1] * q[1] +
                           scan.truth.R[3 * i + 2] * q[2] + scan.truth.T[i];
                EXPECT_GT(w[2], 11.0f);
                EXPECT_LT(std::hypot(w[0], w[1]), 35.0f);
                float s, t, d;
                int location;
                ASSERT_NE(grid.FindNearestTriangle(w, 1.0f, s, t, d, location, false), nullptr);
                worst = std::max(worst, d);
            }
            // `worst` collects the largest distance of the scan, so a wrong pose gives one failure
            // here per scan and not one per point.
            EXPECT_LT(worst, 5e-3f) << static_cast<int>(model) << " " << scan.tilt << " " << scan.rotation;
        }
    }
}

TEST_F(RangeFileTest, LandedImporterReadsBothFormatsOnceInstalled)
{
    // The importer depends on the installed readers, so this comes before the first import.
    orvena::scanners::InstallRangeScanReaders();
    const RangeScanner scanner;
    const RangeScan scan = scanner.Scan(60, 90);
    SetRaster(scan.width, scan.height);
    const auto binary = RangeScanner::Write3D(scan, files.Path(), "a");
    const auto text = RangeScanner::Write3DV(scan, files.Path(), "b");
    CORVAImportData importer;
    importer.ImportRangeScanMeshObject(binary.string(), "a", true);
    importer.ImportRangeScanMeshObject(text.string(), "b", false);
    // The flag names the format: a ".3d" read as text fails and adds nothing.
    importer.ImportRangeScanMeshObject(binary.string(), "c", false);
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o))
            meshes.push_back(mesh);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->GetName(), "a");
    EXPECT_EQ(meshes[1]->GetName(), "b");
    for (CObjTriMesh* mesh : meshes) {
        EXPECT_EQ(mesh->GetStatus(), "Imported");
        // In a raster a square of four neighbours gives two triangles, so there are more triangles
        // than points. Meshing adds no vertices and may leave some points out, hence the limit
        // below.
        EXPECT_GT(mesh->GetNumTriangles(), scan.cloud.GetNumPoints());
        EXPECT_LE(static_cast<int>(mesh->m_vPoints.size()), scan.cloud.GetNumPoints());
    }
}

TEST_F(RangeFileTest, ImportScanFilesReadsRawScansByExtension)
{
    const RangeScanner scanner;
    const RangeScan scan = scanner.Scan(40, 45);
    SetRaster(scan.width, scan.height);
    const auto binary = RangeScanner::Write3D(scan, files.Path(), "B");
    const auto text = RangeScanner::Write3DV(scan, files.Path(), "a");
    const auto other = files.Path() / "c.txt";
    std::ofstream(other) << "1 2 3\n";
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{binary, text, other});
    // A folder that does not hold the files: the dialog must open there, and afterwards the data
    // path must be the folder of the chosen files.
    files.SetDataPath("/nowhere");
    io.m_pDoc = &doc;
    io.ImportScanFiles();
    ASSERT_EQ(log.services.ui.FileDialogs().size(), 1u);
    const auto& request = log.services.ui.FileDialogs()[0];
    EXPECT_EQ(request.title, "Import Scandata");
    EXPECT_EQ(request.folder, "/nowhere");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "Q.R.X. Scanfiles (*.3d;*.3dv)");
    EXPECT_EQ(request.filters[0].second, "*.3d;*.3dv");
    EXPECT_EQ(files.GetDataPath(), files.Path().string());
    std::vector<std::string> names;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        names.push_back(o->GetName());
        EXPECT_EQ(o->GetStatus(), "Imported");
        auto* cloud = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(cloud, nullptr);
        // Raw: in the scanner's frame, not moved by any pose.
        EXPECT_EQ(cloud->GetNumPoints(), scan.cloud.GetNumPoints());
        EXPECT_EQ(cloud->m_vPoints[0].x, scan.cloud.m_vPoints[0].x);
    }
    // The objects come in the order of the dialog's list and are named after the file without its
    // extension. The third file, a txt, adds no object.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a"}));
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
}

}   // namespace

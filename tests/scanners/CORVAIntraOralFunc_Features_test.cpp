// "FeaturePts.bin": its records, the search radius of the first mesh, the
// folder it goes to, and an old file that a failing write leaves alone.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"

namespace {

// An n x n vertex grid of the spacing at z = 0, two triangles per cell.
std::unique_ptr<CObjTriMesh> GridMesh(int n, float spacing)
{
    // Vertices go in row by row, so the one in column i of row j has index j * n + i. The tests
    // count on this order: in a 4 x 4 grid, index 15 is the far corner (3, 3) and index 14 is (2,
    // 3).
    auto mesh = std::make_unique<CObjTriMesh>();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh->AddVertex(
                orvena::test::MakePt(static_cast<float>(i) * spacing, static_cast<float>(j) * spacing, 0.0f));
    // The loops run over cells, one fewer than vertices each way; n = 1 gives a single vertex and
    // no triangles.
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            // Both triangles share the diagonal from a to a + n + 1 and turn counter-clockwise
            // seen from +z. Cell 0 of a 4 x 4 grid becomes (0, 1, 5) and (0, 5, 4); the diagonal
            // is the √2 edge in the average edge length.
            mesh->m_vTriangles.emplace_back(a, a + 1, a + n + 1);
            mesh->m_vTriangles.emplace_back(a, a + n + 1, a + n);
        }
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    return mesh;
}

std::unique_ptr<CObjPtCloud> Cloud(const std::vector<std::array<float, 3>>& points)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (const auto& q : points)
        cloud->AddPoint(orvena::test::MakePt(q[0], q[1], q[2]));
    cloud->ComputeBoundingBox();
    return cloud;
}

std::vector<int32_t> ReadInts(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as no bytes and gives an empty vector, just like an empty
    // file. Where the difference matters, a test has to ask for existence as well.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division rounds down, so one to three bytes left over at the end are dropped. The rest
    // is taken in the machine's own byte order.
    std::vector<int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// The marker points a view was given.
class MarkerView : public CORVAView {
public:
    struct Marker {
        std::array<float, 3> at;
        float size;
        int palette;
    };
    // The three coordinates are copied out, so a marker stays valid after the caller's array is
    // gone. Markers are kept in the order of the calls.
    void AddMarkerPoint(const float position[3], float pointSize, int paletteIndex) override
    {
        markers.push_back({{position[0], position[1], position[2]}, pointSize, paletteIndex});
    }
    std::vector<Marker> markers;
};

// Each test gets its own capture, document and function object. The document is declared ahead of
// the override that takes its address, so it is built first and destroyed last.
class FeaturePointFileTest : public ::testing::Test {
protected:
    std::filesystem::path Target() const { return log.services.env.userDataFolder / "FeaturePts.bin"; }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAIntraOralFunc func;
};

TEST_F(FeaturePointFileTest, SevenOfTenPointsFound)
{
    // Average edge length of the unit grid: (2 + √2) / 3 ≈ 1.138.
    const auto mesh = GridMesh(4, 1.0f);
    // Vertex indices found, in the order of the points: 0, 15, none, 5 for the third, then 14, 1,
    // 3 and 13. The second point is still found because it lies 1.0 above vertex 15, inside the
    // radius of 1.138, whereas 1.2 above vertex 0 is too far.
    const auto features = Cloud({{0.1f, 0.0f, 0.0f},
                                 {3.0f, 3.0f, 1.0f},
                                 {1.5f, 1.0f, 0.0f},   // between vertices 5 and 6: the lower index
                                 {9.0f, 9.0f, 9.0f},
                                 {2.0f, 2.9f, 0.0f},
                                 {0.0f, 0.0f, 1.2f},   // just beyond the radius
                                 {1.0f, 0.0f, 0.2f},
                                 {3.0f, 0.0f, 0.0f},
                                 {-5.0f, 0.0f, 0.0f},
                                 {1.0f, 3.0f, 0.0f}});
    MarkerView view;
    func.m_pView = &view;
    func.WriteFeaturePoints({features.get()}, {mesh.get()});
    // The view is a local that dies before the fixture's func does, so the pointer is taken back
    // once the write is over.
    func.m_pView = nullptr;
    EXPECT_EQ(func.FeaturePointsPath(), Target());
    // A marker on each vertex found, of size 3 in palette colour 0.
    ASSERT_EQ(view.markers.size(), 7u);
    EXPECT_EQ(view.markers[1].at, (std::array<float, 3>{3.0f, 3.0f, 0.0f}));
    EXPECT_EQ(view.markers[2].at, (std::array<float, 3>{1.0f, 1.0f, 0.0f}));
    for (const auto& m : view.markers) {
        EXPECT_EQ(m.size, 3.0f);
        EXPECT_EQ(m.palette, 0);
    }
    // A record is -1, the vertex count of the mesh and then one vertex index for each point found.
    // Points without a vertex leave no gap: seven hits out of ten make nine numbers.
    EXPECT_EQ(ReadInts(Target()), (std::vector<int32_t>{-1, 16, 0, 15, 5, 14, 1, 3, 13}));
    EXPECT_TRUE(log.Contains("Mesh 0: 7/10 points\n")) << log.Text();
    EXPECT_FALSE(std::filesystem::exists(log.services.env.programFolder / "FeaturePts.bin"));
}

TEST_F(FeaturePointFileTest, EveryMeshUsesTheFirstMeshsRadius)
{
    const auto fine = GridMesh(3, 1.0f);
    const auto coarse = GridMesh(3, 3.0f);   // its own radius would be 3.41
    // 2 from vertex 0 of both: found only with the coarse mesh's radius.
    const auto features = Cloud({{-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}});
    // The fine mesh sets the radius to 1.138, so the point at distance 2 is missed in both meshes.
    // The point 0.5 above vertex 0 is the single hit in each record.
    func.WriteFeaturePoints({features.get()}, {fine.get(), coarse.get()});
    EXPECT_EQ(ReadInts(Target()), (std::vector<int32_t>{-1, 9, 0, -1, 9, 0}));
    EXPECT_TRUE(log.Contains("Mesh 0: 1/2 points\nMesh 1: 1/2 points\n")) << log.Text();

    // The coarse mesh first: both get its radius.
    func.WriteFeaturePoints({features.get()}, {coarse.get(), fine.get()});
    // With the radius of 3.41 both points reach vertex 0, and an index found twice is written
    // twice. The two records also replace those of the first call; nothing is appended.
    EXPECT_EQ(ReadInts(Target()), (std::vector<int32_t>{-1, 9, 0, 0, -1, 9, 0, 0}));
}

TEST_F(FeaturePointFileTest, SelectionsThatDoNotFitGiveAnEmptyFile)
{
    const auto mesh = GridMesh(3, 1.0f);
    const auto features = Cloud({{0.0f, 0.0f, 0.0f}});
    const auto other = Cloud({{1.0f, 0.0f, 0.0f}});
    // A write that succeeds comes first, so the file has contents that the first unfitting
    // selection must clear.
    func.WriteFeaturePoints({features.get()}, {mesh.get()});
    ASSERT_FALSE(ReadInts(Target()).empty());
    // In turn: two clouds for one mesh, no mesh, a mesh in the cloud's place, and a cloud in the
    // mesh's place.
    for (const auto& [clouds, meshes] :
         std::vector<std::pair<std::vector<CORVAObject*>, std::vector<CORVAObject*>>>{{{features.get(), other.get()},
                                                                                       {mesh.get()}},
                                                                                      {{features.get()}, {}},
                                                                                      {{mesh.get()}, {mesh.get()}},
                                                                                      {{features.get()},
                                                                                       {other.get()}}}) {
        func.WriteFeaturePoints(clouds, meshes);
        EXPECT_TRUE(std::filesystem::exists(Target()));
        EXPECT_EQ(std::filesystem::file_size(Target()), 0u);
    }
}

TEST_F(FeaturePointFileTest, AFolderThatDoesNotTakeTheFileLeavesTheOldOne)
{
    const auto mesh = GridMesh(3, 1.0f);
    const auto features = Cloud({{0.0f, 0.0f, 0.0f}});
    {
        // The inner scope closes the stream, so the four bytes are on disk before the folder and
        // the file size are restricted.
        std::ofstream old(Target(), std::ios::binary);
        old << "old!";
    }
    // Write protection stops an ordinary user; the file-size limit (EFBIG
    // instead of the signal) stops the write of any user, root included.
    const std::filesystem::path folder = log.services.env.userDataFolder;
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    struct sigaction ignore {
    }, saved{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // code under test can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit tiny = previous;
    // Two bytes are less than one number of a record. Just the soft limit is lowered, since a
    // process may raise that again up to its hard limit without special rights.
    tiny.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    func.WriteFeaturePoints({features.get()}, {mesh.get()});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    ::chmod(folder.c_str(), 0755);
    // Read with the low byte first, 'o' is 0x6f, 'l' 0x6c, 'd' 0x64 and '!' 0x21.
    EXPECT_EQ(ReadInts(Target()), (std::vector<int32_t>{0x21646c6f}));   // "old!"
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++entries;
    // The old file is the one entry, so the failed write left no partial or temporary file beside
    // it.
    EXPECT_EQ(entries, 1);
}

}   // namespace

// The Velkor raw-data reader: grid order, border filter, overlap flags,
// honest failures on short, non-numeric and out-of-range data, the stream
// read in chunks, and the multi-file import.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "scanners/range/RangeScanFiles.h"
#include "scanners/velkor/CRivIROImport.h"

namespace {

namespace fs = std::filesystem;

// A grid text of `rows` lines of `columns` numbers, value(i, j) per cell.
template <class Value>
std::string GridText(int rows, int columns, Value value)
{
    std::string text;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            text += std::to_string(value(i, j));
            // A blank between cells and a line break after the last one of a row: 2 x 3 cells give
            // two lines of three numbers, the last line ended as well.
            text += j + 1 < columns ? ' ' : '\n';
        }
    }
    return text;
}

// Returns the six values of GetBoundingBox in its own order. The tests use index 0 as the lowest
// x, 1 as the highest x and 5 as the highest z.
std::vector<float> BoxOf(const CObjPtCloud& cloud)
{
    std::vector<float> box(6);
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    return box;
}

// The box the reader left is the one the cloud computes from all its points.
void ExpectBoxOfAllPoints(CObjPtCloud& cloud)
{
    // Must be read before ComputeBoundingBox, which overwrites the box the reader left; otherwise
    // the comparison would always hold.
    const std::vector<float> left = BoxOf(cloud);
    cloud.ComputeBoundingBox();
    EXPECT_EQ(left, BoxOf(cloud));
}

class VelkorReaderTest : public ::testing::Test {
protected:
    // The initialiser copies the settings before the body replaces them; the destructor puts them
    // back, as they belong to the application and not to the fixture.
    VelkorReaderTest() : saved(App().m_Settings.m_RivIRO) { SetDefaults(); }
    ~VelkorReaderTest() override { App().m_Settings.m_RivIRO = saved; }
    static CORVAApp& App() { return *CORVAApp::GetCurrent(); }
    static CORVASettings::RivIROSettings& Scanner() { return App().m_Settings.m_RivIRO; }
    // Filled by position: resolution, rows, columns, border filter, overlap width, then the
    // remaining values. SetSmall uses the same order.
    static void SetDefaults() { Scanner() = {0.025f, 678, 556, 3, 80, 5.333f, 5.473f, 15.0f, 12.0f}; }
    // With the default resolution of 0.5, a cell value v becomes the height v / 2 and neighbouring
    // cells lie 0.5 apart, which keeps the expected numbers short.
    static void SetSmall(int rows, int columns, int bfilter = 0, int bwidth = 0, float r = 0.5f)
    {
        Scanner() = {r, rows, columns, bfilter, bwidth, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path path = files.Path() / name;
        // Binary mode keeps "\r\n" and "\n" as the test wrote them. The temporary stream is closed
        // at the end of the statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Looks a cell up by position: row i, column j lies at x = -i * resolution, y = -j *
    // resolution. The 1e-4 window is far below the smallest spacing used, 0.025. The pointer
    // refers into the cloud's vector and is valid until that changes.
    static const CORVAPt* Find(const CObjPtCloud& cloud, float x, float y)
    {
        for (const CORVAPt& p : cloud.m_vPoints)
            if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f)
                return &p;
        return nullptr;
    }

    CORVASettings::RivIROSettings saved;
    orvena::platform::testing::TestServices services;
    orvena::test::RangeScanDataFolder files;
    CORVADoc doc;
    // Makes doc the current document for the import, so it is declared after doc and destroyed
    // before it.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CRivIROImport reader;
};

TEST_F(VelkorReaderTest, DefaultGridGivesPositionsBorderDropAndOverlapFlags)
{
    // Every cell non-zero, so each missing point is the border filter's.
    const std::string text = GridText(678, 556,
                                      [](int i, int j) { return i == 10 && j == 20 ? 400 : 1 + (i + j) % 7; });
    CObjPtCloud cloud;
    ASSERT_EQ(reader.ReadGridText(text, cloud), CRivIROImport::ReadOk);
    // The filter of 3 removes three rows and three columns on each side: 672 x 550 = 369600 points
    // remain.
    EXPECT_EQ(cloud.GetNumPoints(), (678 - 6) * (556 - 6));
    EXPECT_FLOAT_EQ(cloud.m_fAvgPointDistance, 0.025f);

    // The marked cell in row 10, column 20 holds 400: x = -10 * 0.025 = -0.25, y = -20 * 0.025 =
    // -0.5 and z = 400 * 0.025 = 10.
    const CORVAPt* p = Find(cloud, -0.25f, -0.5f);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->z, 10.0f);
    EXPECT_EQ(p->nx, 0.0f);
    EXPECT_EQ(p->nz, 0.0f);
    EXPECT_EQ(p->colour, 0x00D0D0C0u);
    // Row 10 lies in the band of low rows (1), column 20 in that of low columns (4); the flags add
    // up.
    EXPECT_EQ(p->tag, 1 | 4);
    // Row order: the first point is row 3, column 3.
    EXPECT_FLOAT_EQ(cloud.m_vPoints.front().x, -3 * 0.025f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints.front().y, -3 * 0.025f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].y, -4 * 0.025f);

    struct Cell {
        int row, column, tag;   // tag -1: no point
    };
    // Cells on both sides of each limit. With width 80, rows up to 80 carry 1, rows from 678 - 80
    // = 598 carry 2, columns up to 80 carry 4 and columns from 556 - 80 = 476 carry 8. Rows 3 to
    // 674 and columns 3 to 552 survive the filter.
    const Cell cells[] = {
        {80, 300, 1},  {81, 300, 0}, {598, 300, 2},  {597, 300, 0}, {80, 476, 1 | 8}, {300, 80, 4},
        {300, 475, 0}, {2, 300, -1}, {675, 300, -1}, {300, 2, -1},  {300, 553, -1},   {3, 552, 1 | 8},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        const CORVAPt* q = Find(cloud, -c.row * 0.025f, -c.column * 0.025f);
        if (c.tag < 0) {
            EXPECT_EQ(q, nullptr);
        } else {
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->tag, c.tag);
        }
    }
    const std::vector<float> box = BoxOf(cloud);
    // The last kept row is 674, and x falls as the row grows, so it gives the lowest x. The
    // highest z is the marked cell; the others reach 7 * 0.025.
    EXPECT_FLOAT_EQ(box[0], -674 * 0.025f);
    EXPECT_FLOAT_EQ(box[5], 10.0f);
    ExpectBoxOfAllPoints(cloud);
}

TEST_F(VelkorReaderTest, ZeroCellsGiveNoPointAndNegativeOnesLieBelow)
{
    SetSmall(3, 3);
    CObjPtCloud cloud;
    ASSERT_EQ(reader.ReadGridText("1 0 2\n0 -4 0\n+3 0 5", cloud), CRivIROImport::ReadOk);
    // Five of the nine cells are not zero. Zero means no measurement, not a point at height 0.
    ASSERT_EQ(cloud.GetNumPoints(), 5);
    const CORVAPt* below = Find(cloud, -0.5f, -0.5f);
    ASSERT_NE(below, nullptr);
    EXPECT_FLOAT_EQ(below->z, -2.0f);
    // Points come in reading order without the zeros: 1, 2, -4, +3, 5. Index 3 is therefore the
    // value with the plus sign, 3 * 0.5 = 1.5.
    EXPECT_FLOAT_EQ(cloud.m_vPoints[3].z, 1.5f);   // "+3"
    ExpectBoxOfAllPoints(cloud);
    // Points already in the cloud stay and count in the box.
    CORVAPt far;
    // The grid's x values are 0 or negative, so a highest x of 100 can only come from the point
    // that was there before.
    far.x = 100.0f;
    CObjPtCloud held;
    held.AddPoint(far);
    ASSERT_EQ(reader.ReadGridText("1 0 2\n0 -4 0\n+3 0 5", held), CRivIROImport::ReadOk);
    EXPECT_EQ(held.GetNumPoints(), 6);
    EXPECT_EQ(BoxOf(held)[1], 100.0f);
    ExpectBoxOfAllPoints(held);
    // A negative resolution mirrors the grid; the box still holds every point.
    Scanner().m_fResolution = -0.5f;
    CObjPtCloud mirrored;
    ASSERT_EQ(reader.ReadGridText("1 0 2\n0 -4 0\n+3 0 5", mirrored), CRivIROImport::ReadOk);
    ExpectBoxOfAllPoints(mirrored);
}

// Each text is read into a 2 x 3 grid behind one earlier point. Success adds six points; a failure
// returns -1 but keeps the points read before the bad word, so "word" ends with 1 + 2 = 3. Reading
// stops after the sixth cell, which is why surplus text does no harm.
TEST_F(VelkorReaderTest, GridTextsTable)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        int points;   // points in the cloud afterwards, the earlier one included
    };
    const std::string full = "1 2 3\n4 5 6\n";
    const Case cases[] = {
        {"exact", full, 0, 7},
        {"surplus line", full + "7 8 9\n", 0, 7},
        {"surplus word", full + "end\n", 0, 7},
        {"any white space", "1\t2\r\n3\n\n  4 5\f6", 0, 7},
        {"limits", "2147483647 -2147483648 1 1 1 1", 0, 7},
        {"one short", "1 2 3\n4 5\n", -1, 6},
        {"empty", "", -1, 1},
        {"blank", " \n\t\n", -1, 1},
        {"word", "1 2 x 4 5 6", -1, 3},
        {"glued letters", "1 2 3a 4 5 6", -1, 3},
        {"decimal", "1 2 3.5 4 5 6", -1, 3},
        {"overflow", "1 2147483648 3 4 5 6", -1, 2},
        {"underflow", "-2147483649 2 3 4 5 6", -1, 1},
        {"huge", "1 2 " + std::string(400, '9') + " 4 5 6", -1, 3},
        {"lone sign", "1 - 3 4 5 6", -1, 2},
        {"double sign", "1 +-2 3 4 5 6", -1, 2},
        {"last cell glued", "1 2 3 4 5 6x", -1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSmall(2, 3);
        CObjPtCloud cloud;
        cloud.AddPoint(CORVAPt{});
        EXPECT_EQ(reader.ReadGridText(c.text, cloud), c.result);
        EXPECT_EQ(cloud.GetNumPoints(), c.points);
        // The same through a stream.
        std::istringstream stream(c.text);
        // A second cloud with the same start, so that the stream version has to agree with the
        // text version in result and in point count.
        CObjPtCloud streamed;
        streamed.AddPoint(CORVAPt{});
        EXPECT_EQ(reader.ReadGrid(stream, streamed), c.result);
        EXPECT_EQ(streamed.GetNumPoints(), c.points);
    }
}

// Sizes of 0 or below are a success with no points. For the largest sizes rows * columns is about
// 4.6e18, so the reader must not allocate for the grid before it has numbers; it fails once the
// three given ones are used up.
TEST_F(VelkorReaderTest, UnsetOrHostileSizesReadNothingOrFailQuickly)
{
    struct Case {
        int rows, columns, bfilter, bwidth;
        const char* text;
        int result;
        int points;
    };
    const Case cases[] = {
        {0, 556, 3, 80, "1 2 3", 0, 0},
        {678, 0, 3, 80, "1 2 3", 0, 0},
        {-5, 3, 0, 0, "1 2 3", 0, 0},
        {2147483647, 2147483647, 0, 0, "1 2 3", -1, 3},   // far more cells than numbers
        {1, 3, -2147483647, 2147483647, "1 2 3", 0, 3},   // bounds in 64 bits
        {1, 3, 2, 0, "1 2 3", 0, 0},                      // the filter covers everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        SetSmall(c.rows, c.columns, c.bfilter, c.bwidth, 0.25f);
        CObjPtCloud cloud;
        EXPECT_EQ(reader.ReadGridText(c.text, cloud), c.result);
        EXPECT_EQ(cloud.GetNumPoints(), c.points);
        // The average distance is set on success even when no point was made.
        if (c.result == 0) {
            EXPECT_FLOAT_EQ(cloud.m_fAvgPointDistance, 0.25f);
        }
    }
    // Settings never set: an empty cloud with the average distance 0.
    Scanner() = {};
    CObjPtCloud cloud;
    EXPECT_EQ(reader.ReadGridText("1 2 3", cloud), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    EXPECT_EQ(cloud.m_fAvgPointDistance, 0.0f);
}

TEST_F(VelkorReaderTest, StreamChunksSplitNoNumberAndRejectAnOverlongWord)
{
    SetSmall(1, 3);
    // The second number straddles the end of the first chunk of the stream.
    const size_t chunk = size_t{1} << 20;
    // "7" and the blanks fill chunk - 3 bytes, so "123" ends the first chunk and "45" starts the
    // next. A reader that parsed each chunk alone would find 123 and 45.
    std::string text = "7" + std::string(chunk - 4, ' ') + "12345 9";
    std::istringstream stream(text);
    CObjPtCloud cloud;
    ASSERT_EQ(reader.ReadGrid(stream, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].z, 12345 * 0.5f);

    // Leading zeros longer than the chunk are no number we take.
    std::istringstream overlong("1 " + std::string(2 * chunk, '0') + "2 3");
    CObjPtCloud other;
    EXPECT_EQ(reader.ReadGrid(overlong, other), -1);
    EXPECT_EQ(other.GetNumPoints(), 1);
}

TEST_F(VelkorReaderTest, ReadRawDataReportsOnlyUnreadableGrids)
{
    SetSmall(2, 2);
    CObjPtCloud cloud;
    // A file that cannot be opened also returns -1, but shows no message; a message is expected
    // below for one whose grid is bad.
    EXPECT_EQ(reader.ReadRawData((files.Path() / "missing.dat").string(), cloud), -1);
    EXPECT_TRUE(services.ui.Messages().empty());

    const fs::path good = Write("good.dat", "1 2\r\n3 4\r\n");
    ASSERT_EQ(reader.ReadRawData(good.string(), cloud), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 4);
    // Four points were read, yet there is room for 100000: the reader reserves memory in advance.
    EXPECT_GE(cloud.m_vPoints.capacity(), size_t{100000});

    const fs::path bad = Write("bad.dat", "1 2\n3\n");
    // The exact text, line break included, has to be queued before the call. The file has three
    // numbers for four cells.
    services.ui.ExpectMessage("Fehler beim Einlesen von " + bad.string() + "\n");
    CObjPtCloud failed;
    EXPECT_EQ(reader.ReadRawData(bad.string(), failed), -1);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(VelkorReaderTest, ImportAddsEachReadableFileAndKeepsTheLastFolder)
{
    SetSmall(2, 2);
    const fs::path sub = files.Path() / "scans";
    fs::create_directories(sub);
    const fs::path one = Write("scans/X1.dat", "1 2 3 4");
    const fs::path bad = Write("scans/bad.dat", "1 2 x 4");
    const fs::path missing = sub / "gone.dat";
    const fs::path two = Write("scans/Y1.dat", "0 0 0 5");
    services.ui.ExpectOpenFiles([&](const orvena::platform::FileDialogRequest& request, std::vector<fs::path>& out) {
        EXPECT_EQ(request.title, "Import Velkor Rohdaten");
        EXPECT_TRUE(request.allowMultiple);
        EXPECT_EQ(request.folder, files.Path());
        EXPECT_EQ(request.filters.size(), 2u);
        // The bad and the missing file stand between two good ones, so Y1 is reached only if the
        // import goes on after both kinds of failure.
        out = {one, bad, missing, two};
        return true;
    });
    // One message for four files: bad.dat is reported, and gone.dat is passed over in silence.
    services.ui.ExpectMessage("Fehler beim Einlesen von " + bad.string() + "\n");
    reader.ImportRawData();
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* first = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetFirst());
    ASSERT_NE(first, nullptr);
    // The object is named after the file without folder and extension: scans/X1.dat becomes "X1".
    EXPECT_EQ(first->GetName(), "X1");
    EXPECT_EQ(first->GetStatus(), "Imported");
    EXPECT_EQ(first->GetNumPoints(), 4);
    auto* second = dynamic_cast<CObjPtCloud*>(first->GetNext());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Y1");
    EXPECT_EQ(second->GetNumPoints(), 1);
    // The folder of the chosen files becomes the data path, in place of the one the dialog was
    // opened with.
    EXPECT_EQ(files.GetDataPath(), sub.string());

    // Cancel changes nothing.
    services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    reader.ImportRawData();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(files.GetDataPath(), sub.string());
}

}   // namespace

/*
 * Checks the readers that turn text files into point clouds: a test writes a small file into its
 * own folder, reads it and compares points, flags and results. The Read methods fill a cloud held
 * by the test and return 0 or -1, while the Import methods put named objects into the fixture's
 * document. A failed read has to leave its target as it was, so some tests add one point
 * beforehand and count again afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

namespace {

using namespace orvena::test;

class TextCloudTest : public WorkspaceFixture {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        // Loops pass the same name in each round, so the file of one case takes the place of the
        // file before it.
        const std::string path = dir.File(name);
        WriteBytes(path, text);
        return path;
    }
    CORVAImportData importer;
};

// The matching library's cloud as the reader uses it.
struct MatchingCloud {
    void AddPoint(float x, float y, float z) { points.push_back({x, y, z}); }
    // Counting the calls lets a test tell one computation for the whole cloud from one for each
    // point.
    void ComputeBoundingBox() { ++boxes; }
    std::vector<std::array<float, 3>> points;
    int boxes = 0;
};

TEST_F(TextCloudTest, SixColumnsGiveNormals)
{
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadCloudWithNormals(Write("n.txt", "x y z nx ny nz\n1 2 3 0 0 1\n4 5 6 0 1 0\n"), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].ny, 1.0f);
    EXPECT_EQ(cloud.m_bHasNormals, 1);
    EXPECT_EQ(cloud.m_vPoints[0].colour, 0x00D0D0C0u);
    EXPECT_EQ(services.status.Texts(0).front(), "Loading n (39 Bytes)");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    // Three to five numbers take the last normal read (none before the first).
    CObjPtCloud mixed;
    // The first point has no earlier normal and gets nz 0. The last has four numbers, too few for
    // a normal of its own, so it repeats (0, 0, 1) from the point before. With such borrowed
    // normals in the cloud the flag stays 0.
    ASSERT_EQ(importer.ReadCloudWithNormals(Write("m.txt", "7 8 9\n1 2 3 0 0 1\n4 5 6 1\r\n"), mixed), 0);
    ASSERT_EQ(mixed.GetNumPoints(), 3);
    EXPECT_EQ(mixed.m_vPoints[0].nz, 0.0f);
    EXPECT_EQ(mixed.m_vPoints[2].nz, 1.0f);
    EXPECT_EQ(mixed.m_bHasNormals, 0);
}

TEST_F(TextCloudTest, ThreeColumnsIntoEitherCloud)
{
    // "4 5" is too short for a point and is skipped, and the 10 is ignored, so point 1 is (7, 8,
    // 9).
    const std::string path = Write("p.xyz", "# points\n1 2 3\n4 5\n7 8 9 10\n");
    CObjPointCloud cloud(0, 1);
    ASSERT_EQ(importer.ReadXYZCloud(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.GetPoint(1)->z, 9.0f);

    MatchingCloud matching;
    ASSERT_EQ(importer.ReadXYZMatchingCloud(path, matching), 0);
    ASSERT_EQ(matching.points.size(), 2u);
    EXPECT_EQ(matching.points[0][1], 2.0f);
    EXPECT_EQ(matching.boxes, 1);
}

TEST_F(TextCloudTest, TaggedLinesNeedAllTheirValues)
{
    // With commas a line needs four values, so "1, 2, 3" gives nothing; with blanks three are
    // enough and the tag stays 0. A file that yields no point still returns 0 here, unlike in
    // ReadCloudWithNormals.
    const struct {
        const char* line;
        int points;
        int tag;
    } cases[] = {
        {"1, 2, 3, 7", 1, 7}, {"1,2,3,7", 1, 7}, {"1, 2, 3", 0, 0}, {"1 2 3", 1, 0}, {"1 2", 0, 0}, {"text", 0, 0},
    };
    for (const auto& c : cases) {
        CObjPtCloud cloud;
        ASSERT_EQ(importer.ReadTaggedCloud(Write("t.txt", std::string(c.line) + "\n"), cloud), 0) << c.line;
        ASSERT_EQ(cloud.GetNumPoints(), c.points) << c.line;
        if (c.points) {
            EXPECT_EQ(cloud.m_vPoints[0].tag, c.tag) << c.line;
        }
    }
}

TEST_F(TextCloudTest, PointListStopsAtItsEnd)
{
    CObjPtCloud cloud;
    // The second list is there to catch a reader that goes on after the first "]": it would bring
    // a third point.
    const std::string text = "Shape {\r\npoint [\r\n1 2 3,\r\n4 5 6,\r\n]\r\npoint [\r\n7 8 9,\r\n]\r\n";
    ASSERT_EQ(importer.ReadPointListCloud(Write("l.wrl", text), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].x, 4.0f);

    // Without its opening line the file is refused and the cloud stays as it was.
    EXPECT_EQ(importer.ReadPointListCloud(Write("n.wrl", " point [\n1 2 3,\n"), cloud), -1);
    // One blank in front of "point [" is enough to keep it from counting as the opening line.
    EXPECT_EQ(cloud.GetNumPoints(), 2);
}

TEST_F(TextCloudTest, ParagraphTaggedPoints)
{
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadHTMLPointCloud(Write("h.html", "<html>\n  <p>1 2 3</p>\n<p>4 5</p>\n<p>6 7 8</p>"), cloud),
              0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].z, 8.0f);
}

TEST_F(TextCloudTest, NumbersThatAreNotFiniteFailTheRead)
{
    CObjPtCloud cloud;
    cloud.AddPoint(CORVAPt());
    // "1 2 3" is a good point ahead of the bad one, so a reader that filled the cloud while
    // reading would leave two points instead of one.
    EXPECT_EQ(importer.ReadCloudWithNormals(Write("nan.txt", "1 2 3\nnan 1 2\n"), cloud), -1);
    EXPECT_EQ(importer.ReadTaggedCloud(Write("inf.txt", "1, inf, 3, 4\n"), cloud), -1);
    EXPECT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(importer.ReadCloudWithNormals(dir.File("missing.txt"), cloud), -1);
}

// Files from which no point can be read fail with a reason and leave the
// cloud as it was; commas and semicolons separate numbers like blanks.
TEST_F(TextCloudTest, FilesWithoutPointsFailAndSeparatorsAreRead)
{
    // Texts with zero bytes are built with their length, since a plain C string would end at the
    // first zero. In the UTF-16 text the zero before a digit is spelled \000, because an octal
    // escape takes up to three digits and "\02" would be a single character.
    const struct {
        const char* name;
        std::string text;
    } bad[] = {
        {"empty file", ""},
        {"only a header", "x y z\n"},
        {"words", "no numbers here\nnor here\n"},
        {"a zero byte", std::string("1 2 3\n4 5 6\0\n", 13)},
        {"binary bytes", std::string("1 2 3\n") + std::string(64, '\x01') + "\xff\xfe\x80\n"},
        {"UTF-16 text", std::string("1\0 \0002\0 \0003\0\n\0", 12)},
    };
    for (const auto& c : bad) {
        const std::string path = Write("bad.txt", c.text);
        CObjPtCloud withNormals;
        withNormals.AddPoint(CORVAPt());
        EXPECT_EQ(importer.ReadCloudWithNormals(path, withNormals), -1) << c.name;
        EXPECT_FALSE(importer.GetLastError().empty()) << c.name;
        EXPECT_EQ(withNormals.GetNumPoints(), 1) << c.name;
        CObjPointCloud xyz(0, 1);
        EXPECT_EQ(importer.ReadXYZCloud(path, xyz), -1) << c.name;
        EXPECT_FALSE(importer.GetLastError().empty()) << c.name;
        EXPECT_EQ(xyz.GetNumPoints(), 0) << c.name;
        MatchingCloud matching;
        EXPECT_EQ(importer.ReadXYZMatchingCloud(path, matching), -1) << c.name;
    }

    // A comma is a separator unless semicolons do that work: "1;2;3,5" reads as 1, 2 and 3.5, but
    // "1,2,3.5" is split at its commas.
    const struct {
        const char* name;
        const char* text;
        float z;
    } separated[] = {
        {"commas", "1,2,3.5,0,0,1\n4, 5, 6, 0, 0, 1\n", 3.5f},
        {"semicolons", "1;2;3.5;0;0;1\n4;5;6;0;0;1\n", 3.5f},
        {"semicolons with decimal commas", "1;2;3,5;0;0;1\n4;5;6;0;0;1\n", 3.5f},
        {"TAB and CR-only line ends", "1\t2\t3.5\t0\t0\t1\r4\t5\t6\t0\t0\t1\r", 3.5f},
    };
    for (const auto& c : separated) {
        const std::string path = Write("sep.txt", c.text);
        CObjPtCloud withNormals;
        ASSERT_EQ(importer.ReadCloudWithNormals(path, withNormals), 0) << c.name;
        ASSERT_EQ(withNormals.GetNumPoints(), 2) << c.name;
        EXPECT_EQ(withNormals.m_vPoints[0].z, c.z) << c.name;
        EXPECT_EQ(withNormals.m_vPoints[1].nz, 1.0f) << c.name;
        EXPECT_EQ(withNormals.m_bHasNormals, 1) << c.name;
        CObjPointCloud xyz(0, 1);
        ASSERT_EQ(importer.ReadXYZCloud(path, xyz), 0) << c.name;
        ASSERT_EQ(xyz.GetNumPoints(), 2) << c.name;
        EXPECT_EQ(xyz.GetPoint(0)->z, c.z) << c.name;
        EXPECT_EQ(xyz.GetPoint(1)->x, 4.0f) << c.name;
    }
}

TEST_F(TextCloudTest, SeveralCloudsInOneFile)
{
    // A line of words closes the block before it, and the header ahead of the first point opens no
    // empty cloud. Numbers are appended to the name only when there are several clouds, as the
    // next import shows.
    importer.ImportMultiCloudObjects(Write("two.txt", "Header line\n1 2 3\n4 5 6\nNext cloud\n7 8 9\n"), "base");
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"base_1", "base_2"}));
    EXPECT_EQ(dynamic_cast<CObjPointCloud&>(*Objects()[0]).GetNumPoints(), 2);
    EXPECT_EQ(Objects()[1]->GetStatus(), "Imported");

    doc.GetObjects().DeleteAll();
    importer.ImportMultiCloudObjects(Write("one.txt", "1 2 3\n4 5 6\n"), "single");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetName(), "single");

    // An empty line after the first block ends the reading.
    doc.GetObjects().DeleteAll();
    importer.ImportMultiCloudObjects(Write("stop.txt", "1 2 3\n\nNext\n7 8 9\n"), "stop");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetName(), "stop");
}

TEST_F(TextCloudTest, ImportsAddWhateverTheKeepOutFlag)
{
    // An importer built with true still adds what its Import methods read.
    CORVAImportData keeper(true);
    keeper.ImportTaggedCloudObject(Write("k.txt", "1 2 3\n"), "kept");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetName(), "kept");
    EXPECT_EQ(Objects()[0]->GetStatus(), "Imported");
    keeper.ImportPointListCloudObject(Write("bad.wrl", "nothing\n"), "none");
    EXPECT_EQ(Objects().size(), 1u);
}

}   // namespace

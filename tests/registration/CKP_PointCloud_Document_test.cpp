// The matching library's cloud where the document and the view meet it: the
// binary point-cloud writer, the three-column reader and the view's
// temporary copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "document/DocumentTestSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "registration/matchlib/CKP_PointCloud.h"

namespace {

using namespace orvena::test;

// Copies the bytes out with memcpy rather than through a cast pointer, so the offset need not be
// aligned for T. Nothing checks the range: offset + sizeof(T) must stay within bytes.
template <typename T>
T At(const std::string& bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

class KPCloudDocumentTest : public ::testing::Test {
protected:
    // Declared before dir, so it is constructed first and destroyed last, after the scratch
    // folder.
    orvena::platform::testing::TestServices services;
    ScratchFolder dir;
};

TEST_F(KPCloudDocumentTest, BinaryWriterStoresThePointsInTheirOrder)
{
    // second stays empty to show that a cloud without points still gets its count in the file.
    CKP_PointCloud first(true), second(true);
    first.AddPoint(1.0f, 2.0f, 3.0f);
    first.AddPoint(-4.0f, 5.5f, 6.0f);
    CORVAExportData exporter;
    const std::string path = dir.File("kp.bpt");
    ASSERT_EQ(exporter.WriteBinaryPointCloudKP(path, std::vector<CKP_PointCloud*>{&first, &second}), 0);
    const std::string bytes = ReadBytes(path);
    // 256 bytes come before the cloud count, then each cloud has a 4-byte point count and 12 bytes
    // per point: 2 x 12 = 24 for first, none for second. The assertion stops the test before the
    // reads below could run past a short file.
    ASSERT_EQ(bytes.size(), 256u + 4u + 4u + 24u + 4u);
    EXPECT_EQ(At<int32_t>(bytes, 256), 2);
    EXPECT_EQ(At<int32_t>(bytes, 260), 2);
    const float expected[6] = {1.0f, 2.0f, 3.0f, -4.0f, 5.5f, 6.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(At<float>(bytes, 264 + 4 * static_cast<size_t>(i)), expected[i]) << i;
    EXPECT_EQ(At<int32_t>(bytes, 288), 0);
}

TEST_F(KPCloudDocumentTest, ThreeColumnReaderFillsTheCloudAndItsWidenedBox)
{
    const std::string path = dir.File("p.xyz");
    // The comment line and the two-column line give no point, so 7 8 3 ends up at index 1.
    WriteBytes(path, "# points\n1 2 3\n4 5\n7 8 3\n");
    CKP_PointCloud cloud(true);
    CORVAImportData importer;
    ASSERT_EQ(importer.ReadXYZMatchingCloud(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    float x, y, z;
    cloud.GetPoint(1, x, y, z);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[3], 8.0f);
    // Only z lacks extent and is widened; x from 1 and y up to 8 stay exact.
    EXPECT_EQ(b[4], 3.0f - 0.01f);   // both points at z = 3
    EXPECT_EQ(b[5], 3.0f + 0.01f);

    // A failed read leaves the cloud as it was.
    WriteBytes(path, "1 2 nan\n");
    EXPECT_EQ(importer.ReadXYZMatchingCloud(path, cloud), -1);
    EXPECT_EQ(cloud.GetNumPoints(), 2);
}

TEST_F(KPCloudDocumentTest, ViewShowsACopyOfTheCloudAsPointsOrPolyline)
{
    CKP_PointCloud cloud(true);
    cloud.AddPoint(1.0f, 2.0f, 3.0f);
    cloud.AddPoint(4.0f, 5.0f, 6.0f);
    CORVAView view;
    // The second argument picks the display: 1 gives a polyline, 0 gives points.
    view.AddTemporaryKPCloud(cloud, 1, 0x00112233u);
    view.AddTemporaryKPCloud(cloud, 0, 0x00445566u);
    // Moves the source point after both calls; a view sharing the point objects would then show x
    // = 100 instead of 1.
    cloud.GetPointObject(0)->x = 100.0f;
    ASSERT_EQ(view.GetTemporaryClouds().size(), 2u);
    const CObjPtCloud& line = *view.GetTemporaryClouds()[0];
    ASSERT_EQ(line.GetNumPoints(), 2);
    EXPECT_EQ(line.m_vPoints[0].x, 1.0f);
    EXPECT_EQ(line.m_vPoints[1].z, 6.0f);
    EXPECT_EQ(line.GetDisplayMode(), dispPolyline);
    EXPECT_EQ(line.GetColor(), 0x00112233u);
    EXPECT_EQ(view.GetTemporaryClouds()[1]->GetDisplayMode(), dispPoints);
    view.ClearTemporaryObjects();
}

}   // namespace

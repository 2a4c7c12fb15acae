// The type runs of the curve slices: cyclic runs with their valid
// neighbours, and invalid runs between two runs of one type analysed again.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

CORVAPt Point(float x, float y)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = 0.0f;
    return p;
}

// A profile with one bend of the given profile kind, a point about every
// 0.05: raised (1), up at 45 degrees to (1, 1) and on flat; flat (2), flat
// to (1, 0) and down at the slope -1.5. The slice frame moves it by (0, 1, 0)
// into the base frame.
CORVAPLInlaySlice BentSlice(int type, int profileKind = 1)
{
    CORVAPLInlaySlice slice;
    slice.Polyline = std::make_unique<CObjPtCloud>();
    const float rise = profileKind == 1 ? 0.05f : 0.0f;
    for (int i = 0; i < 20; ++i)
        slice.Polyline->AddPoint(Point(0.05f * static_cast<float>(i), rise * static_cast<float>(i)));
    for (int i = 0; i <= 20; ++i) {
        const float f = static_cast<float>(i);
        slice.Polyline->AddPoint(profileKind == 1 ? Point(1.0f + 0.05f * f, 1.0f)
                                                  : Point(1.0f + 0.03f * f, -0.045f * f));
    }
    slice.Section = std::make_unique<CObjPtCloud>(*slice.Polyline);
    slice.Translation[1] = -1.0f;
    slice.State = type;
    slice.StateIndex = 20;
    return slice;
}

std::vector<CORVAPLInlaySlice> SlicesOfTypes(const std::vector<int>& types, int profileKind = 1)
{
    std::vector<CORVAPLInlaySlice> slices;
    for (const int type : types)
        slices.push_back(BentSlice(type, profileKind));
    return slices;
}

std::string Describe(const std::vector<LinkedTypeRun>& runs)
{
    std::ostringstream text;
    for (const LinkedTypeRun& r : runs)
        text << '[' << r.from << '-' << r.to << " n" << r.count << " t" << r.type << " pre" << r.pre << " post"
             << r.post << ']';
    return text.str();
}

TEST(TypeRuns, CyclicRunsTheirNeighboursAndTheBridging)
{
    struct Row {
        std::vector<int> types;
        std::string built;
        std::string bridged;
    };
    const std::vector<Row> rows = {
        {{1, 1, -1, -1, 1, 1, 2, 2},
         "[0-1 n2 t1 pre3 post2][2-3 n2 t-1 pre-1 post-1][4-5 n2 t1 pre0 post3][6-7 n2 t2 pre2 post0]",
         "[0-5 n6 t1 pre1 post1][6-7 n2 t2 pre0 post0]"},
        {{2, 2, -1, -1, 1, 1},
         "[0-1 n2 t2 pre2 post2][2-3 n2 t-1 pre-1 post-1][4-5 n2 t1 pre0 post0]",
         "[0-1 n2 t2 pre2 post2][2-3 n2 t-1 pre-1 post-1][4-5 n2 t1 pre0 post0]"},
        {{1, 1, 2, 2, 1, 1},
         "[4-1 n4 t1 pre1 post1][2-3 n2 t2 pre0 post0]",
         "[4-1 n4 t1 pre1 post1][2-3 n2 t2 pre0 post0]"},
        {{2, 2, 2}, "[0-2 n3 t2 pre-1 post-1]", "[0-2 n3 t2 pre-1 post-1]"},
        {{1, 1, -1, -1}, "[0-1 n2 t1 pre0 post0][2-3 n2 t-1 pre-1 post-1]", "[0-3 n4 t1 pre-1 post-1]"},
        // An invalid run over the joint between two runs of one type.
        {{-1, 2, 2, 1, 1, -1},
         "[5-0 n2 t-1 pre-1 post-1][1-2 n2 t2 pre2 post2][3-4 n2 t1 pre1 post1]",
         "[5-0 n2 t-1 pre-1 post-1][1-2 n2 t2 pre2 post2][3-4 n2 t1 pre1 post1]"},
        {{}, "", ""},
    };
    CORVAPLDetectionInlay3 detector;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.types));
        std::vector<CORVAPLInlaySlice> slices = SlicesOfTypes(row.types);
        std::vector<LinkedTypeRun> runs(2);
        detector.BuildTypeRuns(slices, runs);
        EXPECT_EQ(Describe(runs), row.built);
        detector.BridgeInvalidRuns(slices, runs);
        EXPECT_EQ(Describe(runs), row.bridged);
    }
}

TEST(TypeRuns, BridgedSlicesAreAnalysedAsTheirNeighbours)
{
    CORVAPLDetectionInlay3 detector;
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        std::vector<CORVAPLInlaySlice> slices = SlicesOfTypes({type, type, -1, type, -1, 3 - type}, type);
        std::vector<LinkedTypeRun> runs;
        detector.BridgeInvalidRuns(slices, runs);
        EXPECT_EQ(slices[2].State, type);
        EXPECT_EQ(slices[4].State, -1) << "between runs of different types";
        EXPECT_FALSE(slices[4].Candidates);
        ASSERT_TRUE(slices[2].Candidates);
        ASSERT_EQ(slices[2].PointValues.size(), 41u);
        ASSERT_FALSE(slices[2].CandidateKinds.empty());
        EXPECT_EQ(slices[2].CandidateKinds[0], 9);
        // The raised profile's bend at (1, 1) or the flat profile's corner at
        // (1, 0), snapped onto the section, moved into the base frame.
        const CORVAPt& c = slices[2].Candidates->m_vPoints[0];
        EXPECT_NEAR(c.x, 1.0f, 1e-4f);
        EXPECT_NEAR(c.y, type == 1 ? 2.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(c.z, 0.0f, 1e-6f);
        EXPECT_EQ(slices[2].Section->GetCachedCloudGrid(), nullptr);
        EXPECT_EQ(runs.size(), 3u) << Describe(runs);
    }
}

TEST(TypeRuns, LogNamesEveryRun)
{
    LogCapture capture;
    CORVAPLDetectionInlay3 detector;
    detector.m_pMonitor = capture.Monitor();
    std::vector<LinkedTypeRun> runs(2);
    runs[0] = {0, 5, 6, 1, 1, 1};
    runs[1] = {6, 7, 2, 2, 0, 0};
    detector.LogTypeRuns(runs);
    EXPECT_NE(capture.Text().find("0: From 0 to 5 (num 6) type 1, pre: 1, post: 1\n"), std::string::npos);
    EXPECT_NE(capture.Text().find("1: From 6 to 7 (num 2) type 2, pre: 0, post: 0\n"), std::string::npos);
}

}   // namespace

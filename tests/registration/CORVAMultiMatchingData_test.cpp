// The matching records: parts from the projections, parameter updates about
// the run's centre, transforms out, the listings, and the fixed-point data.

#include "registration/matching/CORVAMultiMatchingData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "objects/CObjPtCloud.h"
#include "support/MonitorCapture.h"

namespace {

using Data = CORVAMultiMatchingData;

// n records without objects and the projections (row, column) given, each
// with `pairs` pairs of target (r, c, i) and sample (i, r, c).
void Fill(Data& data, int n, const std::vector<std::pair<int, int>>& projections, int pairs = 4)
{
    // Null objects give records without geometry; a test that needs a sample or a spacing sets it
    // itself.
    data.SetObjects(std::vector<CORVAObject*>(static_cast<size_t>(n), nullptr));
    // Row r is the record whose samples are projected, column c the one they land on, so {1, 0}
    // means record 1 onto record 0.
    for (auto [r, c] : projections) {
        auto* e = new Data::ProjMatrixElement;
        for (int i = 0; i < pairs; ++i) {
            // Coordinates are stored flat, three floats per pair, with target i and sample i at
            // the same offset.
            e->m_vTargets.insert(e->m_vTargets.end(), {float(r), float(c), float(i)});
            e->m_vSamples.insert(e->m_vSamples.end(), {float(i), float(r), float(c)});
        }
        data.m_Projections.Set(r, c, e);
    }
}

TEST(CORVAMultiMatchingData, PartsFollowTheProjections)
{
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<int, int>> projections;
        std::vector<std::vector<int>> parts;
        std::vector<int> slots;
    };
    // A slot is the place within a part, so it starts at 0 again in the second group, and -1 means
    // no part. In the {2, 0} case record 0 has no projection of its own and is joined through its
    // column; record 2 then takes slot 1, not 2. Without pairs there is no part at all.
    const Case cases[] = {
        {"chain", 3, {{1, 0}, {2, 1}}, {{0, 1, 2}}, {0, 1, 2}},
        {"isolated third", 3, {{1, 0}}, {{0, 1}}, {0, 1, -1}},
        {"two groups", 4, {{1, 0}, {3, 2}}, {{0, 1}, {2, 3}}, {0, 1, 0, 1}},
        {"reached only from later", 3, {{2, 0}}, {{0, 2}}, {0, -1, 1}},
        {"no pairs", 2, {}, {}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data data;
        Fill(data, c.n, c.projections);
        // Must hold before the loop, which indexes m_vParts by the expected count.
        ASSERT_EQ(data.BuildParts(), static_cast<int>(c.parts.size()));
        for (size_t p = 0; p < c.parts.size(); ++p) {
            EXPECT_EQ(data.m_vParts[p].m_vMembers, c.parts[p]);
            EXPECT_EQ(data.GetPartLocks(static_cast<int>(p)).size(), c.parts[p].size());
        }
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(data.m_vRecords[static_cast<size_t>(i)].m_nPartSlot, c.slots[static_cast<size_t>(i)]) << i;
    }
}

TEST(CORVAMultiMatchingData, PartMatrixHoldsCentredPairsBelowTheDiagonal)
{
    Data data;
    Fill(data, 3, {{1, 0}, {2, 0}, {2, 1}}, 2);
    data.m_fCentre[0] = 1.0f;
    data.m_fCentre[1] = 2.0f;
    data.m_fCentre[2] = 3.0f;
    ASSERT_EQ(data.BuildParts(), 1);
    auto& m = data.GetPartMatrix(0);
    ASSERT_EQ(m.GetRows(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.Get(r, c) != nullptr, r > c) << r << "," << c;
    const CORVAMatchMatrixElement* e = m.Get(2, 1);
    // Two pairs of three floats each.
    ASSERT_EQ(e->m_First.length, 6);
    // Target (2, 1, i) and sample (i, 2, 1) of pair i = 1, minus the centre.
    EXPECT_FLOAT_EQ(e->m_First.data[3], 1.0f);
    EXPECT_FLOAT_EQ(e->m_First.data[4], -1.0f);
    EXPECT_FLOAT_EQ(e->m_First.data[5], -2.0f);
    // The sample (1, 2, 1) minus (1, 2, 3) gives (0, 0, -2); the target (2, 1, 1) gave (1, -1, -2)
    // above.
    EXPECT_FLOAT_EQ(e->m_Second.data[3], 0.0f);
    EXPECT_FLOAT_EQ(e->m_Second.data[4], 0.0f);
    EXPECT_FLOAT_EQ(e->m_Second.data[5], -2.0f);
}

TEST(CORVAMultiMatchingData, CollectPartLeavesARecordWhosePartnersAreTaken)
{
    Data data;
    Fill(data, 3, {{1, 0}, {2, 1}});
    // The slots are set by hand instead of through BuildParts, so that the only partner of record
    // 2, record 1, is already taken.
    data.m_vRecords[0].m_nPartSlot = 0;
    data.m_vRecords[1].m_nPartSlot = 0;
    int counter = 1;
    data.CollectPart(2, counter);
    // The counter is passed by reference and must not advance when nobody joins.
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(data.m_vRecords[2].m_nPartSlot, -1);
}

TEST(CORVAMultiMatchingData, RecordNeverAdjustedGivesTheIdentity)
{
    Data data;
    Fill(data, 3, {{1, 0}});
    data.BuildParts();
    // Six values for the one moving member of the part: the shift first, then the three angles.
    // The fixed member has none.
    CMathFloatVector step(6);
    step.data[0] = 0.5f;
    data.ApplyUpdate(0, step);
    // Twelve floats for each of three records; the -7 shows any that are left unwritten.
    std::vector<float> out(36, -7.0f);
    data.GetTransforms(out.data());
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(k)], identity[k]) << k;        // fixed member
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(24 + k)], identity[k]) << k;   // in no part
    }
    // Index 21 is 12 + 9, the x shift of record 1.
    EXPECT_FLOAT_EQ(out[21], 0.5f);
}

// Two steps about the centre: the samples and the accumulated transform agree
// with the composed rigid motion; the transform goes out column by column.
TEST(CORVAMultiMatchingData, UpdatesTurnAboutTheCentreAndAccumulate)
{
    Data data;
    Fill(data, 2, {{1, 0}});
    data.m_fCentre[0] = 10.0f;
    data.m_fCentre[1] = -5.0f;
    data.m_fCentre[2] = 2.0f;
    auto sample = std::make_unique<CObjPtCloud>();
    // The first point is the centre itself, the second is the centre plus (3, 4, 5).
    const float original[2][3] = {{10.0f, -5.0f, 2.0f}, {13.0f, -1.0f, 7.0f}};
    for (const auto& p : original) {
        CORVAPt pt;
        pt.x = p[0];
        pt.y = p[1];
        pt.z = p[2];
        sample->AddPoint(pt);
    }
    // The record owns the cloud from here, so the points are read through the record below.
    data.m_vRecords[1].m_pSample = std::move(sample);
    // Must come before ApplyUpdate, which addresses the part by its index.
    data.BuildParts();
    CMathFloatVector step(6);
    step.data[2] = 1.0f;
    step.data[5] = static_cast<float>(M_PI / 2);   // a quarter turn about z
    data.ApplyUpdate(0, step);
    // The centre only moves by the translation.
    const CORVAPt& c = data.m_vRecords[1].m_pSample->m_vPoints[0];
    EXPECT_NEAR(c.x, 10.0f, 1e-5);
    EXPECT_NEAR(c.y, -5.0f, 1e-5);
    EXPECT_NEAR(c.z, 3.0f, 1e-5);
    const CORVAPt& q = data.m_vRecords[1].m_pSample->m_vPoints[1];
    // The quarter turn takes the offset (3, 4, 5) to (-4, 3, 5), and the shift lifts z by 1: (6,
    // -2, 8).
    EXPECT_NEAR(q.x, 10.0f - 4.0f, 1e-5);
    EXPECT_NEAR(q.y, -5.0f + 3.0f, 1e-5);
    EXPECT_NEAR(q.z, 8.0f, 1e-5);
    CMathFloatVector second(6);
    // The second step turns about x and so does not commute with the first, which makes the order
    // of composition visible.
    second.data[0] = 2.0f;
    second.data[3] = 0.3f;
    data.ApplyUpdate(0, second);
    std::vector<float> out(24);
    data.GetTransforms(out.data());
    const float* T = out.data() + 12;
    // The sample was moved twice in place, while T is applied once to the original points. Both
    // agree only if each step is multiplied onto the transform from the left.
    for (int i = 0; i < 2; ++i) {
        const CORVAPt& s = data.m_vRecords[1].m_pSample->m_vPoints[static_cast<size_t>(i)];
        const float* p = original[i];
        const float moved[3] = {T[0] * p[0] + T[3] * p[1] + T[6] * p[2] + T[9],
                                T[1] * p[0] + T[4] * p[1] + T[7] * p[2] + T[10],
                                T[2] * p[0] + T[5] * p[1] + T[8] * p[2] + T[11]};
        EXPECT_NEAR(s.x, moved[0], 1e-4);
        EXPECT_NEAR(s.y, moved[1], 1e-4);
        EXPECT_NEAR(s.z, moved[2], 1e-4);
    }
    // Column by column: after a quarter turn about z the first column is the
    // image of x, (0, 1, 0) turned about x by 0.3.
    EXPECT_NEAR(T[0], 0.0f, 1e-6);
    EXPECT_NEAR(T[1], std::cos(0.3f), 1e-6);
    // Composed the other way round, the x axis would end at (0, 1, 0) and this value would be 0.
    EXPECT_NEAR(T[2], std::sin(0.3f), 1e-6);
}

TEST(CORVAMultiMatchingData, SearchRadiiFollowTheColumnsSpacing)
{
    Data data;
    Fill(data, 2, {});
    data.m_vRecords[0].m_fAvgPointDistance = 0.5f;
    data.m_vRecords[1].m_fAvgPointDistance = 2.0f;
    orvena::test::MonitorCapture log;
    data.m_bLog = true;
    data.SetSearchRadii(10.0f);
    // Factor times the spacing of the column's record: 10 · 0.5 for column 0 and 10 · 2 for column
    // 1.
    EXPECT_FLOAT_EQ(data.m_SearchRadii.At(1, 0), 5.0f);
    EXPECT_FLOAT_EQ(data.m_SearchRadii.At(0, 1), 20.0f);
    // The listing has one line per column and skips the diagonal, so 5 at (1, 0) comes first.
    EXPECT_TRUE(log.Contains("SearchRadFac: 10.000000\nSearchRads:\n5.0000\t\n20.0000\t\n")) << log.Text();
}

TEST(CORVAMultiMatchingData, ListingsOfProjectionsAndParts)
{
    Data data;
    Fill(data, 3, {{1, 0}}, 5);
    data.m_bLog = true;
    // Called before the capture starts, so the expected text holds only the two listings.
    data.BuildParts();
    orvena::test::MonitorCapture log;
    data.LogProjections();
    data.LogParts();
    // Records are numbered from 1 but parts from 0. The 15 is the number of floats of the five
    // pairs, not the pairs; it stands in the first line because each line is a column of the
    // matrix, and XXX marks an empty element.
    EXPECT_EQ(log.Text(),
              "\nProjections:\nOnto 1: 2 (5 Pts) \nOnto 2: \nOnto 3: \n"
              "\nParts:\nPart 0: 1 2 \n\nMatrix:\nXXX\t15\t\nXXX\tXXX\t\n\n");
    log.Clear();
    data.m_bLog = false;
    data.LogParts();
    EXPECT_EQ(log.Text(), "");
}

TEST(CFixPtMatchingData, PairElementAndTransform)
{
    CObjPtCloud empty;
    CFixPtMatchingData none;
    // Without points the centre stays 0 instead of becoming a division by zero, and the element
    // exists with length 0.
    none.Prepare(empty, empty, 0);
    EXPECT_FLOAT_EQ(none.m_fCentre[0], 0.0f);
    EXPECT_FLOAT_EQ(none.m_fCentre[2], 0.0f);
    ASSERT_NE(none.GetPairMatrix().Get(1, 0), nullptr);
    EXPECT_EQ(none.GetPairMatrix().Get(1, 0)->m_First.length, 0);
    EXPECT_EQ(none.GetPairMatrix().Get(1, 0)->m_Second.length, 0);
    EXPECT_EQ(none.GetPairMatrix().Get(0, 1), nullptr);

    CObjPtCloud source, destination;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = float(i);
        source.AddPoint(p);
        // The source has taken its copy with y = 0 by now; only the destination gets y = 4.
        p.y = 4.0f;
        destination.AddPoint(p);
    }
    CFixPtMatchingData data;
    data.Prepare(source, destination, 1);
    // The mean over both clouds together: x is 1 in each, y is halfway between 0 and 4.
    EXPECT_FLOAT_EQ(data.m_fCentre[0], 1.0f);
    EXPECT_FLOAT_EQ(data.m_fCentre[1], 2.0f);
    const CORVAMatchMatrixElement* e = data.GetPairMatrix().Get(1, 0);
    EXPECT_FLOAT_EQ(e->m_First.data[1], 2.0f);     // destination minus the centre
    EXPECT_FLOAT_EQ(e->m_Second.data[1], -2.0f);   // source minus the centre
    // A half turn about z about the centre (1, 2, 0), then shifted by (0, 0, 1).
    CMathFloatVector theta(6);
    theta.data[2] = 1.0f;
    theta.data[5] = static_cast<float>(M_PI);
    float out[12];
    // The result acts on uncentred points, so its shift is centre - R · centre + step: (1 + 1, 2 +
    // 2, 0 + 1) = (2, 4, 1).
    data.GetTransform(theta, out);
    EXPECT_NEAR(out[0], -1.0f, 1e-6);
    EXPECT_NEAR(out[4], -1.0f, 1e-6);
    EXPECT_NEAR(out[8], 1.0f, 1e-6);
    EXPECT_NEAR(out[9], 2.0f, 1e-5);
    EXPECT_NEAR(out[10], 4.0f, 1e-5);
    EXPECT_NEAR(out[11], 1.0f, 1e-6);
}

}   // namespace

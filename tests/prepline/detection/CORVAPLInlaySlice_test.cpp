// The inlay slice record: a copy owns clouds of its own with the source's
// contents and every other member by value; a missing cloud stays missing;
// destroying either leaves the other intact; records moved within a growing
// vector take their clouds along.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"

namespace {

CORVAPLInlaySlice FilledSlice()
{
    CORVAPLInlaySlice s;
    s.Section = std::make_unique<CObjPtCloud>();
    s.Polyline = std::make_unique<CObjPtCloud>();
    for (int k = 0; k < 4; ++k) {
        CORVAPt p;
        p.x = static_cast<float>(k);
        p.tag = k;
        s.Section->AddPoint(p);
        if (k < 2)
            s.Polyline->AddPoint(p);
    }
    s.Section->SetPointSize(4.0f);
    for (int k = 0; k < 9; ++k)
        s.Rotation[k] = 0.5f + static_cast<float>(k);
    s.Translation[0] = 1.0f;
    s.Translation[1] = -2.0f;
    s.Translation[2] = 3.0f;
    s.PointValues = {0.25f, -1.0f};
    s.PointLabels = {1, 2, 3, 4};
    s.TrackPoint.x = 7.0f;
    s.TrackPoint.tag = 5;
    s.SmoothPoint.ny = 1.0f;
    s.SmoothPoint.colour = 0x00ABCDEFu;
    s.CandidateKinds = {9};
    s.State = -1;
    s.StateValue = 1.25f;
    s.StateIndex = 17;
    return s;
}

void ExpectSameMembers(const CORVAPLInlaySlice& a, const CORVAPLInlaySlice& b)
{
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(a.Rotation[k], b.Rotation[k]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.Translation[k], b.Translation[k]);
    EXPECT_EQ(a.PointValues, b.PointValues);
    EXPECT_EQ(a.PointLabels, b.PointLabels);
    EXPECT_EQ(a.CandidateKinds, b.CandidateKinds);
    EXPECT_EQ(a.TrackPoint.x, b.TrackPoint.x);
    EXPECT_EQ(a.TrackPoint.tag, b.TrackPoint.tag);
    EXPECT_EQ(a.SmoothPoint.ny, b.SmoothPoint.ny);
    EXPECT_EQ(a.SmoothPoint.colour, b.SmoothPoint.colour);
    EXPECT_EQ(a.State, b.State);
    EXPECT_EQ(a.StateValue, b.StateValue);
    EXPECT_EQ(a.StateIndex, b.StateIndex);
}

TEST(InlaySliceRecord, ACopyOwnsItsOwnCloudsAndOutlivesItsSource)
{
    auto source = std::make_unique<CORVAPLInlaySlice>(FilledSlice());
    const CObjPtCloud* section = source->Section.get();
    CORVAPLInlaySlice copy(*source);
    ExpectSameMembers(copy, *source);
    ASSERT_TRUE(copy.Section && copy.Polyline);
    EXPECT_NE(copy.Section.get(), section);
    EXPECT_NE(copy.Polyline.get(), source->Polyline.get());
    EXPECT_EQ(copy.Candidates, nullptr) << "a missing cloud stays missing";
    EXPECT_EQ(copy.Section->GetPointSize(), 4.0f);

    {
        // Destroying a copy leaves the source's clouds intact.
        CORVAPLInlaySlice second(*source);
        second.Section->m_vPoints[0].x = 99.0f;
    }
    ASSERT_EQ(source->Section.get(), section);
    EXPECT_EQ(source->Section->GetNumPoints(), 4);
    EXPECT_EQ(source->Section->m_vPoints[0].x, 0.0f);

    // And the other way round.
    source.reset();
    ASSERT_EQ(copy.Section->GetNumPoints(), 4);
    EXPECT_EQ(copy.Section->m_vPoints[3].tag, 3);
    EXPECT_EQ(copy.Polyline->GetNumPoints(), 2);

    // Assignment copies deeply as well and drops the clouds it held.
    CORVAPLInlaySlice assigned;
    assigned.Candidates = std::make_unique<CObjPtCloud>();
    assigned = copy;
    ExpectSameMembers(assigned, copy);
    EXPECT_EQ(assigned.Candidates, nullptr);
    EXPECT_NE(assigned.Section.get(), copy.Section.get());
    assigned = assigned;
    EXPECT_EQ(assigned.Section->GetNumPoints(), 4) << "self-assignment";
}

TEST(InlaySliceRecord, RecordsMovedWithinAGrowingVectorTakeTheirClouds)
{
    std::vector<CORVAPLInlaySlice> slices;
    slices.push_back(FilledSlice());
    const CObjPtCloud* section = slices[0].Section.get();
    for (int i = 0; i < 40; ++i)
        slices.push_back(FilledSlice());
    EXPECT_EQ(slices[0].Section.get(), section);
    // Copies of the vector are deep.
    const std::vector<CORVAPLInlaySlice> copy = slices;
    EXPECT_NE(copy[0].Section.get(), section);
    EXPECT_EQ(copy[40].Polyline->GetNumPoints(), 2);
}

}   // namespace

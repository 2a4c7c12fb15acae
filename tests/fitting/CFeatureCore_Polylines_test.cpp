/*
 * Checks the linked list of polylines in CFeatureCore, from adding and removing polylines and
 * points to the filter flags and the helpers that walk the list. Polylines and their points are
 * addressed by numbers starting at 1, and a number shifts when something before it is removed.
 * Because 0 is no valid number, several calls return it for a miss, while others return -1 to keep
 * a miss apart from an empty polyline. The tests identify points by the first double of their
 * record.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

using Record = std::array<double, 12>;

// Builds a record of twelve consecutive values, so a double copied to a wrong index is noticed.
// Rec(50) holds 50 to 61.
Record Rec(double base)
{
    Record r{};
    for (int k = 0; k < 12; ++k)
        r[static_cast<size_t>(k)] = base + k;
    return r;
}

// Every polyline's count and each node's first double, in list order.
std::vector<std::vector<double>> Shape(const FeaturePolyline* head)
{
    std::vector<std::vector<double>> shape;
    // Reads everything through the counts and the numbered access, so a count that disagrees with
    // the links fails here as well.
    for (int n = 1; n <= CFeatureCore::GetPolylineCount(head); ++n) {
        std::vector<double> line;
        for (int m = 1; m <= CFeatureCore::GetPolylinePointCount(head, n); ++m) {
            Record r{};
            // A successful read returns the number it was asked for.
            EXPECT_EQ(CFeatureCore::GetPolylinePoint(head, n, m, r.data()), m);
            line.push_back(r[0]);
        }
        shape.push_back(line);
    }
    return shape;
}

struct FeaturePolylineList : testing::Test {
    FeaturePolyline* head = nullptr;
    // Runs even when an ASSERT ends a test early, so the list is freed. A list already cleared is
    // fine, since clearing a null head returns 0.
    ~FeaturePolylineList() override { CFeatureCore::ClearPolylineList(&head); }
};

TEST_F(FeaturePolylineList, AddRemoveAndClear)
{
    EXPECT_EQ(CFeatureCore::GetPolylineCount(head), 0);
    EXPECT_EQ(CFeatureCore::ClearPolylineList(&head), 0);
    // Takes the address of head because the first polyline becomes the head. The result is the
    // number of the new polyline.
    EXPECT_EQ(CFeatureCore::AddPolyline(&head), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->count, 0u);
    EXPECT_EQ(head->filtered, 0);
    EXPECT_EQ(CFeatureCore::AddPolyline(&head), 2);
    EXPECT_EQ(CFeatureCore::AddPolyline(&head), 3);
    EXPECT_EQ(CFeatureCore::AddPolyline(&head), 4);
    // Polyline n gets n points starting at 10 * n, so both its length and its values tell which
    // one it is after a removal.
    for (int n = 1; n <= 4; ++n)
        for (int m = 0; m < n; ++m)
            EXPECT_EQ(CFeatureCore::AppendPolylinePoint(head, n, Rec(10.0 * n + m).data()), m + 1);
    EXPECT_EQ(Shape(head), (std::vector<std::vector<double>>{{10}, {20, 21}, {30, 31, 32}, {40, 41, 42, 43}}));

    // Numbers move up behind a removed polyline.
    EXPECT_EQ(CFeatureCore::RemovePolyline(&head, 2), 2);
    EXPECT_EQ(Shape(head), (std::vector<std::vector<double>>{{10}, {30, 31, 32}, {40, 41, 42, 43}}));
    // Removing the first polyline moves head to the next one, which is why the call needs the
    // address of head.
    EXPECT_EQ(CFeatureCore::RemovePolyline(&head, 1), 1);
    EXPECT_EQ(Shape(head), (std::vector<std::vector<double>>{{30, 31, 32}, {40, 41, 42, 43}}));
    for (const int missing : {0, -1, 3, 99})
        EXPECT_EQ(CFeatureCore::RemovePolyline(&head, missing), 0);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(head), 2);
    // Returns how many polylines were freed and sets head to null, so the same pointer can start a
    // new list.
    EXPECT_EQ(CFeatureCore::ClearPolylineList(&head), 2);
    EXPECT_EQ(head, nullptr);
}

TEST_F(FeaturePolylineList, NodesCopyTheirPositionIntoTheCorrectedOne)
{
    ASSERT_EQ(CFeatureCore::AddPolyline(&head), 1);
    const Record r = Rec(1.0);
    // The last three doubles of the record are not taken as given: r holds 10, 11, 12 there, but
    // the node stores its position 1, 2, 3 again.
    EXPECT_EQ(CFeatureCore::AppendPolylinePoint(head, 1, r.data()), 1);
    // The new point becomes number 1 and pushes the earlier one to number 2. The result is the new
    // count, not the position of the point.
    EXPECT_EQ(CFeatureCore::PrependPolylinePoint(head, 1, Rec(100.0).data()), 2);
    Record out{};
    ASSERT_EQ(CFeatureCore::GetPolylinePoint(head, 1, 2, out.data()), 2);
    const Record expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3};
    EXPECT_EQ(out, expected);
    ASSERT_EQ(CFeatureCore::GetPolylinePoint(head, 1, 1, out.data()), 1);
    EXPECT_EQ(out[0], 100.0);
    EXPECT_EQ(out[9], 100.0);

    // Overwriting keeps all twelve as given (the correction moves doubles 10-12).
    EXPECT_EQ(CFeatureCore::SetPolylinePoint(head, 1, 2, Rec(50.0).data()), 2);
    ASSERT_EQ(CFeatureCore::GetPolylinePoint(head, 1, 2, out.data()), 2);
    EXPECT_EQ(out, Rec(50.0));

    CFeatureCore::RemovePolylinePoint(head, 1, 1);
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(head, 1), 1);
    EXPECT_EQ(Shape(head), (std::vector<std::vector<double>>{{50}}));
    // A number past the end is ignored and the count stays right.
    CFeatureCore::RemovePolylinePoint(head, 1, 5);
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(head, 1), 1);
}

TEST_F(FeaturePolylineList, MissingPolylinesAndNodes)
{
    for (int n = 1; n <= 4; ++n)
        ASSERT_EQ(CFeatureCore::AddPolyline(&head), n);
    ASSERT_EQ(CFeatureCore::AppendPolylinePoint(head, 2, Rec(1).data()), 1);
    Record out = Rec(-5);
    struct Case {
        int n, m;
    };
    // The cases take an empty polyline, numbers below and above the one point of polyline 2, and
    // polylines that do not exist.
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{2, 2}, Case{2, -1}, Case{5, 1}, Case{0, 1}}) {
        EXPECT_EQ(CFeatureCore::GetPolylinePoint(head, c.n, c.m, out.data()), 0) << c.n << " " << c.m;
        EXPECT_EQ(CFeatureCore::SetPolylinePoint(head, c.n, c.m, Rec(9).data()), 0);
    }
    // A failed read must leave the caller's record untouched, so the return value has to be
    // checked before the record is used.
    EXPECT_EQ(out, Rec(-5));
    // -1 means that there is no such polyline, while the 0 for polyline 3 means that it exists and
    // has no points.
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(head, 5), -1);
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(head, 0), -1);
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(head, 3), 0);
    EXPECT_EQ(CFeatureCore::AppendPolylinePoint(head, 5, Rec(1).data()), -1);
    // Appending does not create a polyline; one must have been added before.
    EXPECT_EQ(CFeatureCore::AppendPolylinePoint(nullptr, 1, Rec(1).data()), -1);

    // Filter flags: a missing polyline counts as filtered out.
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(head, 5), 1);
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(head, 0), 1);
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(head, 3), 0);
    // Polyline 3 has no points and still takes the flag, which belongs to the polyline itself. The
    // calls for number 7 have no effect.
    CFeatureCore::SetPolylineFiltered(head, 3);
    CFeatureCore::SetPolylineFiltered(head, 7);
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(head, 3), 1);
    CFeatureCore::ClearPolylineFiltered(head, 3);
    CFeatureCore::ClearPolylineFiltered(head, 7);
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(head, 3), 0);
    EXPECT_EQ(CFeatureCore::GetPolylineFiltered(nullptr, 1), 1);
}

TEST_F(FeaturePolylineList, WalkHelpers)
{
    FeaturePolyline* last = nullptr;
    // An empty list gives 0 and leaves the output pointer null.
    EXPECT_EQ(CFeatureCore::GetLastPolyline(head, last), 0);
    EXPECT_EQ(last, nullptr);
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(CFeatureCore::AddPolyline(&head), n);
    for (int m = 0; m < 4; ++m)
        CFeatureCore::AppendPolylinePoint(head, 2, Rec(m).data());
    EXPECT_EQ(CFeatureCore::GetLastPolyline(head, last), 3);
    EXPECT_EQ(last, head->next->next);
    EXPECT_EQ(CFeatureCore::GetPolylineAt(head, 2), head->next);
    // A number past the end gives the last polyline instead of null, so the pointer alone does not
    // prove that the number exists.
    EXPECT_EQ(CFeatureCore::GetPolylineAt(head, 9), last);
    FeaturePolylineNode* node = nullptr;
    // The result is the number of the last point and so also the count. Its record starts at 3
    // because the points were made from 0 to 3.
    EXPECT_EQ(CFeatureCore::GetLastPolylineNode(head, 2, node), 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->rec[0], 3.0);
    // A missing polyline gives -1 here, unlike a point number that is too large.
    EXPECT_EQ(CFeatureCore::GetLastPolylineNode(head, 4, node), -1);
    EXPECT_EQ(CFeatureCore::GetPolylineNodeAt(head, 2, 2, node), 2);
    EXPECT_EQ(node->rec[0], 1.0);
    // Asking for point 10 of 4 stops at the last one and returns 4, so a caller must compare the
    // result with the number requested.
    EXPECT_EQ(CFeatureCore::GetPolylineNodeAt(head, 2, 10, node), 4);
    EXPECT_EQ(node->rec[0], 3.0);
    EXPECT_EQ(CFeatureCore::GetPolylineNodeAt(head, 5, 1, node), -1);
}

}   // namespace

/*
 * Checks the vector's ownership of its array, its arithmetic, the search for extremes and the text
 * dump. MakeVector builds the inputs from literal lists, and ReadFile returns a dump byte for
 * byte. Empty vectors get special attention, since they hold a null array and still have to give
 * defined results.
 */
#include "core/CMathVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CMathMatrix.h"

namespace {

CMathVector MakeVector(std::initializer_list<double> values)
{
    // The length is an int, so the list's size_t count is converted explicitly.
    CMathVector v(static_cast<int>(values.size()));
    int i = 0;
    for (double value : values)
        v.data[i++] = value;
    return v;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode leaves line ends untouched, so the expected text can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CMathVector, ConstructionGivesZerosAndNoArrayWhenEmpty)
{
    CMathVector v(4);
    EXPECT_EQ(v.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.GetData()[i], 0.0);

    CMathVector empty(0);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.SquaredNorm(), 0.0);
}

TEST(CMathVector, CopyTakesOverTheLengthAndOwnsItsElements)
{
    CMathVector source = MakeVector({1.0, -2.0, 3.5});
    CMathVector shorter(1);
    shorter.Copy(&source);
    ASSERT_EQ(shorter.length, 3);
    EXPECT_NE(shorter.data, source.data);
    EXPECT_EQ(shorter.data[2], 3.5);

    CMathVector sameLength(3);
    // The pointer is kept to show that Copy reuses an array of equal length, while the one-element
    // target above had to take over a new length.
    double* before = sameLength.data;
    sameLength.Copy(&source);
    EXPECT_EQ(sameLength.data, before) << "equal lengths keep the array";
    EXPECT_EQ(sameLength.data[1], -2.0);

    CMathVector copied(source);
    // Changing the source after the copy would show through if both shared one array.
    source.data[0] = 99.0;
    EXPECT_EQ(copied.data[0], 1.0);

    CMathVector assigned(7);
    assigned = copied;
    EXPECT_EQ(assigned.length, 3);
    EXPECT_EQ(assigned.data[0], 1.0);

    // Copying a vector onto itself must leave its elements intact.
    assigned.Copy(&assigned);
    EXPECT_EQ(assigned.data[2], 3.5);

    CMathVector empty(0);
    assigned.Copy(&empty);
    EXPECT_EQ(assigned.length, 0);
    EXPECT_EQ(assigned.data, nullptr);
}

TEST(CMathVector, ResizeGivesZeros)
{
    // The nonzero start values show that Resize discards old contents instead of keeping the first
    // two.
    CMathVector v = MakeVector({1.0, 2.0});
    v.Resize(5);
    ASSERT_EQ(v.length, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.data[i], 0.0);
    v.Resize(0);
    EXPECT_EQ(v.data, nullptr);
}

TEST(CMathVector, NormDotAndTransposedProduct)
{
    CMathVector a = MakeVector({1.0, 2.0, -2.0});
    // The fourth element lies beyond the length of a, so its 100 would spoil the sum if it were
    // counted.
    CMathVector b = MakeVector({3.0, 0.5, 4.0, 100.0});
    EXPECT_DOUBLE_EQ(a.SquaredNorm(), 9.0);
    // Summed over this vector's length only.
    EXPECT_DOUBLE_EQ(a.Dot(&b), 3.0 + 1.0 - 8.0);

    // A is 3 × 2: this[i] = Σ_j A(j, i) x[j].
    CMathMatrix A(3, 2);
    const double values[] = {1, 2, 3, 4, 5, 6};   // columns (1,2,3) and (4,5,6)
    std::copy(values, values + 6, A.data);
    // The result needs one element per column of A, and the factor one per row. The first is 1 * 1
    // + 2 * 2 + 3 * (-2) = -1.
    CMathVector y(2);
    y.MultiplyTransposed(&A, &a);
    EXPECT_DOUBLE_EQ(y.data[0], 1.0 + 4.0 - 6.0);
    EXPECT_DOUBLE_EQ(y.data[1], 4.0 + 10.0 - 12.0);
}

TEST(CMathVector, MinAndMaxTakeTheFirstOfEqualExtremes)
{
    struct Case {
        // Initializing the aggregate directly extends the life of each list's array to that of
        // cases, so the loop may still read them.
        std::initializer_list<double> values;
        int minIndex;
        double minValue;
        int maxIndex;
        double maxValue;
    };
    const Case cases[] = {
        {{3, 7, 7, 1}, 3, 1, 1, 7},
        {{2, -1, 5, -1, 5}, 1, -1, 2, 5},
        {{4}, 0, 4, 0, 4},
        {{-0.5, -0.5}, 0, -0.5, 0, -0.5},
    };
    for (const Case& c : cases) {
        CMathVector v = MakeVector(c.values);
        // No expected index is -2, so an output that was not written is noticed. The pair of equal
        // negative values likewise exposes a maximum search that starts from 0.
        int index = -2;
        double value = 0.0;
        v.GetMin(index, value);
        EXPECT_EQ(index, c.minIndex);
        EXPECT_EQ(value, c.minValue);
        v.GetMax(index, value);
        EXPECT_EQ(index, c.maxIndex);
        EXPECT_EQ(value, c.maxValue);
    }
}

TEST(CMathVector, MinAndMaxOfAnEmptyVectorReportNoIndex)
{
    CMathVector empty(0);
    int index = 5;
    double value = 1.0;
    empty.GetMin(index, value);
    // Index -1 marks the empty case, and both outputs are overwritten.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(value, 0.0);
    index = 5;
    empty.GetMax(index, value);
    EXPECT_EQ(index, -1);
}

TEST(CMathVector, MeanSqrt)
{
    CMathVector v = MakeVector({4.0, 9.0, 0.0, 1.0});
    // The roots are averaged: (2 + 3 + 0 + 1) / 4 = 1.5, not the root of the mean.
    EXPECT_DOUBLE_EQ(v.MeanSqrt(), 1.5);
    // An empty vector gives 1 instead of dividing by its zero length.
    EXPECT_EQ(CMathVector(0).MeanSqrt(), 1.0);
}

TEST(CMathVector, WriteToFileWritesOneLinePerElementAndABlankLine)
{
    CMathVector v = MakeVector({1.5, -0.25});
    const std::string path = ::testing::TempDir() + "CMathVector_dump.txt";
    ASSERT_EQ(v.WriteToFile(path), 0);
    // Each element has 15 decimals, and one further line end closes the dump.
    EXPECT_EQ(ReadFile(path), "1.500000000000000\n-0.250000000000000\n\n");
    std::remove(path.c_str());

    EXPECT_EQ(v.WriteToFile(::testing::TempDir() + "no/such/folder/v.txt"), -1);
}

}   // namespace

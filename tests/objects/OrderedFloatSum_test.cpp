#include "objects/OrderedFloatSum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

float PlainSum(const std::vector<float>& values, float start)
{
    float sum = start;
    for (float v : values)
        sum += v;
    return sum;
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

std::vector<float> Uniform(size_t n, float lo, float hi, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> draw(lo, hi);
    std::vector<float> values(n);
    for (float& v : values)
        v = draw(random);
    return values;
}

struct SumCase {
    std::string name;
    std::vector<float> values;
    float start;
};

std::vector<SumCase> SumCases()
{
    using Case = SumCase;
    std::vector<Case> cases;
    cases.push_back({"edge lengths of a large mesh", Uniform(900001, 0.05f, 0.6f, 1), 0.0f});
    cases.push_back({"lengths of very different sizes", Uniform(200000, 0.0f, 40.0f, 2), 0.0f});
    {
        // Spacing 1 from 2^23 on: halves are ties, quarters are not.
        std::vector<float> halves;
        for (int i = 0; i < 20000; ++i)
            halves.push_back(static_cast<float>(i % 7) + (i % 3 == 0 ? 0.5f : 0.25f));
        cases.push_back({"halfway values at spacing one", halves, 8388608.0f});
        std::vector<float> rare = Uniform(20000, 0.0f, 3.0f, 3);
        for (size_t i = 700; i < rare.size(); i += 1500)
            rare[i] = 1.5f;
        cases.push_back({"a halfway value now and then", rare, 8388608.0f});
    }
    {
        // Values that grow: the total crosses a binade in many blocks.
        std::vector<float> growing;
        for (int i = 0; i < 60000; ++i)
            growing.push_back(1e-6f * std::pow(1.0003f, static_cast<float>(i)));
        cases.push_back({"growing values", growing, 0.0f});
    }
    {
        std::vector<float> odd = Uniform(5000, 0.0f, 1.0f, 4);
        odd[1200] = -0.75f;
        odd[2600] = 0.0f;
        odd[2601] = -0.0f;
        odd[3000] = 1e-40f;
        odd[4000] = 3e7f;
        cases.push_back({"a negative, zeros, a subnormal and a huge value", odd, 0.0f});
    }
    {
        std::vector<float> infinite = Uniform(3000, 0.0f, 1.0f, 5);
        infinite[2100] = std::numeric_limits<float>::infinity();
        cases.push_back({"an infinite value", infinite, 0.0f});
        std::vector<float> nan = Uniform(3000, 0.0f, 1.0f, 6);
        nan[1000] = std::numeric_limits<float>::quiet_NaN();
        cases.push_back({"not a number", nan, 0.0f});
    }
    cases.push_back({"a negative start", Uniform(4000, 0.0f, 1.0f, 7), -100.0f});
    cases.push_back({"a tiny start", Uniform(4000, 0.0f, 1e-20f, 8), 1e-18f});
    cases.push_back({"a start near the top of the range", Uniform(4000, 0.0f, 1e24f, 9), 3e30f});
    cases.push_back({"three values", {0.1f, 0.2f, 0.3f}, 0.0f});
    cases.push_back({"none", {}, 2.5f});
    return cases;
}

// Every case is the left-to-right float sum, bit for bit: the block sums
// must fall back wherever a total's last bit or a binade's end decides.
TEST(OrderedFloatSum, EqualsTheLeftToRightSumBitForBit)
{
    for (const SumCase& c : SumCases()) {
        const float expected = PlainSum(c.values, c.start);
        const float got = orvena::objects::SumInOrder(c.values.data(), c.values.size(), c.start);
        EXPECT_EQ(Bits(got), Bits(expected)) << c.name << ": " << got << " against " << expected;
    }
}

// Blocks whose multiples were taken for the binade expected before them,
// joined in order: whatever the expectation (right, one binade off either
// way, none), the join gives the left-to-right sum.
TEST(OrderedFloatSum, BlocksJoinedInOrderGiveTheLeftToRightSumWhateverBinadeWasExpected)
{
    const size_t block = orvena::objects::OrderedSumBlock;
    for (const SumCase& c : SumCases())
        for (int shift : {0, -1, 1, 2}) {
            const size_t blocks = (c.values.size() + block - 1) / block;
            // The binade each block is expected in, from the exact totals
            // before it, shifted; 2 stands for no expectation at all.
            std::vector<int> binades(blocks, 0);
            std::vector<uint8_t> taken(blocks, 0);
            std::vector<int64_t> steps(blocks, 0);
            double before = c.start;
            for (size_t b = 0; b < blocks; ++b) {
                const size_t begin = b * block, count = std::min(c.values.size(), begin + block) - begin;
                int binade = 0;
                if (shift != 2 && orvena::objects::TotalBinade(static_cast<float>(before), binade)) {
                    binades[b] = binade + shift;
                    taken[b] = orvena::objects::BlockStepsInBinade(c.values.data() + begin, count, binades[b], steps[b])
                                   ? 1
                                   : 0;
                }
                for (size_t i = begin; i < begin + count; ++i)
                    before += c.values[i];
            }
            float sum = c.start;
            for (size_t b = 0; b < blocks; ++b) {
                if (taken[b] != 0 && orvena::objects::ContinueInBinade(sum, binades[b], steps[b], sum))
                    continue;
                const size_t begin = b * block;
                sum = orvena::objects::SumInOrder(c.values.data() + begin,
                                                  std::min(c.values.size(), begin + block) - begin, sum);
            }
            const float expected = PlainSum(c.values, c.start);
            EXPECT_EQ(Bits(sum), Bits(expected))
                << c.name << ", binade shifted by " << shift << ": " << sum << " against " << expected;
        }
}

void ExpectLeftToRightAverage(CObjTriMesh& mesh, const std::string& name)
{
    std::vector<float> lengths;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            lengths.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    const float expected = PlainSum(lengths, 0.0f) / (3.0f * static_cast<float>(mesh.GetNumTriangles()));
    for (int threads : {1, 3, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        mesh.ComputeAverageEdgeLength();
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_EQ(Bits(mesh.GetAverageEdgeLength()), Bits(expected)) << name << ", " << threads << " threads";
    }
}

// The mesh's average edge length is the left-to-right sum of its triangles'
// three lengths over their number, on one thread and on many: also where a
// few triangles do not stand for their neighbours (sizes that grow along the
// triangle order, a point far off, a point not a number).
TEST(OrderedFloatSum, AverageEdgeLengthIsTheLeftToRightSumOnAnyThreadCount)
{
    for (const char* shape : {"jittered", "growing", "far point", "not a number"}) {
        CObjTriMesh mesh = orvena::test::MakeGrid(300, 300);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        for (CORVAPt& p : mesh.m_vPoints) {
            p.x = 0.37f * p.x + jitter(random);
            p.y = 0.41f * p.y + jitter(random);
            p.z += jitter(random);
        }
        const std::string name = shape;
        if (name == "growing")
            for (CORVAPt& p : mesh.m_vPoints) {
                p.x *= 1.0f + 0.001f * p.x * p.x;
                p.y *= 1.0f + 0.02f * std::abs(p.y);
            }
        else if (name == "far point")
            mesh.m_vPoints[45000].z = 3e6f;
        else if (name == "not a number")
            mesh.m_vPoints[60000].y = std::numeric_limits<float>::quiet_NaN();
        ExpectLeftToRightAverage(mesh, name);
    }
}

// Meshes of every triangle count up to a few groups of four, and one
// triangle in the middle of a group with an infinite corner: the average
// is still the left-to-right sum of the corner-order lengths.
TEST(OrderedFloatSum, AverageEdgeLengthOfShortMeshesIsTheLeftToRightSum)
{
    const CObjTriMesh grid = orvena::test::MakeGrid(5, 5);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    for (int count = 1; count <= grid.GetNumTriangles(); ++count)
        for (bool infinite : {false, true}) {
            if (infinite && count < 7)
                continue;
            CObjTriMesh mesh(grid);
            mesh.m_vTriangles.resize(static_cast<size_t>(count));
            for (CORVAPt& p : mesh.m_vPoints) {
                p.x = 1.7f * p.x + jitter(random);
                p.y = 0.3f * p.y + jitter(random);
                p.z = 1e-3f * jitter(random);
            }
            if (infinite)
                mesh.m_vPoints[static_cast<size_t>(mesh.m_vTriangles[5].i1)].z = std::numeric_limits<float>::infinity();
            ExpectLeftToRightAverage(mesh,
                                     std::to_string(count) + (infinite ? " triangles, one infinite" : " triangles"));
        }
}

}   // namespace

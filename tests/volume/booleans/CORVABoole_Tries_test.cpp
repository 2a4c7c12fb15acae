// The try loop of the Boolean operations with scripted attempts: how many
// tries run, where B stands in each, what reaches the result and the log on
// the lowest-curve answer, and that the caller's meshes stay as they were.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "pointcloud/CORVARandom.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVABoole.h"

namespace {

using orvena::test::LogCapture;
using orvena::test::MakeCube;
using orvena::test::MakeGrid;
using orvena::test::MakeIcosphere;

// Runs no stage: each attempt empties the result, records where B's vertices stand and answers
// the next scripted status (-1 once the script is used up).
class ScriptedBoole : public CORVABoole {
public:
    std::vector<int> script;
    std::vector<std::array<float, 3>> firstVertex;   // B's vertex 0 in each attempt
    std::vector<const CObjTriMesh*> meshB;           // the mesh each attempt got as B
    std::vector<bool> boxCurrent;                    // B's box follows its vertices, no cached centre
    std::vector<bool> uniform;                       // every vertex moved by one vector
    const CObjTriMesh* reference = nullptr;          // the caller's B

    int IntersectAndSplit(CObjTriMesh& result, const CObjTriMesh&, const CObjTriMesh& b) override
    {
        // As an assembly that fails its check would leave it.
        result.Clear();
        const CORVAPt& p = b.m_vPoints.front();
        firstVertex.push_back({p.x, p.y, p.z});
        meshB.push_back(&b);
        CObjTriMesh copy = b;
        const float box[6] = {copy.m_fBBox[0], copy.m_fBBox[1], copy.m_fBBox[2],
                              copy.m_fBBox[3], copy.m_fBBox[4], copy.m_fBBox[5]};
        copy.ComputeBoundingBox();
        bool same = true;
        for (int k = 0; k < 6; ++k)
            same = same && box[k] == copy.m_fBBox[k];
        boxCurrent.push_back(same && !b.m_bCenterValid);
        bool one = reference && reference->GetNumPoints() == b.GetNumPoints();
        for (int i = 0; one && i < b.GetNumPoints(); ++i) {
            const CORVAPt& q = b.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& r = reference->m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& r0 = reference->m_vPoints.front();
            one = std::fabs((q.x - r.x) - (p.x - r0.x)) < 1e-6f && std::fabs((q.y - r.y) - (p.y - r0.y)) < 1e-6f &&
                  std::fabs((q.z - r.z) - (p.z - r0.z)) < 1e-6f;
        }
        uniform.push_back(one);
        const size_t n = firstVertex.size() - 1;
        return n < script.size() ? script[n] : -1;
    }

    // Displacement of B in attempt n against the caller's B.
    std::array<float, 3> Shift(size_t n, const CObjTriMesh& b) const
    {
        const CORVAPt& p = b.m_vPoints.front();
        return {firstVertex[n][0] - p.x, firstVertex[n][1] - p.y, firstVertex[n][2] - p.z};
    }
};

bool SamePoints(const CObjTriMesh& x, const CObjTriMesh& y)
{
    if (x.GetNumPoints() != y.GetNumPoints() || x.GetNumTriangles() != y.GetNumTriangles())
        return false;
    for (int i = 0; i < x.GetNumPoints(); ++i) {
        const CORVAPt& p = x.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = y.m_vPoints[static_cast<size_t>(i)];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    for (int t = 0; t < x.GetNumTriangles(); ++t) {
        const auto& s = x.m_vTriangles[static_cast<size_t>(t)];
        const auto& u = y.m_vTriangles[static_cast<size_t>(t)];
        for (int c = 0; c < 3; ++c)
            if (s.Corner(c) != u.Corner(c))
                return false;
    }
    return true;
}

TEST(BooleTries, TriesSettingGivesTheNumberOfAttempts)
{
    struct Case {
        int tries;
        int attempts;
    };
    // Above the amplitude table the loop stops at its end rather than read
    // past it; below 1 nothing runs.
    const Case cases[] = {{10, 10}, {4, 4}, {1, 1}, {0, 0}, {-2, 0}, {11, 10}, {25, 10}};
    CObjTriMesh a = MakeCube(2.0f);
    CObjTriMesh b = MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f);
    for (const Case& c : cases) {
        LogCapture log;
        ScriptedBoole boole;
        boole.m_pMonitor = log.Monitor();
        boole.m_nTries = c.tries;
        CObjTriMesh result;
        EXPECT_EQ(boole.Unite(a, b, result), -1) << "tries " << c.tries;
        EXPECT_EQ(static_cast<int>(boole.firstVertex.size()), c.attempts) << "tries " << c.tries;
        EXPECT_FALSE(log.Contains("BoolIt")) << "tries " << c.tries;
    }
}

TEST(BooleTries, RetriesMoveBTheSameWayByGrowingAmounts)
{
    CObjTriMesh a = MakeCube(2.0f);
    CObjTriMesh b = MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f);
    const CObjTriMesh originalB = b;
    LogCapture log;
    ScriptedBoole boole;
    boole.m_pMonitor = log.Monitor();
    boole.reference = &originalB;
    CObjTriMesh result;
    // Whatever the calling thread drew before, the shifts come from B alone.
    CORVARandom::SeedGenerator(12345u);
    CORVARandom::NextRaw();
    ASSERT_EQ(boole.Subtract(a, b, result), -1);
    ASSERT_EQ(boole.firstVertex.size(), 10u);

    // Try 0 works on the caller's B itself, every later one on a copy.
    EXPECT_EQ(boole.meshB[0], &b);
    const auto base = boole.Shift(0, b);
    for (float s : base)
        EXPECT_EQ(s, 0.0f);
    std::array<float, 3> draw{};   // the part of the shift beyond the amplitude
    for (size_t n = 1; n < 10; ++n) {
        EXPECT_NE(boole.meshB[n], &b) << "try " << n;
        EXPECT_TRUE(boole.boxCurrent[n]) << "try " << n;
        const auto s = boole.Shift(n, b);
        const float amplitude = CORVABoole::ShiftAmplitudes[n];
        for (int k = 0; k < 3; ++k) {
            const float magnitude = std::fabs(s[k]);
            EXPECT_GE(magnitude, amplitude - 1e-6f) << "try " << n << " axis " << k;
            EXPECT_LE(magnitude, amplitude + 0.01f + 1e-6f) << "try " << n << " axis " << k;
            const float beyond = std::copysign(magnitude - amplitude, s[k]);
            if (n == 1)
                draw[k] = beyond;
            else
                EXPECT_NEAR(beyond, draw[k], 2e-6f) << "try " << n << " axis " << k;
        }
        EXPECT_TRUE(boole.uniform[n]) << "try " << n;
    }
    EXPECT_TRUE(SamePoints(b, originalB));
    // The full table: at most 0.06 mm on any axis.
    const auto last = boole.Shift(9, b);
    for (float s : last)
        EXPECT_LE(std::fabs(s), 0.06f + 1e-6f);
}

TEST(BooleTries, ShiftDependsOnlyOnBsVertexCount)
{
    float here[3];
    float there[3] = {0, 0, 0};
    float other[3];
    CORVABoole::ComputeRetryShift(642, 0.005f, here);
    // Another thread with another history of draws gets the same vector.
    std::thread worker([&] {
        CORVARandom::SeedGenerator(7u);
        CORVARandom::NextRaw();
        CORVABoole::ComputeRetryShift(642, 0.005f, there);
    });
    worker.join();
    CORVABoole::ComputeRetryShift(643, 0.005f, other);
    bool differs = false;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(here[k], there[k]) << "axis " << k;
        differs = differs || here[k] != other[k];
    }
    EXPECT_TRUE(differs);
}

TEST(BooleTries, ShiftedCopyMovesEveryVertexAndDropsTheGrid)
{
    CObjTriMesh b = MakeIcosphere(1, 1.0f);
    b.GetMeshGrid(0.5f);
    const float shift[3] = {0.01f, -0.02f, 0.03f};
    CObjTriMesh moved;
    CORVABoole::MakeShiftedCopy(b, shift, moved);
    ASSERT_EQ(moved.GetNumPoints(), b.GetNumPoints());
    for (int i = 0; i < b.GetNumPoints(); ++i) {
        const CORVAPt& p = b.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = moved.m_vPoints[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(q.x, p.x + shift[0]);
        EXPECT_FLOAT_EQ(q.y, p.y + shift[1]);
        EXPECT_FLOAT_EQ(q.z, p.z + shift[2]);
    }
    EXPECT_FLOAT_EQ(moved.m_fBBox[0], b.m_fBBox[0] + shift[0]);
    EXPECT_FLOAT_EQ(moved.m_fBBox[5], b.m_fBBox[5] + shift[2]);
    EXPECT_EQ(moved.m_pMeshGrid, nullptr);
    EXPECT_FALSE(moved.m_bCenterValid);
}

TEST(BooleTries, ClosedInputsDecideWhetherAnyTryRuns)
{
    struct Case {
        const char* name;
        bool aClosed;
        bool bClosed;
        int attempts;
    };
    const Case cases[] = {
        {"both closed", true, true, 3},
        {"closed A, open B", true, false, 3},
        {"open A, closed B", false, true, 3},
        {"both open", false, false, 0},
    };
    for (const Case& c : cases) {
        CObjTriMesh a = c.aClosed ? MakeCube(2.0f) : MakeGrid(4, 4);
        CObjTriMesh b = c.bClosed ? MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f) : MakeGrid(3, 3);
        LogCapture log;
        ScriptedBoole boole;
        boole.m_pMonitor = log.Monitor();
        boole.m_nTries = 3;
        CObjTriMesh result;
        EXPECT_EQ(boole.Intersect(a, b, result), -1) << c.name;
        EXPECT_EQ(static_cast<int>(boole.firstVertex.size()), c.attempts) << c.name;
    }
}

TEST(BooleTries, OnlyTheLowestCurveGivesACopyOfAAndItsLineWithLoggingOff)
{
    CObjTriMesh a = MakeCube(2.0f);
    CObjTriMesh b = MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f);
    LogCapture log;
    ScriptedBoole boole;
    boole.m_pMonitor = log.Monitor();
    boole.m_bDropLowestCurve = 1;
    boole.script = {-1, -1, 1};
    log.Monitor()->m_bLogging = false;
    CObjTriMesh result = MakeGrid(2, 2);
    EXPECT_EQ(boole.Unite(a, b, result), 1);
    EXPECT_EQ(boole.firstVertex.size(), 3u);
    EXPECT_TRUE(SamePoints(result, a));
    EXPECT_TRUE(log.Contains("Just lower curve!\n"));
    EXPECT_FALSE(log.Monitor()->m_bLogging);
}

TEST(BooleTries, AResultThatIsAnInputKeepsItOnFailure)
{
    struct Case {
        const char* name;
        bool resultIsA;
        std::vector<int> script;
        int expected;
    };
    const Case cases[] = {
        {"A, every try fails", true, {}, -1},
        {"B, every try fails", false, {}, -1},
        {"A, lowest curve only", true, {-1, 1}, 1},
        {"B, lowest curve only", false, {1}, 1},
    };
    for (const Case& c : cases) {
        CObjTriMesh a = MakeCube(2.0f);
        CObjTriMesh b = MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f);
        const CObjTriMesh originalA = a;
        const CObjTriMesh originalB = b;
        LogCapture log;
        ScriptedBoole boole;
        boole.m_pMonitor = log.Monitor();
        boole.m_nTries = 4;
        boole.script = c.script;
        CObjTriMesh& result = c.resultIsA ? a : b;
        EXPECT_EQ(boole.Unite(a, b, result), c.expected) << c.name;
        // Each try still saw the caller's B (moved in retries), not a result.
        for (size_t n = 0; n < boole.firstVertex.size(); ++n)
            EXPECT_LE(std::fabs(boole.Shift(n, originalB)[0]), 0.06f) << c.name << " try " << n;
        if (c.expected == 1) {
            EXPECT_TRUE(SamePoints(result, originalA)) << c.name;
        } else {
            EXPECT_TRUE(SamePoints(a, originalA)) << c.name;
            EXPECT_TRUE(SamePoints(b, originalB)) << c.name;
        }
    }
}

TEST(BooleTries, ComputeAllBooleansRunsSevenTriesWithItsFixedShifts)
{
    CObjTriMesh a = MakeCube(2.0f);
    CObjTriMesh b = MakeIcosphere(2, 1.0f, 2.0f, 1.0f, 1.0f);
    LogCapture log;
    ScriptedBoole boole;
    boole.m_pMonitor = log.Monitor();
    std::vector<CObjPtCloud> curves(2);
    CObjTriMesh r1, r2, r3, r4;
    EXPECT_EQ(boole.ComputeAllBooleans(a, b, curves, r1, r2, r3, r4), -1);
    ASSERT_EQ(boole.firstVertex.size(), 7u);
    EXPECT_EQ(boole.meshB[0], &b);
    for (size_t n = 1; n < 7; ++n) {
        const auto s = boole.Shift(n, b);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(s[k], CORVABoole::AllBooleansShifts[n - 1][k], 1e-6f) << "try " << n << " axis " << k;
    }
    // No try got past the split: the caller's curves are left alone.
    EXPECT_EQ(curves.size(), 2u);

    // Two open meshes: nothing runs.
    CObjTriMesh openA = MakeGrid(3, 3);
    CObjTriMesh openB = MakeGrid(2, 2);
    ScriptedBoole second;
    second.m_pMonitor = log.Monitor();
    EXPECT_EQ(second.ComputeAllBooleans(openA, openB, curves, r1, r2, r3, r4), -1);
    EXPECT_TRUE(second.firstVertex.empty());
}

}   // namespace

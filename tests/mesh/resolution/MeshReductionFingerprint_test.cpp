// Both vertex-removal reducers pinned down bit for bit: every coordinate,
// normal, index and tag of their results and every line they log, on inputs
// large enough for the parallel paths and with the faults the clean-up
// steps repair (a three-fold edge, a bow tie, a flipped part). The pinned
// figures were taken from the serial versions of the surrounding passes, so
// a faster pass that changes any result fails here.

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/resolution/CReduceSTLFunc.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

uint64_t Fingerprint(const CObjTriMesh& mesh, std::string_view log)
{
    MeshFingerprint h(0, MeshFingerprint::Fnv1aBasis);
    for (const CORVAPt& p : mesh.m_vPoints)
        h.Mix(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.tag, p.colour);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        h.Mix(t.nx, t.ny, t.nz, t.i0, t.i1, t.i2, t.tag);
    h.MixBytes(log.data(), log.size());
    return h.Value();
}

// A noisy sphere of 38,400 triangles with a flipped sphere, a three-fold
// edge and a bow tie beside it.
CObjTriMesh FaultyInput()
{
    CObjTriMesh mesh = MakeNoisySphere(120, 160, 5.0f, 0.01f);
    for (CObjTriMesh part : {MakeSphereFlipped300Against100(), MakeThreeTrianglesOnOneEdge(), MakeBowTieFan(4)}) {
        for (CORVAPt& p : part.m_vPoints)
            p.x += 20.0f * static_cast<float>(mesh.GetNumPoints() % 7 + 1);
        mesh.AppendMesh(part);
    }
    return mesh;
}

// Timings are the only lines that differ from run to run: they are cut out.
std::string WithoutTimes(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        const size_t colon = line.rfind(": ");
        if (line.find(" sec") != std::string_view::npos || line.find(" ms") != std::string_view::npos)
            out.append(line.substr(0, colon == std::string_view::npos ? 0 : colon));
        else
            out.append(line);
        start = end;
    }
    return out;
}

// The reducers cut every mesh into the same 16 slabs whatever the thread
// count: one fingerprint per reducer for every thread count.
TEST(MeshReductionFingerprint, ResultsAndLogsStayBitForBit)
{
    const CObjTriMesh input = FaultyInput();
    constexpr uint64_t ReduceMeshFingerprint = 0x4dadb0a3655c6912ull;
    constexpr uint64_t DecimateFingerprint = 0xf420c49a41748e62ull;
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        orvena::objects::SetMeshLoopThreadOverride(threads);
        {
            MonitorCapture capture;
            CReduceSTLFunc reducer;
            reducer.m_nThreads = threads;
            reducer.m_bShowProgress = false;
            CObjTriMesh out;
            ASSERT_EQ(reducer.ReduceMesh(input, out, 0.02f, 0.0f, 0.05f, 1, 50, 1.0f), CReduceSTLFunc::Success);
            const uint64_t fingerprint = Fingerprint(out, WithoutTimes(capture.Text()));
            EXPECT_EQ(fingerprint, ReduceMeshFingerprint) << std::hex << fingerprint;
        }
        {
            MonitorCapture capture;
            CORVAMeshDecimation decimator;
            decimator.m_nThreads = threads;
            decimator.m_bShowProgress = false;
            CObjTriMesh out;
            ASSERT_EQ(decimator.Decimate(input, 0.02f, 0, 3, 1.0f, 0, out), CORVAMeshDecimation::Success);
            const uint64_t fingerprint = Fingerprint(out, WithoutTimes(capture.Text()));
            EXPECT_EQ(fingerprint, DecimateFingerprint) << std::hex << fingerprint;
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
}

// A scanned jaw, whose crowns and ragged lower edge bring sheets of the
// surface near each other, so that fans are tested against the triangles
// around them: decimated with a fixed boundary, alone and with a keep mask
// on every 11th vertex.
TEST(MeshReductionFingerprint, TheJawWithAndWithoutAKeepMaskStaysBitForBit)
{
    const CObjTriMesh jaw = MakeSyntheticJaw(40000);
    std::vector<uint8_t> keep(jaw.m_vPoints.size(), 0);
    for (size_t v = 0; v < keep.size(); v += 11)
        keep[v] = 1;
    struct Case {
        const char* name;
        const std::vector<uint8_t>* keep;
        uint64_t fingerprint;
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {{"no mask", &none, 0xe124fdb0160d32d6ull}, {"keep mask", &keep, 0xb9047e6f93fd4f4full}};
    for (const int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            CORVAMeshDecimation decimator;
            decimator.m_nThreads = threads;
            decimator.m_bShowProgress = false;
            CObjTriMesh out;
            ASSERT_EQ(decimator.Decimate(jaw, 0.02f, 1, 3, 0.0f, 0, out, *c.keep), CORVAMeshDecimation::Success);
            EXPECT_LT(out.GetNumTriangles(), jaw.GetNumTriangles() / 2);
            const uint64_t fingerprint = Fingerprint(out, {});
            EXPECT_EQ(fingerprint, c.fingerprint) << std::hex << fingerprint;
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
}

}   // namespace

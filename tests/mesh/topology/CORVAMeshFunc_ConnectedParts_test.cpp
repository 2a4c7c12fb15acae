/*
 * Checks how a mesh is split into connected parts, cleared of small parts, turned inside out and
 * merged, first on the functions themselves and then through the commands that work on a document.
 * Small hand-built meshes go through a function, and the output is compared with a copy taken
 * before the call, since several of the functions write tags into their source. Parts come back as
 * heap meshes that the test frees with DeleteAll. The command tests register the dialog's answer
 * before the call and then read the document, the status and the undo step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

std::vector<int32_t> TriangleTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

std::vector<int32_t> PointTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAPt& p : mesh.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

std::vector<int32_t> Iota(int32_t n, int32_t from = 0)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

// Exact comparison, since points are copied and not recomputed. The tag is left out because a part
// renumbers it.
bool SamePoint(const CORVAPt& a, const CORVAPt& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
           a.colour == b.colour;
}

// Appends b to a (b's corners shifted) and recomputes normals and box.
CObjTriMesh Joined(CObjTriMesh a, const CObjTriMesh& b)
{
    a.AppendMesh(b);
    a.UpdateNormals(false);
    a.ComputeBoundingBox();
    return a;
}

CObjTriMesh Moved(CObjTriMesh mesh, float dx)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.x += dx;
    mesh.ComputeBoundingBox();
    return mesh;
}

// Two closed tetrahedra touching only in vertex 0.
CObjTriMesh TouchingTetrahedra()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

// Three parts with interleaved triangles: a closed tetrahedron (triangles 1,
// 3, 5, 6), a two-triangle quad (0, 4) and a lone triangle (2) that touches
// the quad in vertex 5 only.
CObjTriMesh InterleavedParts()
{
    CObjTriMesh mesh = MeshFrom(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}, {7, -1, 0}, {7, 0, 0}},
        {{4, 5, 6}, {0, 2, 1}, {5, 8, 9}, {0, 1, 3}, {4, 6, 7}, {0, 3, 2}, {1, 2, 3}});
    // Gives each point its own colour and tag, so that a copied point can be traced back: point 5
    // has colour 0x00102035 and tag 105. The 77 on the triangles shows up wherever a function
    // fails to overwrite it.
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        mesh.m_vPoints[i].colour = 0x00102030u + static_cast<uint32_t>(i);
        mesh.m_vPoints[i].tag = 100 + static_cast<int32_t>(i);
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 77;
    return mesh;
}

// ---- connected parts -------------------------------------------------------------------

TEST(GetConnectedParts, PartsInOrderOfTheirFirstTriangleWithTheStatedTags)
{
    LogCapture log;
    CObjTriMesh mesh = InterleavedParts();
    // A copy from before the call, because the call overwrites the tags of its source.
    const CObjTriMesh original = mesh;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    std::vector<CObjTriMesh*> parts;
    ASSERT_EQ(func.GetConnectedParts(mesh, parts), 0);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(log.Contains("Growing: "));

    // Part triangles carry their source index; part points their own index.
    const std::vector<std::vector<int32_t>> sourceTriangles{{0, 4}, {1, 3, 5, 6}, {2}};
    // Points stand in the order of their first use. The tetrahedron starts with triangle 1, whose
    // corners are 0, 2, 1, and triangle 3 adds point 3, which gives 0, 2, 1, 3 and not the sorted
    // order.
    const std::vector<std::vector<int32_t>> sourcePoints{{4, 5, 6, 7}, {0, 2, 1, 3}, {5, 8, 9}};
    for (size_t j = 0; j < parts.size(); ++j) {
        const CObjTriMesh& part = *parts[j];
        EXPECT_EQ(TriangleTags(part), sourceTriangles[j]) << "part " << j;
        EXPECT_EQ(PointTags(part), Iota(static_cast<int32_t>(sourcePoints[j].size()))) << "part " << j;
        ASSERT_EQ(part.m_vPoints.size(), sourcePoints[j].size());
        for (size_t i = 0; i < part.m_vPoints.size(); ++i)
            EXPECT_TRUE(SamePoint(part.m_vPoints[i], original.m_vPoints[sourcePoints[j][i]])) << j << " " << i;
        // Every corner names the same position as in the source, in the same slot.
        for (size_t t = 0; t < part.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& a = part.m_vTriangles[t];
            // The tag of a part's triangle leads back to its source triangle. Corner numbers
            // differ between the two, so the positions behind them are compared.
            const CORVAMeshTri& b = original.m_vTriangles[a.tag];
            EXPECT_EQ(a.nx, b.nx);
            EXPECT_EQ(a.nz, b.nz);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(part.m_vPoints[a.Corner(k)].x, original.m_vPoints[b.Corner(k)].x);
        }
        // Parts are handed out without neighbour tables, while the source has its own after the
        // call, as checked below.
        EXPECT_EQ(part.GetMeshEdges(), nullptr);
    }
    EXPECT_TRUE(CheckMesh(*parts[1]).closed);
    EXPECT_TRUE(CheckMesh(*parts[1]).oriented);
    EXPECT_EQ(CheckMesh(*parts[0]).boundaryEdges, 4);
    for (CObjTriMesh* part : parts)
        EXPECT_TRUE(CheckMesh(*part).indicesInRange && CheckMesh(*part).noDegenerate);
    float b[6];
    parts[0]->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The box is the part's own: the quad spans x = 5 to 6 while the source spans 0 to 7.
    EXPECT_EQ(b[0], 5.0f);
    EXPECT_EQ(b[1], 6.0f);

    // The source: triangle tags 0, point tags -1, geometry unchanged.
    EXPECT_EQ(TriangleTags(mesh), std::vector<int32_t>(7, 0));
    EXPECT_EQ(PointTags(mesh), std::vector<int32_t>(10, -1));
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].i1, original.m_vTriangles[t].i1);
    DeleteAll(parts);
}

TEST(GetConnectedParts, TrianglesTouchingInAVertexAreSeparatePartsAndTheVertexIsCopiedToEach)
{
    CObjTriMesh mesh = TouchingTetrahedra();
    CORVAMeshFunc func;
    std::vector<CObjTriMesh*> parts{nullptr};   // appended after what is there
    ASSERT_EQ(func.GetConnectedParts(mesh, parts), 0);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], nullptr);
    for (int j : {1, 2}) {
        EXPECT_EQ(parts[j]->GetNumPoints(), 4);
        EXPECT_EQ(parts[j]->m_vPoints[0].x, 0.0f);   // vertex 0 comes first in both
        const MeshCheck check = CheckMesh(*parts[j]);
        EXPECT_TRUE(check.closed && check.oriented && check.vertexManifold) << check.Describe();
    }
    parts.erase(parts.begin());
    DeleteAll(parts);
}

TEST(GetConnectedParts, EmptyAndCorruptMeshes)
{
    CORVAMeshFunc func;
    CObjTriMesh empty;
    std::vector<CObjTriMesh*> parts;
    EXPECT_EQ(func.GetConnectedParts(empty, parts), 0);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(func.SplitIntoParts(empty, parts, 1), 0);
    EXPECT_TRUE(parts.empty());

    CObjTriMesh broken = MakeTetrahedron();
    broken.m_vTriangles[2].i1 = 9;
    // A mark that tells whether a refused call has already written tags: the corners must be
    // checked before the first tag changes.
    broken.m_vTriangles[0].tag = 5;
    EXPECT_EQ(func.GetConnectedParts(broken, parts), -1);
    EXPECT_EQ(func.SplitIntoParts(broken, parts, 0), -1);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(broken.m_vTriangles[0].tag, 5);
}

TEST(CompactPartPoints, GivesAPartItsOwnPointsWhateverTheSourceTagsWere)
{
    CObjTriMesh source = InterleavedParts();
    // Tags that the function itself does not write, so that its marks can be told apart from what
    // was there.
    for (CORVAMeshTri& t : source.m_vTriangles)
        t.tag = 9;
    CObjTriMesh part;
    // CompactPartPoints takes a part whose corners still are source indices and whose tags name
    // the source triangles. Listing 4 before 0 shows that the part's order counts and not the
    // source's.
    for (int32_t t : {4, 0}) {
        part.m_vTriangles.push_back(source.m_vTriangles[t]);
        part.m_vTriangles.back().tag = t;
    }
    CORVAMeshFunc func;
    ASSERT_EQ(func.CompactPartPoints(source, part), 0);
    // First use: triangle 4 (4, 6, 7), then triangle 0 (4, 5, 6).
    EXPECT_EQ(part.GetNumPoints(), 4);
    EXPECT_EQ(PointTags(part), Iota(4));
    EXPECT_EQ(part.m_vTriangles[0].i0, 0);
    EXPECT_EQ(part.m_vTriangles[0].i1, 1);
    EXPECT_EQ(part.m_vTriangles[0].i2, 2);
    // Points 4, 6, 7 have become 0, 1, 2. Triangle 0 finds 4 and 6 already numbered and brings in
    // only point 5 as number 3, which is its corner i1.
    EXPECT_EQ(part.m_vTriangles[1].i1, 3);
    EXPECT_EQ(part.m_vPoints[3].colour, 0x00102035u);
    // Marks: the used points -1, the named triangles 0, everything else as it was.
    EXPECT_EQ(PointTags(source), (std::vector<int32_t>{100, 101, 102, 103, -1, -1, -1, -1, 108, 109}));
    EXPECT_EQ(TriangleTags(source), (std::vector<int32_t>{0, 9, 9, 9, 0, 9, 9}));

    // Corners or tags that do not fit the source change nothing.
    CObjTriMesh wrongTag, wrongCorner, self = source;
    // The source has triangles 0 to 6 and points 0 to 9, so tag 7 and corner 10 are each the first
    // value out of range.
    wrongTag.m_vTriangles.emplace_back(0, 1, 2);
    wrongTag.m_vTriangles.back().tag = 7;
    wrongCorner.m_vTriangles.emplace_back(0, 1, 10);
    EXPECT_EQ(func.CompactPartPoints(source, wrongTag), -1);
    EXPECT_EQ(func.CompactPartPoints(source, wrongCorner), -1);
    // Source and part must be two meshes, as the call rewrites the part's points and the source's
    // tags.
    EXPECT_EQ(func.CompactPartPoints(self, self), -1);
    EXPECT_EQ(wrongTag.m_vTriangles[0].i2, 2);
    EXPECT_EQ(TriangleTags(source)[0], 0);
}

TEST(SplitIntoParts, TheThroughVerticesFlagJoinsTrianglesThatShareOnlyAVertex)
{
    struct Case {
        uint8_t throughVertices;
        std::vector<int> triangleCounts;
    };
    // The lone triangle touches the quad in vertex 5. Without the flag they are parts of 1 and 2
    // triangles, with it one part of 3; the tetrahedron shares no vertex with them and stays
    // apart.
    for (const Case& c : {Case{0, {2, 4, 1}}, Case{1, {3, 4}}}) {
        CObjTriMesh mesh = InterleavedParts();
        CORVAMeshFunc func;
        std::vector<CObjTriMesh*> parts;
        ASSERT_EQ(func.SplitIntoParts(mesh, parts, c.throughVertices), 0);
        std::vector<int> counts;
        for (CObjTriMesh* part : parts) {
            counts.push_back(part->GetNumTriangles());
            const MeshCheck check = CheckMesh(*part);
            EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.oriented) << check.Describe();
            EXPECT_EQ(check.unusedVertices, 0);
            // The first triangle of each part lies in a plane where nx or nz differs from 0, so a
            // sum of 0 would mean that no normal was computed.
            EXPECT_NE(part->m_vTriangles[0].nx * part->m_vTriangles[0].nx +
                          part->m_vTriangles[0].nz * part->m_vTriangles[0].nz,
                      0.0f);   // normals computed
        }
        EXPECT_EQ(counts, c.triangleCounts) << "flag " << int(c.throughVertices);
        EXPECT_EQ(TriangleTags(mesh), std::vector<int32_t>(7, 0));
        DeleteAll(parts);
    }
    CObjTriMesh tetrahedra = TouchingTetrahedra();
    CORVAMeshFunc func;
    std::vector<CObjTriMesh*> parts;
    ASSERT_EQ(func.SplitIntoParts(tetrahedra, parts, 1), 0);
    ASSERT_EQ(parts.size(), 1u);
    // One part of 7 points and not 8: the shared vertex is kept once.
    EXPECT_EQ(parts[0]->GetNumPoints(), 7);
    DeleteAll(parts);
}

// Everything the part workers leave: the parts' points and triangles with
// their tags, and the source's tags.
struct PartsResult {
    std::vector<std::vector<float>> points;
    std::vector<std::vector<int32_t>> triangles;
    std::vector<int32_t> sourceTriangleTags, sourcePointTags;
    bool operator==(const PartsResult&) const = default;
};

PartsResult Record(const std::vector<CObjTriMesh*>& parts, const CObjTriMesh& source)
{
    PartsResult r;
    for (const CObjTriMesh* part : parts) {
        std::vector<float> p;
        // A float holds whole numbers exactly up to 2^24, so the colours given in
        // InterleavedParts, 0x00102030 and up, still differ after the cast.
        for (const CORVAPt& q : part->m_vPoints)
            p.insert(p.end(), {q.x, q.y, q.z, q.nx, static_cast<float>(q.colour), static_cast<float>(q.tag)});
        std::vector<int32_t> t;
        for (const CORVAMeshTri& q : part->m_vTriangles)
            t.insert(t.end(), {q.i0, q.i1, q.i2, q.tag});
        r.points.push_back(p);
        r.triangles.push_back(t);
    }
    r.sourceTriangleTags = TriangleTags(source);
    r.sourcePointTags = PointTags(source);
    return r;
}

// A sphere with loose fragments, parts that touch in a vertex and an edge
// shared by three triangles, so that the parallel forms meet every case.
CObjTriMesh ManyParts()
{
    // Makes 36 parts in the end: the sphere, 3 from InterleavedParts, 2 tetrahedra touching in a
    // vertex and 30 loose ones.
    CObjTriMesh mesh = Joined(MakeSphere(40, 60), Moved(InterleavedParts(), 5.0f));
    mesh = Joined(mesh, Moved(TouchingTetrahedra(), 10.0f));
    for (int f = 0; f < 30; ++f)
        mesh = Joined(mesh, Moved(MakeTetrahedron(), 20.0f + 2.0f * static_cast<float>(f)));
    // Interleave the triangle order so that parts cross the thread blocks.
    std::vector<CORVAMeshTri> reordered;
    const size_t n = mesh.m_vTriangles.size();
    // Steps through the triangles 7919 at a time. That number is prime, so each triangle is taken
    // exactly once unless n is a multiple of it.
    for (size_t i = 0; i < n; ++i)
        reordered.push_back(mesh.m_vTriangles[(i * 7919) % n]);
    mesh.m_vTriangles = reordered;
    return mesh;
}

TEST(GetConnectedParts, TheSameResultOnAnyNumberOfThreads)
{
    CObjTriMesh fan = ManyParts();
    // A third triangle on an edge of the first fragment: the parallel
    // labelling declines and the flood runs.
    const int base = fan.GetNumPoints() - 4;
    // The last four points are those of the tetrahedron appended last. In a closed tetrahedron the
    // edge between its points 2 and 3 already has two triangles, and the new one, with a raised
    // copy of its point 0 as third corner, makes three.
    CORVAPt extra = fan.m_vPoints[static_cast<size_t>(base)];
    extra.z += 3.0f;
    fan.AddVertex(extra);
    fan.m_vTriangles.emplace_back(base + 3, base + 2, fan.GetNumPoints() - 1);
    const CObjTriMesh plain = ManyParts();
    {
        // The parallel forms take the plain shape and decline the fan.
        CObjTriMesh a = plain, b = fan;
        a.EnsureMeshEdges();
        b.EnsureMeshEdges();
        const int32_t labels = orvena::mesh::LabelPartsParallel(a, *a.GetMeshEdges(), 4);
        EXPECT_EQ(labels, 36);
        std::vector<std::unique_ptr<CObjTriMesh>> parts;
        for (int32_t i = 0; i < labels; ++i)
            parts.push_back(std::make_unique<CObjTriMesh>());
        EXPECT_TRUE(orvena::mesh::CopyPartsParallel(a, *a.GetMeshEdges(), labels, parts, 4));
        // A mark to show that a declined labelling leaves the tags alone, so that another method
        // can start from an untouched mesh.
        b.m_vTriangles[0].tag = 12;
        EXPECT_EQ(orvena::mesh::LabelPartsParallel(b, *b.GetMeshEdges(), 4), -1);
        EXPECT_EQ(b.m_vTriangles[0].tag, 12);
    }
    for (const CObjTriMesh* shape : std::vector<const CObjTriMesh*>{&fan, &plain}) {
        const CObjTriMesh& source = *shape;
        std::vector<PartsResult> results;
        std::vector<std::vector<int32_t>> outlierTags;
        // The run on one thread comes first and is the reference for the others. 16 and 3 cut the
        // work into blocks of different size, so a result that depended on the cut would differ.
        for (int threads : {1, 16, 3}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CObjTriMesh mesh = source;
            CORVAMeshFunc func;
            std::vector<CObjTriMesh*> parts;
            EXPECT_EQ(func.GetConnectedParts(mesh, parts), 0);
            results.push_back(Record(parts, mesh));
            DeleteAll(parts);
            CObjTriMesh out, again = source;
            EXPECT_EQ(func.RemoveOutlierParts(again, out, 3), 0);
            outlierTags.push_back(TriangleTags(out));
        }
        // 0 takes the override away again; it would otherwise stay in force for the tests that
        // follow.
        orvena::objects::SetMeshLoopThreadOverride(0);
        // A lower bound that both shapes meet; it keeps the comparisons below from passing on
        // empty results.
        EXPECT_GE(results[0].triangles.size(), 35u);
        EXPECT_TRUE(results[0] == results[1]);
        EXPECT_TRUE(results[0] == results[2]);
        EXPECT_EQ(outlierTags[0], outlierTags[1]);
        EXPECT_EQ(outlierTags[0], outlierTags[2]);
    }
}

// ---- outlier parts -----------------------------------------------------------------------

TEST(RemoveOutlierParts, KeepsThePartsOfAtLeastTheMinimum)
{
    // Parts: cube (12 triangles, label 0), two tetrahedra touching in a
    // vertex (4 and 4, labels 1 and 2), a lone triangle (1, label 3).
    const CObjTriMesh mesh = Joined(Joined(MakeCube(2.0f), Moved(TouchingTetrahedra(), 10.0f)),
                                    MeshFrom({{20, 0, 0}, {21, 0, 0}, {20, 1, 0}}, {{0, 1, 2}}));
    struct Case {
        // -1 asks for the size of the largest part, here 12. Parts with fewer triangles than the
        // minimum go.
        int32_t minimum;
        int triangles;
        std::vector<int32_t> labels;   // kept labels, each once, in order of appearance
        bool closed;
    };
    // The parts have 12, 4, 4 and 1 triangles, 21 in all. A minimum of 4 still keeps the
    // tetrahedra (12 + 4 + 4 = 20), 5 leaves the cube, and 13 leaves nothing, which counts as
    // closed because there is no open edge. With the lone triangle kept, the result is open.
    const Case cases[] = {
        {-1, 12, {0}, true},      {0, 21, {0, 1, 2, 3}, false}, {1, 21, {0, 1, 2, 3}, false},
        {4, 20, {0, 1, 2}, true}, {5, 12, {0}, true},           {13, 0, {}, true},
    };
    for (const Case& c : cases) {
        for (bool inPlace : {false, true}) {
            LogCapture log;
            CORVAMeshFunc func;
            func.m_pMonitor = log.Monitor();
            CObjTriMesh source = mesh, copy;
            CObjTriMesh& out = inPlace ? source : copy;
            ASSERT_EQ(func.RemoveOutlierParts(source, out, c.minimum), 0);
            const std::string where = "minimum " + std::to_string(c.minimum) + (inPlace ? " in place" : " copy");
            EXPECT_EQ(out.GetNumTriangles(), c.triangles) << where;
            std::vector<int32_t> labels;
            // Triangle tags in the output hold the label of the part they came from. Sorting the
            // labels makes the comparison independent of the order of the triangles.
            for (const CORVAMeshTri& t : out.m_vTriangles)
                if (std::find(labels.begin(), labels.end(), t.tag) == labels.end())
                    labels.push_back(t.tag);
            std::sort(labels.begin(), labels.end());
            EXPECT_EQ(labels, c.labels) << where;
            const MeshCheck check = CheckMesh(out);
            EXPECT_EQ(check.unusedVertices, 0) << where;
            EXPECT_TRUE(check.indicesInRange && check.oriented) << where << check.Describe();
            EXPECT_EQ(check.closed, c.closed) << where;
            // The source keeps its tables only when it lost no triangle, and
            // then they describe it as a fresh build would.
            if (c.triangles == 21) {
                ASSERT_NE(source.GetMeshEdges(), nullptr) << where;
                EXPECT_TRUE(orvena::mesh::HasCurrentAdjacency(source)) << where;
                CObjTriMesh fresh = source;
                fresh.RebuildMeshEdges();
                EXPECT_EQ(source.GetMeshEdges()->m_vNeighbours, fresh.GetMeshEdges()->m_vNeighbours) << where;
            } else {
                EXPECT_EQ(source.GetMeshEdges(), nullptr) << where;
            }
            EXPECT_TRUE(log.Contains("Remove outliers: min number of triangles = " + std::to_string(c.minimum) + "\n"));
            EXPECT_TRUE(log.Contains("Remove outliers: 4 parts\n"));
            EXPECT_TRUE(log.Contains("  Growing: "));
            EXPECT_TRUE(log.Contains("  Deleted " + std::to_string(21 - c.triangles) + " tris\n")) << where;
        }
    }
}

TEST(RemoveOutlierParts, TwoLargestPartsOfEqualSizeBothStay)
{
    CObjTriMesh mesh = Joined(Joined(MakeCube(), Moved(MakeCube(), 5.0f)), Moved(MakeTetrahedron(), 10.0f));
    CORVAMeshFunc func;
    CObjTriMesh out;
    // -1 sets the minimum to 12, the size of either cube, so both pass and the 4 triangles of the
    // tetrahedron go. 24 triangles and 2 x 8 points remain, and the box ends before x = 10, where
    // the tetrahedron stood.
    ASSERT_EQ(func.RemoveOutlierParts(mesh, out, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), 24);
    EXPECT_EQ(out.GetNumPoints(), 16);
    EXPECT_TRUE(CheckMesh(out).closed);
    float b[6];
    out.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_LT(b[1], 10.0f);
}

TEST(RemoveOutlierParts, AnEmptyMeshGivesAnEmptyOutput)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    // out starts with a tetrahedron to show that an empty source clears it; the refused call below
    // has to leave the same content alone.
    CObjTriMesh empty, out = MakeTetrahedron();
    ASSERT_EQ(func.RemoveOutlierParts(empty, out, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Remove outliers: 0 parts\n"));
    EXPECT_TRUE(log.Contains("  Deleted 0 tris\n"));

    CObjTriMesh broken = MakeTetrahedron();
    broken.m_vTriangles[3].i0 = -2;
    out = MakeTetrahedron();
    EXPECT_EQ(func.RemoveOutlierParts(broken, out, 0), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
}

// ---- orientation and merging ---------------------------------------------------------------

TEST(InvertOrientation, OnceReversesEveryTriangleAndTwiceRestoresIt)
{
    CObjTriMesh sphere = MakeSphere(6, 10);
    // Sets the flag that the call has to clear: crease normals computed for the old direction no
    // longer fit after the turn.
    sphere.ComputeCreaseNormals();
    const CObjTriMesh original = sphere;
    CORVAMeshFunc func;
    ASSERT_EQ(func.InvertOrientation(sphere), 0);
    EXPECT_FALSE(sphere.m_bCreaseNormalsValid);
    ASSERT_NE(sphere.GetMeshEdges(), nullptr);
    EXPECT_EQ(sphere.GetMeshEdges()->m_vNeighbours.size(), 3 * sphere.m_vTriangles.size());
    const MeshCheck check = CheckMesh(sphere);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = sphere.m_vTriangles[t];
        const CORVAMeshTri& b = original.m_vTriangles[t];
        // i0 stays and i1 and i2 change places: (a, b, c) becomes (a, c, b), which runs the other
        // way round. Doing it twice gives back the same corners in the same slots, so below the
        // indices are compared exactly and the normals within a tolerance.
        EXPECT_EQ(a.i0, b.i0);
        EXPECT_EQ(a.i1, b.i2);
        EXPECT_EQ(a.i2, b.i1);
        EXPECT_NEAR(a.nx, -b.nx, 1e-6f);
        EXPECT_NEAR(a.nz, -b.nz, 1e-6f);
    }
    EXPECT_NEAR(sphere.m_vPoints[3].nx, -original.m_vPoints[3].nx, 1e-6f);

    ASSERT_EQ(func.InvertOrientation(sphere), 0);
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = sphere.m_vTriangles[t];
        const CORVAMeshTri& b = original.m_vTriangles[t];
        EXPECT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
        EXPECT_NEAR(a.ny, b.ny, 1e-6f);
    }

    CObjTriMesh broken = MakeTetrahedron();
    broken.m_vTriangles[1].i2 = 4;
    EXPECT_EQ(func.InvertOrientation(broken), -1);
    // With i2 out of range the triangle must not have been swapped, or i1 would now read 4.
    EXPECT_EQ(broken.m_vTriangles[1].i1, MakeTetrahedron().m_vTriangles[1].i1);
}

TEST(MergeMeshes, SecondMeshIndicesFollowTheFirstMeshsPointsAndTagsAreListPositions)
{
    CObjTriMesh three = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObjTriMesh five = MeshFrom({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}, {5.5f, 2, 0}},
                                {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}});
    for (size_t i = 0; i < five.m_vPoints.size(); ++i)
        five.m_vPoints[i].tag = 50 + static_cast<int32_t>(i);
    three.m_vTriangles[0].tag = 9;
    CORVAMeshFunc func;
    // The cube has 8 points, the same as the merged result, so it is the triangle count, 4 against
    // 12, that shows it was replaced.
    CObjTriMesh out = MakeCube();
    // The null entry is skipped but keeps its place in the list, so the third entry gets tag 2,
    // and the 9 set on the first mesh is replaced by 0.
    ASSERT_EQ(func.MergeMeshes({&three, nullptr, &five}, out), 0);
    ASSERT_EQ(out.GetNumPoints(), 8);
    ASSERT_EQ(out.GetNumTriangles(), 4);
    EXPECT_EQ(TriangleTags(out), (std::vector<int32_t>{0, 2, 2, 2}));
    for (int t = 1; t < 4; ++t)
        for (int k = 0; k < 3; ++k) {
            // 3 points come first, so corners 0 to 4 of the second mesh become 3 to 7.
            EXPECT_GE(out.m_vTriangles[t].Corner(k), 3);
            EXPECT_LE(out.m_vTriangles[t].Corner(k), 7);
            EXPECT_EQ(out.m_vTriangles[t].Corner(k), five.m_vTriangles[t - 1].Corner(k) + 3);
        }
    EXPECT_EQ(out.m_vTriangles[2].nz, five.m_vTriangles[1].nz);
    EXPECT_EQ(PointTags(out), (std::vector<int32_t>{0, 0, 0, 50, 51, 52, 53, 54}));
    EXPECT_EQ(out.GetMeshEdges(), nullptr);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.oriented) << check.Describe();
    float b[6];
    out.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 6.0f);

    // The output may be one of the inputs; the other two stay as they were.
    CObjTriMesh a = three, c = five;
    // c stands first, so its 5 points push the corners of a up by 5, and a's old triangle becomes
    // number 3. The call must not lose the content of a before it has been merged.
    ASSERT_EQ(func.MergeMeshes({&c, &a}, a), 0);
    EXPECT_EQ(a.GetNumPoints(), 8);
    EXPECT_EQ(a.m_vTriangles[3].i0, 5);
    EXPECT_EQ(TriangleTags(a), (std::vector<int32_t>{0, 0, 0, 1}));
    EXPECT_EQ(c.GetNumPoints(), 5);

    // An empty list gives an empty mesh; a corrupt mesh leaves out as it was.
    ASSERT_EQ(func.MergeMeshes({}, out), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
    CObjTriMesh broken = MakeTetrahedron(), kept = MakeCube();
    broken.m_vTriangles[0].i0 = 4;
    // The broken mesh is second in the list, so a check made only while copying would come after
    // the first mesh had been written to the output.
    EXPECT_EQ(func.MergeMeshes({&three, &broken}, kept), -1);
    EXPECT_EQ(kept.GetNumTriangles(), 12);
}

// ---- commands ---------------------------------------------------------------------------

class ConnectedPartsCommandTest : public ::testing::Test {
protected:
    // The document takes the mesh made here; the test keeps the pointer to recognise it later and
    // does not delete it.
    CObjTriMesh* AddMesh(const CObjTriMesh& mesh, const std::string& name, int mode = dispMeshDefault)
    {
        auto* p = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetDisplayMode(mode);
        return p;
    }
    std::vector<CObjTriMesh*> Meshes()
    {
        std::vector<CObjTriMesh*> out;
        // An object that is not a mesh would appear as nullptr and not be left out, so the size of
        // this list is also the number of objects.
        for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
            out.push_back(dynamic_cast<CObjTriMesh*>(p));
        return out;
    }
    void AnswerKeepOldData(const std::string& title, bool keep)
    {
        // Answers one dialog, when the command opens it. The lambda runs after this function has
        // returned, so title and keep are captured by value.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [title, keep](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return true;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Makes doc the current document for the commands, with no view. It comes last, so it is
    // undone before doc is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(ConnectedPartsCommandTest, SplitMeshesAddsOnePartPerPartAndUndoBringsTheSourceBack)
{
    CObjTriMesh* source = AddMesh(InterleavedParts(), "Scan", dispWireframe);
    CORVAMeshFunc func;
    AnswerKeepOldData("Split Meshes", false);
    func.SplitMeshesCommand({source});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 3u);
    const int triangles[] = {2, 4, 1};
    for (int j = 0; j < 3; ++j) {
        CObjTriMesh* part = meshes[j];
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetName(), "Scan");
        EXPECT_EQ(part->GetStatus(), "Part " + std::to_string(j + 1));
        EXPECT_EQ(part->GetDisplayMode(), dispWireframe);
        EXPECT_EQ(part->GetMosaicIndex(), j);
        EXPECT_EQ(part->GetNumTriangles(), triangles[j]);
        // In the document a part has neighbour tables, which the parts from GetConnectedParts come
        // without.
        ASSERT_NE(part->GetMeshEdges(), nullptr);
        EXPECT_NEAR(part->m_vPoints[0].nz * part->m_vPoints[0].nz + part->m_vPoints[0].nx * part->m_vPoints[0].nx +
                        part->m_vPoints[0].ny * part->m_vPoints[0].ny,
                    1.0f, 1e-5f);
        EXPECT_TRUE(CheckMesh(*part).oriented);
    }
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Splitting...", "Ready"}));
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Split Meshes");
    EXPECT_EQ(doc.m_Undo.GetCreatedIds().size(), 3u);
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    // The undo step holds the source object itself, so the pointer is still valid and is the one
    // that comes back.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], source);

    doc.m_Undo.Undo();
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0], source);
}

TEST_F(ConnectedPartsCommandTest, SplitMeshesOnAOnePartMeshChangesNothingWhateverKeepOldDataSays)
{
    for (bool keep : {false, true}) {
        CObjTriMesh* cube = AddMesh(MakeCube(), "Cube");
        // The cubes stay in the document between rounds, so the count is 1 in the first and 2 in
        // the second. With the two parts and the source added further down it reaches 5.
        const int before = doc.GetObjects().GetCount();
        CORVAMeshFunc func;
        AnswerKeepOldData("Split Meshes", keep);
        func.SplitMeshesCommand({cube});
        EXPECT_EQ(doc.GetObjects().GetCount(), before) << keep;
        EXPECT_EQ(doc.GetObjects().FindById(cube->GetId()), cube) << keep;
        EXPECT_TRUE(doc.m_Undo.IsEmpty()) << keep;
    }
    // Keeping the old data with a split mesh keeps the source next to the parts.
    CObjTriMesh* two = AddMesh(TouchingTetrahedra(), "Two");
    CORVAMeshFunc func;
    AnswerKeepOldData("Split Meshes", true);
    func.SplitMeshesCommand({two});
    EXPECT_EQ(doc.GetObjects().GetCount(), 5);
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    // Cancel does nothing at all.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.SplitMeshesCommand({two});
    EXPECT_EQ(doc.GetObjects().GetCount(), 5);
    // The step from the run before is still the latest, with its 2 created parts; Cancel opened
    // none.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Split Meshes");
    EXPECT_EQ(doc.m_Undo.GetCreatedIds().size(), 2u);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(ConnectedPartsCommandTest, KeepOldDataIsPresetFromTheSetting)
{
    CObjTriMesh* cube = AddMesh(MakeCube(), "Cube");
    CORVAApp* app = CORVAApp::GetCurrent();
    // The setting belongs to the application object and outlives this test, so it is put back at
    // the end.
    const int saved = app->m_Settings.m_nKOD;
    for (int kod : {0, 1}) {
        app->m_Settings.m_nKOD = kod;
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [kod](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), kod == 1);
            return false;
        });
        CORVAMeshFunc().MergeMeshesCommand({cube, cube});
    }
    app->m_Settings.m_nKOD = saved;
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(ConnectedPartsCommandTest, InvertNormalsChangesTheMeshesInPlaceWithoutAnUndoStep)
{
    CObjTriMesh* a = AddMesh(MakeTetrahedron(), "A");
    CObjTriMesh* b = AddMesh(MakeCube(), "B");
    // A step to compare with: if the command began one of its own, the label would no longer be
    // the one given here.
    doc.BeginUndoStep("Earlier");
    const CObjTriMesh original = *b;
    // The null between the meshes must not stop the second one from being turned.
    CORVAMeshFunc().InvertOrientationCommand({a, nullptr, b});
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(b->m_vTriangles[5].i1, original.m_vTriangles[5].i2);
    EXPECT_NEAR(b->m_vTriangles[5].nz, -original.m_vTriangles[5].nz, 1e-6f);
    EXPECT_EQ(a->m_vTriangles[1].i2, MakeTetrahedron().m_vTriangles[1].i1);
    EXPECT_TRUE(services.status.Texts(0).empty());
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

TEST_F(ConnectedPartsCommandTest, MergeMeshesJoinsTheSelectionAndUndoSplitsItAgain)
{
    CObjTriMesh* a = AddMesh(MakeCube(), "First", dispWireframe);
    CObjTriMesh* b = AddMesh(Moved(MakeTetrahedron(), 4.0f), "Second");
    CORVAMeshFunc func;
    AnswerKeepOldData("Merge Meshes", false);
    func.MergeMeshesCommand({a, b});
    ASSERT_EQ(Meshes().size(), 1u);
    CObjTriMesh* merged = Meshes()[0];
    EXPECT_EQ(merged->GetName(), "First");
    EXPECT_EQ(merged->GetStatus(), "Merged");
    EXPECT_EQ(merged->GetDisplayMode(), dispWireframe);
    EXPECT_EQ(merged->GetNumTriangles(), 16);
    // The cube's triangles are 0 to 11, so number 12 is the tetrahedron's first and has its list
    // position 1 as tag.
    EXPECT_EQ(merged->m_vTriangles[12].tag, 1);
    EXPECT_TRUE(CheckMesh(*merged).closed);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Merge");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), 2u);
    EXPECT_EQ(services.status.Texts(0), std::vector<std::string>{"Ready"});

    doc.m_Undo.Undo();
    EXPECT_EQ(Meshes().size(), 2u);
    EXPECT_NE(doc.GetObjects().FindById(a->GetId()), nullptr);
    EXPECT_NE(doc.GetObjects().FindById(b->GetId()), nullptr);
    EXPECT_EQ(doc.GetObjects().FindById(merged->GetId()), nullptr);

    AnswerKeepOldData("Merge Meshes", true);
    // After the undo a and b are in the document again and can be merged a second time; kept this
    // time, they stand beside the result, 3 meshes in all.
    func.MergeMeshesCommand({a, b});
    EXPECT_EQ(Meshes().size(), 3u);
}

// Two flat slabs of 0.25 mm cells over [0, 4.75] and [5.25, 10] x [0, 2]:
// the stitch closes the gap between them at the plane x = 5.
CObjTriMesh GapSlab(float x0, int cells)
{
    // 19 cells of 0.25 reach from x0 to x0 + 4.75 and 8 cells to y = 2. Starting at 0 and 5.25,
    // two slabs leave a gap of 0.5 centred on x = 5.
    CObjTriMesh mesh = MakeGrid(cells, 8);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = x0 + 0.25f * p.x;
        p.y = 0.25f * p.y;
    }
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST_F(ConnectedPartsCommandTest, StitchMeshesClosesTheGapAtThePlaneBetweenTheMeshesAndUndoRestoresTheSources)
{
    CObjTriMesh* a = AddMesh(GapSlab(0.0f, 19), "First", dispWireframe);
    CObjTriMesh* b = AddMesh(GapSlab(5.25f, 19), "Second");
    // Counted before the command, which takes both sources out of the document: 2 x 19 x 8 x 2 =
    // 608.
    const int sources = a->GetNumTriangles() + b->GetNumTriangles();
    AnswerKeepOldData("Stitch Meshes", false);
    CORVAMeshFunc().StitchMeshesCommand({a, b});
    ASSERT_EQ(Meshes().size(), 1u);
    CObjTriMesh* stitched = Meshes()[0];
    EXPECT_EQ(stitched->GetStatus(), "Merged");
    EXPECT_EQ(stitched->GetDisplayMode(), dispWireframe);
    // 9 points on each side of the gap bound 8 quads, or 16 triangles.
    EXPECT_EQ(stitched->GetNumTriangles(), sources + 16);   // two rows of 9 border points
    const MeshCheck check = CheckMesh(*stitched);
    // Along each long side 19 + 1 + 19 = 39 edges, the 1 being the bridge over the gap, and 8 at
    // each outer end: 94. Gap edges that stayed open would add to this.
    EXPECT_EQ(check.boundaryEdges, 2 * (39 + 8)) << check.Describe();
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Stitch");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Stitching...", "Ready"}));
    doc.m_Undo.Undo();
    EXPECT_EQ(Meshes().size(), 2u);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(ConnectedPartsCommandTest, AMeshThatCannotBeStitchedShowsStitchingFailedAndAddsNothing)
{
    CObjTriMesh* a = AddMesh(MakeCube(), "First");
    CObjTriMesh broken = MakeCube();
    broken.m_vTriangles[3].i1 = 99;   // a corner outside its points
    CObjTriMesh* b = AddMesh(broken, "Second");
    // The answer is not to keep the old data, yet both meshes have to stay, because a failed
    // stitch has no result to put in their place.
    AnswerKeepOldData("Stitch Meshes", false);
    services.ui.ExpectMessage("Stitching failed!");
    CORVAMeshFunc().StitchMeshesCommand({a, b});
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{a, b}));
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

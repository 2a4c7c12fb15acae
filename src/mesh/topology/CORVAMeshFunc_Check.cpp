// The seven mesh check reports: open edges, multi-edges, single vertex
// connections, inconsistent and deviated normals, redundant and degenerated
// triangles. Each writes one section of the mesh check log and collects the
// defect locations as markers for the caller to draw.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"

using orvena::mesh::EnsureAdjacency;

namespace {

inline size_t At(int32_t index) { return static_cast<size_t>(index); }

// One section of the check log. A report on a scan full of defects writes
// hundreds of thousands of lines; the monitor flushes its file on every call,
// so the lines are gathered and handed over in large blocks. The log reads
// the same as with one call per line.
class SectionLog {
public:
    SectionLog(CORVAMonitor* monitor, const char* header)
        : m_pMonitor(monitor && monitor->m_bLogging ? monitor : nullptr)
    {
        Add(header);
    }
    ~SectionLog() { Flush(); }
    SectionLog(const SectionLog&) = delete;
    SectionLog& operator=(const SectionLog&) = delete;

    void Add(const char* text)
    {
        if (!m_pMonitor)
            return;
        m_text += text;
        if (m_text.size() >= BlockSize)
            Flush();
    }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_pMonitor)
            return;
        char buffer[256];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (n > 0)
            Add(buffer);
    }

    void MarkUnreadable(int points)
    {
        m_bUnreadable = true;
        Format("Vertex index outside the %d points of the mesh\n", points);
    }

    void TriangleLine(const char* format, int t, const CORVAMeshTri& tri) { Format(format, t, tri.i0, tri.i1, tri.i2); }

    // The section's end: "None\n" when the report could read the mesh and
    // found nothing, then "\n".
    void End(bool none)
    {
        if (none && !m_bUnreadable)
            Add("None\n");
        Add("\n");
        Flush();
    }

private:
    static constexpr size_t BlockSize = 1 << 20;

    void Flush()
    {
        if (m_pMonitor && !m_text.empty())
            m_pMonitor->Log(m_text);
        m_text.clear();
    }

    CORVAMonitor* m_pMonitor;
    std::string m_text;
    bool m_bUnreadable = false;
};

const std::string& SetSummary(std::string& summary, const char* format, int count)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, count);
    summary = buffer;
    return summary;
}

// The adjacency of a mesh the reports can read; null, with the reason
// logged, for a mesh with a corner outside its points.
CORVAMeshEdges* ReadableAdjacency(CObjTriMesh& mesh, SectionLog& log)
{
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        log.MarkUnreadable(mesh.GetNumPoints());
    return edges;
}

// Key of the undirected edge between two vertices.
inline uint64_t EdgeKey(int32_t a, int32_t b)
{
    const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
    const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

// A hash of a point's position that equal positions share (-0 and +0
// included), mixed so that the xor of a triangle's three corners tells
// triangles apart.
inline uint64_t PositionHash(const CORVAPt& p)
{
    auto bits = [](float c) {
        const float normalised = c + 0.0f;   // -0 becomes +0
        uint32_t b;
        std::memcpy(&b, &normalised, sizeof b);
        return static_cast<uint64_t>(b);
    };
    uint64_t h = bits(p.x) * 0x9E3779B97F4A7C15ull ^ bits(p.y) * 0xC2B2AE3D27D4EB4Full ^
                 bits(p.z) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// The triangles around a vertex, each once: the adjacency lists a triangle
// that names the vertex twice two times in a row.
template <typename Visit>
void ForEachVertexTriangle(const CORVAMeshEdges& edges, int v, Visit visit)
{
    CORVAMeshTri* const* around = nullptr;
    const int n = edges.GetVertexTriangleList(v, around);
    for (int j = 0; j < n; ++j)
        if (j == 0 || around[j] != around[j - 1])
            visit(around[j]);
}

int CountTrianglesWithBoth(const CORVAMeshEdges& edges, int a, int b)
{
    int count = 0;
    ForEachVertexTriangle(edges, a, [&](const CORVAMeshTri* t) { count += t->CornerSlot(b) >= 0 ? 1 : 0; });
    return count;
}

// Every triangle t and edge slot k with a neighbour n across it, in
// triangle order: visit(t, k, triangle t, n, triangle n).
template <typename Visit>
void ForEachNeighbourAcrossEdge(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, Visit visit)
{
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t n = edges.GetNeighbourIndex(t, k);
            if (n >= 0)
                visit(t, k, mesh.m_vTriangles[At(t)], n, mesh.m_vTriangles[At(n)]);
        }
}

}   // namespace

const std::string& CORVAMeshFunc::ReportOpenEdges(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Open Edges:\n\n");
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        const int nT = mesh.GetNumTriangles();
        for (int t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[At(t)];
            for (int k = 0; k < 3; ++k) {
                if (edges->GetNeighbourIndex(t, k) >= 0)
                    continue;
                markers.AddPoint(mesh.m_vPoints[At(tri.Corner(k))]);
                markers.AddPoint(mesh.m_vPoints[At(tri.Corner((k + 1) % 3))]);
            }
        }
    }
    log.End(markers.GetNumPoints() == 0);
    return SetSummary(summary, "Open edges: %d", markers.GetNumPoints() / 2);
}

const std::string& CORVAMeshFunc::ReportMultiEdges(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Multi-neighbor Edges:\n");
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        const int nV = mesh.GetNumPoints();
        // counter[b]: triangles around the current vertex i that use b;
        // neighbours lists the b in order of first appearance.
        std::vector<int32_t> counter(At(nV), 0);
        std::vector<int32_t> neighbours;
        for (int i = 0; i < nV; ++i) {
            ForEachVertexTriangle(*edges, i, [&](const CORVAMeshTri* t) {
                for (int k = 0; k < 3; ++k) {
                    const int32_t b = t->Corner(k);
                    if (b == i || t->CornerSlot(b) != k)
                        continue;   // i itself, or b named twice by this triangle
                    if (counter[At(b)]++ == 0)
                        neighbours.push_back(b);
                }
            });
            for (int32_t b : neighbours) {
                // Both ends count the same triangles, so the edge is first met
                // from its lower vertex: there it is listed, later skipped.
                if (counter[At(b)] <= 2 || b < i)
                    continue;
                markers.AddPoint(mesh.m_vPoints[At(i)]);
                markers.AddPoint(mesh.m_vPoints[At(b)]);
                log.Add("\n");
                log.Format("On edge between vertex %d and %d : \n", b, i);
                ForEachVertexTriangle(*edges, i, [&](const CORVAMeshTri* t) {
                    if (t->CornerSlot(b) >= 0)
                        log.TriangleLine("Triangle %d with vertices %d, %d, %d \n", mesh.GetTriangleIndex(t), *t);
                });
            }
            for (int32_t b : neighbours)
                counter[At(b)] = 0;
            neighbours.clear();
        }
    }
    log.End(markers.GetNumPoints() == 0);
    return SetSummary(summary, "Multi-neighbor edges: %d", markers.GetNumPoints() / 2);
}

const std::string& CORVAMeshFunc::ReportSingleVertexConnections(std::string& summary, CObjPtCloud& markers,
                                                                CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Single Vertex Connections:\n\n");
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        const int nV = mesh.GetNumPoints();
        // The fans of v: its triangles joined where two share a corner
        // besides v, found by union-find over their places in v's list.
        // seenBy[w] == v marks a corner w met at v, owner[w] the place of the
        // first triangle that has it.
        std::vector<int32_t> seenBy(At(nV), -1), owner(At(nV), 0);
        std::vector<const CORVAMeshTri*> around;
        std::vector<int32_t> parent;
        auto root = [&parent](int32_t p) {
            while (parent[At(p)] != p)
                p = parent[At(p)] = parent[At(parent[At(p)])];
            return p;
        };
        for (int v = 0; v < nV; ++v) {
            around.clear();
            ForEachVertexTriangle(*edges, v, [&](const CORVAMeshTri* t) { around.push_back(t); });
            if (around.size() < 2)
                continue;
            parent.resize(around.size());
            int fans = static_cast<int>(around.size());
            for (size_t p = 0; p < around.size(); ++p) {
                parent[p] = static_cast<int32_t>(p);
                for (int k = 0; k < 3; ++k) {
                    const int32_t w = around[p]->Corner(k);
                    if (w == v)
                        continue;
                    if (seenBy[At(w)] != v) {
                        seenBy[At(w)] = v;
                        owner[At(w)] = static_cast<int32_t>(p);
                        continue;
                    }
                    const int32_t a = root(static_cast<int32_t>(p)), b = root(owner[At(w)]);
                    if (a != b) {
                        parent[At(a)] = b;
                        --fans;
                    }
                }
            }
            if (fans < 2)
                continue;
            markers.AddPoint(mesh.m_vPoints[At(v)]);
            log.Format("Point %d \n", v);
            for (const CORVAMeshTri* t : around)
                log.TriangleLine("  T%d: %d, %d, %d\n", mesh.GetTriangleIndex(t), *t);
        }
    }
    log.End(markers.GetNumPoints() == 0);
    return SetSummary(summary, "SVC points: %d", markers.GetNumPoints());
}

const std::string& CORVAMeshFunc::ReportInconsistentNormals(std::string& summary, CObjPtCloud& markers,
                                                            CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Inconsistent normals:\n");
    std::unordered_set<uint64_t> listed;
    std::vector<int32_t> pairs;
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        ForEachNeighbourAcrossEdge(mesh, *edges,
                                   [&](int t, int, const CORVAMeshTri& tri, int n, const CORVAMeshTri& other) {
                                       if (!IsOrientationFlipped(mesh, &tri, &other))
                                           return;
                                       // A and B: the first two of tri's corners that other shares.
                                       int32_t shared[2];
                                       int count = 0;
                                       for (int s = 0; s < 3 && count < 2; ++s)
                                           if (other.CornerSlot(tri.Corner(s)) >= 0)
                                               shared[count++] = tri.Corner(s);
                                       const int32_t a = shared[0], b = shared[1];
                                       // Orientation has no meaning along a multi-edge.
                                       if (CountTrianglesWithBoth(*edges, a, b) > 2 ||
                                           !listed.insert(EdgeKey(a, b)).second)
                                           return;
                                       markers.AddPoint(mesh.m_vPoints[At(a)]);
                                       markers.AddPoint(mesh.m_vPoints[At(b)]);
                                       log.Add("\n");
                                       log.Format("On edge between vertex %d and %d : \n", b, a);
                                       log.TriangleLine("Triangle %d with vertices %d, %d, %d \n", t, tri);
                                       log.TriangleLine("Triangle %d with vertices %d, %d, %d \n", n, other);
                                       pairs.push_back(t);
                                       pairs.push_back(n);
                                   });
    }
    log.End(listed.empty());
    const int inconsistent = pairs.empty() ? 0 : CountInconsistentTriangles(mesh, pairs);
    return SetSummary(summary, "Triangles with inconsistent normals: %d", inconsistent);
}

const std::string& CORVAMeshFunc::ReportRedundantTriangles(std::string& summary, std::vector<CORVAMeshTri*>& markers,
                                                           CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Redundant Triangles:\n\n");
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        // The marks live beside the mesh, so its triangle tags stay as they
        // were: true once a triangle was found in a redundant pair.
        std::vector<uint8_t> paired(mesh.m_vTriangles.size(), 0);
        auto closed = [&](int t) {
            return edges->GetNeighbourIndex(t, 0) >= 0 && edges->GetNeighbourIndex(t, 1) >= 0 &&
                   edges->GetNeighbourIndex(t, 2) >= 0;
        };
        // Either kind of duplicate has the same three corner positions as
        // its partner, so only triangles of equal corner hash are compared.
        std::vector<uint64_t> cornerHash(mesh.m_vTriangles.size());
        for (size_t t = 0; t < cornerHash.size(); ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            cornerHash[t] = PositionHash(mesh.m_vPoints[At(tri.i0)]) ^ PositionHash(mesh.m_vPoints[At(tri.i1)]) ^
                            PositionHash(mesh.m_vPoints[At(tri.i2)]);
        }
        const int nV = mesh.GetNumPoints();
        for (int v = 0; v < nV; ++v) {
            ForEachVertexTriangle(*edges, v, [&](CORVAMeshTri* s) {
                const int si = mesh.GetTriangleIndex(s);
                if (paired[At(si)])
                    return;
                ForEachVertexTriangle(*edges, v, [&](CORVAMeshTri* p) {
                    if (p == s || cornerHash[At(mesh.GetTriangleIndex(p))] != cornerHash[At(si)] ||
                        !IsRedundantTrianglePair(mesh, s, p))
                        return;
                    const int pi = mesh.GetTriangleIndex(p);
                    markers.push_back(closed(pi) ? p : s);
                    log.TriangleLine("Triangle %d with vertices %d, %d, %d\n", si, *s);
                    paired[At(si)] = 1;
                    paired[At(pi)] = 1;
                });
            });
        }
    }
    log.End(markers.empty());
    return SetSummary(summary, "Redundant triangles: %d", static_cast<int>(markers.size()));
}

const std::string& CORVAMeshFunc::ReportDegeneratedTriangles(std::string& summary, CObjPtCloud& markers,
                                                             CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Degenerated Triangles:\n\n");
    if (ReadableAdjacency(mesh, log)) {
        const std::vector<CORVAPt>& p = mesh.m_vPoints;
        auto coincide = [&](int32_t u, int32_t w) { return u == w || IsSamePosition(p[At(u)], p[At(w)]); };
        const int nT = mesh.GetNumTriangles();
        for (int t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[At(t)];
            const int32_t a = tri.i0, b = tri.i1, c = tri.i2;
            if (coincide(a, b)) {
                markers.AddPoint(p[At(a)]);
                markers.AddPoint(p[At(c)]);
            } else if (coincide(b, c) || coincide(a, c)) {
                markers.AddPoint(p[At(a)]);
                markers.AddPoint(p[At(b)]);
            } else {
                continue;
            }
            log.TriangleLine("Triangle %d with vertices %d, %d, %d\n", t, tri);
        }
    }
    log.End(markers.GetNumPoints() == 0);
    return SetSummary(summary, "Degenerated triangles: %d", markers.GetNumPoints() / 2);
}

const std::string& CORVAMeshFunc::ReportDeviatedNormals(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh)
{
    SectionLog log(m_pMonitor, "Deviated Normals:\n\n");
    std::unordered_set<uint64_t> listed;
    if (const CORVAMeshEdges* edges = ReadableAdjacency(mesh, log)) {
        ForEachNeighbourAcrossEdge(mesh, *edges,
                                   [&](int, int k, const CORVAMeshTri& tri, int, const CORVAMeshTri& other) {
                                       // Normals more than 90 degrees apart.
                                       if (tri.nx * other.nx + tri.ny * other.ny + tri.nz * other.nz >= 0.0f)
                                           return;
                                       const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                                       if (!listed.insert(EdgeKey(a, b)).second)
                                           return;
                                       markers.AddPoint(mesh.m_vPoints[At(a)]);
                                       markers.AddPoint(mesh.m_vPoints[At(b)]);
                                   });
    }
    log.End(listed.empty());
    return SetSummary(summary, "Edges at Deviated Normals: %d", markers.GetNumPoints() / 2);
}

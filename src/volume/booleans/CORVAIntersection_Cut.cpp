// Cutting both work meshes along the stored curves: a vertex for every curve
// point, one cut segment per passage of a curve through a triangle, and the
// replacement of every cut triangle by the triangulated polygons into which
// its passages divide it.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "volume/booleans/CORVAIntersection.h"
#include "volume/booleans/CORVAIntersection_Retriangulate.h"

namespace {

// The adjacency of the mesh's current triangles: the stored one when it
// still describes them (new curve vertices alone do not change it).
CORVAMeshEdges* CurrentEdges(CObjTriMesh& mesh)
{
    // The adjacency has three entries per triangle, and only this count is compared. Code that
    // changes triangles without changing their number has to drop the adjacency itself.
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges || edges->m_vNeighbours.size() != 3 * mesh.m_vTriangles.size())
        edges = mesh.RebuildMeshEdges();
    return edges;
}

float Distance2(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool IsLastCurvePointRepeat(const CORVAIntersection::Curve& curve)
{
    // Point indices are compared, not coordinates. A curve closed by StoreCurves ends with its
    // first index, while a single point does not count as closed.
    return curve.size() > 1 && curve.front() == curve.back();
}

// Consecutive curve points found on edges of different meshes at one place
// are an edge-edge crossing that the exact test put inside both triangles
// (the edges pass within rounding of each other). Like a twin pair they get
// one vertex: two vertices there would bound triangles of no area.
bool IsSamePlace(const CORVAIntersection::IntersectionPoint& p, const CORVAIntersection::IntersectionPoint& q)
{
    constexpr float Tolerance2 = 1e-12f;   // (1e-6 mm)^2
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    // Two points on edges of the same mesh stay apart even when they coincide, since the rule is
    // meant for one edge of each mesh.
    return p.edgeMesh != q.edgeMesh && dx * dx + dy * dy + dz * dz <= Tolerance2;
}

}   // namespace

// Both meshes get the vertices of all curve points: where a mesh owns the crossed edge the vertex
// lies on that edge, in the other mesh it lies inside a triangle. Vertices are appended, so the
// corner indices of existing triangles stay valid. The curves have to be stored before this runs.
void CORVAIntersection::InsertCurveVertices()
{
    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = WorkMesh(m);
        const std::vector<Curve>& curves = m == 0 ? m_vCurvesA : m_vCurvesB;
        auto vertexOf = [m](IntersectionPoint& p) -> int32_t& { return m == 0 ? p.vertexInA : p.vertexInB; };
        for (const Curve& curve : curves) {
            // The closing repeat is left out, otherwise the first point would get a second vertex
            // that replaces its first.
            const size_t count = curve.size() - (IsLastCurvePointRepeat(curve) ? 1 : 0);
            for (size_t i = 0; i < count; ++i) {
                IntersectionPoint& p = m_vPoints[static_cast<size_t>(curve[i])];
                if (p.twin >= 0)
                    continue;
                if (i > 0) {
                    IntersectionPoint& previous = m_vPoints[static_cast<size_t>(curve[i - 1])];
                    // The previous point was handled one step before and has its vertex already.
                    // One with a twin has none yet, so it can't lend it here.
                    if (previous.twin < 0 && IsSamePlace(previous, p)) {
                        vertexOf(p) = vertexOf(previous);
                        continue;
                    }
                }
                CORVAPt vertex;
                vertex.x = p.x;
                vertex.y = p.y;
                vertex.z = p.z;
                // The new vertex takes the next free index, so the count has to be read before
                // AddVertex.
                vertexOf(p) = mesh.GetNumPoints();
                mesh.AddVertex(vertex);
            }
            if (count > 1) {
                IntersectionPoint& first = m_vPoints[static_cast<size_t>(curve.front())];
                IntersectionPoint& last = m_vPoints[static_cast<size_t>(curve[count - 1])];
                // The vertex made for the last point is left to no triangle
                // and dropped with the cut triangles.
                if (first.twin < 0 && last.twin < 0 && vertexOf(last) != vertexOf(first) && IsSamePlace(first, last))
                    vertexOf(last) = vertexOf(first);
            }
        }
        // A twin pair is one place on the surface: both points share the
        // vertex of the one without twin.
        for (const Curve& curve : curves) {
            // This needs a pass of its own, because a twin may come later on the curve than the
            // point that refers to it and would not have its vertex yet.
            for (const int32_t index : curve) {
                IntersectionPoint& p = m_vPoints[static_cast<size_t>(index)];
                if (p.twin >= 0)
                    vertexOf(p) = vertexOf(m_vPoints[static_cast<size_t>(p.twin)]);
            }
        }
    }
}

// Rewrites two edge identifiers so that both name slots of one triangle. Returns 1 when they are
// different edges of a common triangle, 2 when they are the same edge, with entry and exit then
// naming its two sides if it has two, and 0 when there is no common triangle.
int CORVAIntersection::FindCommonTriangleEdges(int mesh, int32_t& entryEdge, int32_t& exitEdge)
{
    CObjTriMesh& work = WorkMesh(mesh);
    const int32_t nT = work.GetNumTriangles();
    // An edge that was not found arrives as -1 and is rejected here, before it can be used as an
    // index.
    if (entryEdge < 0 || exitEdge < 0 || entryEdge / 3 >= nT || exitEdge / 3 >= nT)
        return 0;
    const CORVAMeshEdges* edges = CurrentEdges(work);
    const int32_t b = entryEdge, a = exitEdge;
    const int32_t nb = edges->GetNeighbourIndex(b / 3, b % 3);
    const int32_t na = edges->GetNeighbourIndex(a / 3, a % 3);
    // The identifier of edge x seen from the triangle across it.
    auto twinOf = [&](int32_t x, int32_t across) {
        const CORVAMeshTri& t = work.m_vTriangles[static_cast<size_t>(x / 3)];
        const int32_t p = t.Corner(x % 3), q = t.Corner((x % 3 + 1) % 3);
        const CORVAMeshTri& n = work.m_vTriangles[static_cast<size_t>(across)];
        for (int s = 0; s < 3; ++s) {
            const int32_t u = n.Corner(s), v = n.Corner((s + 1) % 3);
            // Either direction is accepted, so the edge is also found where the two triangles are
            // not oriented alike.
            if ((u == q && v == p) || (u == p && v == q))
                return 3 * across + s;
        }
        return -1;
    };
    const int32_t twinB = nb >= 0 ? twinOf(b, nb) : -1;
    // The same edge has to be recognised before the test for the same triangle, which would also
    // hold and report a normal passage. On a border there is no second side, and both identifiers
    // stay equal.
    if (a == b) {
        if (twinB >= 0)
            exitEdge = twinB;
        return 2;
    }
    if (twinB >= 0 && a == twinB)
        return 2;
    if (a / 3 == b / 3)
        return 1;
    // The entry triangle lies across the exit edge. With entry 14 in triangle 4 and exit 21 in
    // triangle 7, whose neighbour across that edge is 4, exit becomes the slot in triangle 4, such
    // as 13.
    if (na >= 0 && b / 3 == na) {
        const int32_t twinA = twinOf(a, na);
        if (twinA < 0)
            return 0;
        exitEdge = twinA;
        return 1;
    }
    if (nb >= 0 && a / 3 == nb) {
        if (twinB < 0)
            return 0;
        entryEdge = twinB;
        return 1;
    }
    // Neither identifier names the common triangle, but both edges border it from outside, so both
    // are moved to its side.
    if (nb >= 0 && nb == na) {
        const int32_t twinA = twinOf(a, na);
        if (twinB < 0 || twinA < 0)
            return 0;
        entryEdge = twinB;
        exitEdge = twinA;
        return 1;
    }
    return 0;
}

// On a curve stored for mesh m, the points on edges of m divide it into passages, each running
// through one triangle of m; the points between two of them come from edges of the other mesh.
// Every passage becomes one segment whose two identifiers lie in the same triangle. Returns -1 if
// a passage can't be assigned to a triangle.
int CORVAIntersection::CollectCutSegments()
{
    m_vCutSegments.clear();
    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = WorkMesh(m);
        const CORVAMeshEdges* edges = CurrentEdges(mesh);
        const std::vector<Curve>& curves = m == 0 ? m_vCurvesA : m_vCurvesB;
        auto firstEdgeId = [&](const IntersectionPoint& p) {
            int32_t ids[2] = {-1, -1};
            edges->GetEdgeTriangles(p.firstVertex, p.secondVertex, ids);
            return ids[0];
        };
        for (int32_t c = 0; c < static_cast<int32_t>(curves.size()); ++c) {
            const Curve& curve = curves[static_cast<size_t>(c)];
            // The last index is the repeat of the first point, so the passage that closes the
            // curve is covered too. An empty curve gives -1 and is passed over.
            const int32_t last = static_cast<int32_t>(curve.size()) - 1;
            int32_t d = 0;
            while (d < last) {
                int32_t l = d + 1;
                // At the last point the search stops whatever its mesh, and the test below then
                // rejects a curve that does not end on an edge of m.
                while (l < last && m_vPoints[static_cast<size_t>(curve[static_cast<size_t>(l)])].edgeMesh != m)
                    ++l;
                const IntersectionPoint& pd = m_vPoints[static_cast<size_t>(curve[static_cast<size_t>(d)])];
                const IntersectionPoint& pl = m_vPoints[static_cast<size_t>(curve[static_cast<size_t>(l)])];
                if (pd.edgeMesh != m || pl.edgeMesh != m)
                    return -1;
                int32_t entry = firstEdgeId(pd);
                int32_t exit = firstEdgeId(pl);
                const int common = FindCommonTriangleEdges(m, entry, exit);
                if (common == 0)
                    return -1;
                if (common == 2) {
                    // The curve leaves through the edge it entered: an inner
                    // point tells on which side of the edge it ran.
                    int32_t v = -1;
                    // An inner point lies on an edge of the other mesh, so its triangle belongs to
                    // m and names the side directly. Points with a twin sit on an edge themselves
                    // and could name the wrong side.
                    for (int32_t i = d + 1; i < l && v < 0; ++i) {
                        const IntersectionPoint& p = m_vPoints[static_cast<size_t>(curve[static_cast<size_t>(i)])];
                        if (p.twin < 0)
                            v = p.triangle;
                    }
                    if (v < 0)
                        return -1;
                    // Both identifiers are set to the side where the curve ran. With entry 14,
                    // exit 21 and an inner point in triangle 7, both become 21. If both already
                    // name the same triangle, the edge has no second side and the passage is
                    // refused.
                    if (v == entry / 3) {
                        if (v == exit / 3)
                            return -1;
                        exit = entry;
                    } else if (v == exit / 3) {
                        entry = exit;
                    } else {
                        return -1;
                    }
                }
                m_vCutSegments.push_back(CutSegment{m, entry, exit, c, d, l});
                d = l;
            }
        }
    }
    // RetriangulateCutTriangles takes neighbouring segments with equal mesh and triangle as one
    // group, so the list has to be sorted by these first. The stable sort keeps the passages of
    // one curve in the order in which they are walked.
    std::stable_sort(m_vCutSegments.begin(), m_vCutSegments.end(), [](const CutSegment& x, const CutSegment& y) {
        if (x.mesh != y.mesh)
            return x.mesh < y.mesh;
        if (x.entryEdge / 3 != y.entryEdge / 3)
            return x.entryEdge / 3 < y.entryEdge / 3;
        return x.curve < y.curve;
    });
    return 0;
}

// Divides one triangle into polygons along its passages. All segments must belong to the same
// triangle, and polygons has to be large enough beforehand, since it is not resized. Chains index
// ranges of points, and the tag of a point is its vertex in the mesh, by which pieces are joined.
// Entries of polygons behind the last one filled keep their content.
int CORVAIntersection::BuildTrianglePolygons(const std::vector<CutSegment>& segments, std::vector<PolygonChain>& chains,
                                             std::vector<CORVAPt>& points, std::vector<CObjPtCloud>& polygons,
                                             int verbose)
{
    points.clear();
    chains.clear();
    if (segments.empty())
        return -1;
    const int m = segments.front().mesh;
    const CObjTriMesh& mesh = WorkMesh(m);
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(segments.front().entryEdge / 3)];
    const std::vector<Curve>& curves = m == 0 ? m_vCurvesA : m_vCurvesB;

    // Chains: every passage once in each direction. Consecutive curve
    // points at one place (the same point, a twin pair, one vertex) count
    // once.
    auto appendChain = [&](const Curve& curve, int32_t from, int32_t to, int32_t entrySlot, int32_t exitSlot) {
        // The second call for each segment goes from the last point to the first, so the loop has
        // to run downwards as well.
        const int32_t step = from <= to ? 1 : -1;
        const int32_t start = static_cast<int32_t>(points.size());
        int32_t previous = -1;
        for (int32_t i = from;; i += step) {
            const int32_t index = curve[static_cast<size_t>(i)];
            const IntersectionPoint& p = m_vPoints[static_cast<size_t>(index)];
            const int32_t vertex = m == 0 ? p.vertexInA : p.vertexInB;
            // The test on previous comes first because points.back() belongs to this chain only
            // after its first point was added.
            const bool samePlace = previous >= 0 && (index == previous || p.twin == previous ||
                                                     m_vPoints[static_cast<size_t>(previous)].twin == index ||
                                                     vertex == points.back().tag);
            if (!samePlace) {
                CORVAPt point;
                point.x = p.x;
                point.y = p.y;
                point.z = p.z;
                point.tag = vertex;
                points.push_back(point);
                previous = index;
            }
            if (i == to)
                break;
        }
        chains.push_back(PolygonChain{start, entrySlot, static_cast<int32_t>(points.size()) - 1, exitSlot, 0});
    };
    for (const CutSegment& segment : segments) {
        const Curve& curve = curves[static_cast<size_t>(segment.curve)];
        appendChain(curve, segment.firstPoint, segment.lastPoint, segment.entryEdge % 3, segment.exitEdge % 3);
        appendChain(curve, segment.lastPoint, segment.firstPoint, segment.exitEdge % 3, segment.entryEdge % 3);
    }
    // Records before this index are curve chains, those from it on are boundary pieces; the tests
    // below tell the two kinds apart by it.
    const size_t nChains = chains.size();

    // Boundary pieces: each edge slot s from corner s to corner s + 1, cut at
    // the chain starts on it in the order of their distance from corner s.
    auto cornerPoint = [&](int k) {
        CORVAPt corner = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
        corner.tag = tri.Corner(k);
        return corner;
    };
    // A passage from slot 0 to slot 1 gives two chains and five pieces: two on slot 0, two on slot
    // 1 and the whole of slot 2.
    for (int s = 0; s < 3; ++s) {
        const CORVAPt cs = cornerPoint(s);
        const CORVAPt cPrev = cornerPoint((s + 2) % 3);
        points.push_back(cs);
        int32_t pieceStart = static_cast<int32_t>(points.size()) - 1;
        float taken = -1.0f;
        for (;;) {
            int best = -1;
            float bestD = 0.0f;
            for (size_t c = 0; c < nChains; ++c) {
                const PolygonChain& chain = chains[c];
                if (chain.used || chain.entrySlot != s)
                    continue;
                const float d = Distance2(points[static_cast<size_t>(chain.start)], cs);
                if (d < taken)
                    continue;
                if (best < 0 || d < bestD) {
                    best = static_cast<int>(c);
                    bestD = d;
                    continue;
                }
                if (d != bestD)
                    continue;
                if (verbose)
                    m_pMonitor->LogFormat("d = dMin!\n");
                const PolygonChain& held = chains[static_cast<size_t>(best)];
                const int32_t next = (s + 1) % 3, prev = (s + 2) % 3;
                bool replace;
                // For chains that start at one point, the order decides which polygon lies between
                // them. One that ends on the previous edge runs on the side of corner s, so it
                // comes before one that ends on the next edge.
                if (chain.exitSlot == prev && held.exitSlot == next) {
                    replace = true;
                } else if (chain.exitSlot == next && held.exitSlot == prev) {
                    replace = false;
                } else {
                    // Both chains end on the same side, so the one lying closer to corner s goes
                    // first. On the next edge that is the end nearer to the far corner s + 2, on
                    // the other edges the end nearer to corner s.
                    const CORVAPt& reference = chain.exitSlot != next ? cs : cPrev;
                    replace = Distance2(points[static_cast<size_t>(chain.end)], reference) <=
                              Distance2(points[static_cast<size_t>(held.end)], reference);
                    if (replace && verbose)
                        m_pMonitor->LogFormat("Found better segment!\n");
                }
                if (replace)
                    best = static_cast<int>(c);
            }
            if (best < 0)
                break;
            // The reference is used only until chains.push_back below, which may move the list.
            // The start point is copied for the same reason, as it is pushed into its own vector.
            PolygonChain& chosen = chains[static_cast<size_t>(best)];
            chosen.used = 1;
            taken = bestD;
            const CORVAPt start = points[static_cast<size_t>(chosen.start)];
            points.push_back(start);
            chains.push_back(PolygonChain{pieceStart, s, static_cast<int32_t>(points.size()) - 1, s, 0});
            // The cut point is stored twice, as the end of one piece and as the start of the next,
            // because every record covers its own range of points.
            points.push_back(start);
            pieceStart = static_cast<int32_t>(points.size()) - 1;
        }
        points.push_back(cornerPoint((s + 1) % 3));
        chains.push_back(PolygonChain{pieceStart, s, static_cast<int32_t>(points.size()) - 1, s, 0});
    }

    // The flag marked chains already placed on the boundary. From here on it marks records already
    // built into a polygon.
    for (PolygonChain& chain : chains)
        chain.used = 0;
    if (verbose) {
        m_pMonitor->LogFormat("num curve segments = %d\n", static_cast<int>(nChains));
        for (const PolygonChain& chain : chains)
            m_pMonitor->LogFormat("start = %d, end = %d, edge1 = %d, edge2 = %d\n", chain.start, chain.end,
                                  chain.entrySlot, chain.exitSlot);
    }

    // Polygons: from each unused boundary piece, follow the records whose
    // start vertex is the current end vertex until the loop closes.
    auto tagOf = [&](int32_t point) { return points[static_cast<size_t>(point)].tag; };
    // Two chains leaving one point of an edge leave a boundary piece of no
    // length between them; as a polygon of its own it would be one point.
    for (size_t r = nChains; r < chains.size(); ++r)
        if (tagOf(chains[r].start) == tagOf(chains[r].end))
            chains[r].used = 1;
    // Passages that don't cross each other divide the triangle into one polygon more than their
    // number, so a further one means that the pieces were joined wrongly.
    const size_t maxPolygons = segments.size() + 1;
    size_t k = 0;
    for (size_t r = nChains; r < chains.size(); ++r) {
        if (chains[r].used)
            continue;
        if (k >= maxPolygons || k >= polygons.size()) {
            m_pMonitor->LogFormat("Error in mesh polygon!\n");
            return -1;
        }
        CObjPtCloud& polygon = polygons[k];
        polygon.Clear();
        size_t current = r;
        const int32_t firstTag = tagOf(chains[r].start);
        for (;;) {
            PolygonChain& record = chains[current];
            record.used = 1;
            // The end point is left out because the next record begins with it, or, at the closing
            // record, because the polygon already begins with it.
            for (int32_t i = record.start; i < record.end; ++i)
                polygon.AddPoint(points[static_cast<size_t>(i)]);
            const int32_t endTag = tagOf(record.end);
            if (endTag == firstTag)
                break;
            const bool boundary = current >= nChains;
            size_t found = chains.size();
            for (size_t q = 0; q < chains.size(); ++q) {
                const PolygonChain& candidate = chains[q];
                if (candidate.used || tagOf(candidate.start) != endTag)
                    continue;
                // The same passage walked backwards also starts at this vertex and would lead
                // straight back. It is recognised by its swapped ends and equal number of points.
                const bool reverse = tagOf(candidate.end) == tagOf(record.start) &&
                                     candidate.end - candidate.start == record.end - record.start;
                if (reverse)
                    continue;
                // At a cut point the loop has to turn into the curve and not run on along the same
                // edge, or the polygons on both sides would merge. Corners are not affected, since
                // the next piece there has another slot.
                if (boundary && q >= nChains && candidate.entrySlot == record.entrySlot)
                    continue;
                found = q;
                break;
            }
            if (found == chains.size())
                break;
            current = found;
        }
        // A closed loop with fewer than three points has no area and can't be triangulated, so the
        // triangle is given up.
        if (tagOf(chains[current].end) == firstTag && polygon.GetNumPoints() < 3) {
            m_pMonitor->LogFormat("Invalid polygon!\n");
            return -1;
        }
        polygon.ComputeBoundingBox();
        ++k;
    }
    return 0;
}

// Each group of segments in one triangle is handled independently, and the results are put into
// the meshes only after all threads are done. Afterwards both meshes are compacted and the curve
// points renumbered. Needs the sorted list from CollectCutSegments.
int CORVAIntersection::RetriangulateCutTriangles()
{
    ScopedStopwatch stopwatch(m_pMonitor, "Re-triangulating cut triangles");
    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = WorkMesh(m);
        for (CORVAMeshTri& tri : mesh.m_vTriangles)
            tri.tag = 0;
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            mesh.m_vPoints[i].tag = static_cast<int32_t>(i);
    }

    std::vector<int32_t> groupStarts;
    for (size_t i = 0; i < m_vCutSegments.size(); ++i) {
        const CutSegment& s = m_vCutSegments[i];
        if (i == 0 || s.mesh != m_vCutSegments[i - 1].mesh || s.entryEdge / 3 != m_vCutSegments[i - 1].entryEdge / 3)
            groupStarts.push_back(static_cast<int32_t>(i));
    }
    const int64_t nGroups = static_cast<int64_t>(groupStarts.size());
    // The end of the list is added as a last entry, so that group g always runs from
    // groupStarts[g] to groupStarts[g + 1], also for the last group.
    groupStarts.push_back(static_cast<int32_t>(m_vCutSegments.size()));

    // A static schedule hands each thread one contiguous run of groups in
    // thread order, so joining the lists in thread order keeps group order
    // whatever the thread count.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nGroups), 64);
    // Every thread appends to its own pair of lists, so no lock is needed. If fewer threads run
    // than asked for, the remaining lists stay empty.
    std::vector<std::vector<CORVAMeshTri>> newA(static_cast<size_t>(threads)), newB(static_cast<size_t>(threads));
    int status = 0;
    {
        ScopedLoggingOff loggingOff(m_pMonitor);
#pragma omp parallel num_threads(threads)
        {
            const size_t t = static_cast<size_t>(omp_get_thread_num());
            RetriangulationScratch* scratch = nullptr;
            // An exception must not leave a parallel region, so a failed allocation is turned into
            // a status. Several threads may write it at once, hence the atomic access.
            try {
                scratch = new RetriangulationScratch();
            } catch (...) {
                std::atomic_ref<int>(status).store(-1);
            }
#pragma omp for schedule(static)
            for (int64_t g = 0; g < nGroups; ++g) {
                // A thread without scratch memory still has to enter the loop, because all threads
                // of a team must reach a work-sharing loop. It merely passes over its groups, and
                // the status already reports the failure.
                if (!scratch)
                    continue;
                RetriangulateCutTriangle(groupStarts[static_cast<size_t>(g)], groupStarts[static_cast<size_t>(g) + 1],
                                         newA[t], newB[t], *scratch, status);
            }
            delete scratch;
        }
    }
    // On failure the collected triangles are dropped and neither mesh is compacted.
    if (status != 0)
        return -1;

    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = WorkMesh(m);
        for (const std::vector<CORVAMeshTri>& list : m == 0 ? newA : newB)
            mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), list.begin(), list.end());
        const int32_t nOld = mesh.GetNumPoints();
        // The tags carry the old index of each point through the copy, which is how the table
        // below finds where a point went.
        for (int32_t i = 0; i < nOld; ++i)
            mesh.m_vPoints[static_cast<size_t>(i)].tag = i;
        CObjTriMesh kept;
        mesh.CopyWithoutDeletedTriangles(kept);
        // Points that are missing from the copy keep -1, and a curve point that refers to one then
        // gets -1 as its vertex.
        std::vector<int32_t> newIndex(static_cast<size_t>(nOld), -1);
        for (int32_t i = 0; i < kept.GetNumPoints(); ++i)
            newIndex[static_cast<size_t>(kept.m_vPoints[static_cast<size_t>(i)].tag)] = i;
        // Only vertexInA and vertexInB move to the new numbering. Edge ends and triangles of the
        // points, like the identifiers in m_vCutSegments, still refer to the mesh before the cut.
        for (IntersectionPoint& p : m_vPoints) {
            int32_t& vertex = m == 0 ? p.vertexInA : p.vertexInB;
            if (vertex >= 0 && vertex < nOld)
                vertex = newIndex[static_cast<size_t>(vertex)];
        }
        mesh.SwapGeometry(kept);
        // Adjacency, grid and average edge length describe the old triangles and are discarded, so
        // that later calls can't read them for the new ones.
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        mesh.m_fAverageEdgeLength = -1.0f;
        mesh.ComputeBoundingBox();
    }
    return 0;
}

// The manual hole filler's steps: bridges across one hole, the split of a
// bridged hole into parts, the step operations on the current patch, its
// merge into a copy of the mesh, and the patch file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/CORVAFile.h"
#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

// Take copies file bytes straight into values without swapping them, so on a big-endian machine
// the counts and coordinates would come out wrong. The build stops there instead.
static_assert(std::endian::native == std::endian::little, "patch files are decoded as little-endian memory");

namespace {

// Stage, point count, triangle count; points and triangles; two edge lengths.
constexpr uint64_t kHeaderBytes = 12;
// Eight fields of four bytes: position, normal, tag and colour, in the order in which
// LoadPatchFile takes them. A field added to the file has to change this size as well, or the
// exact size test there refuses the file.
constexpr uint64_t kPointBytes = 32;
// Seven fields of four bytes: three corner indices, the normal and the tag.
constexpr uint64_t kTriangleBytes = 28;
constexpr uint64_t kTrailerBytes = 8;

// Reads one value and moves p behind it. There is no length argument, so the caller must already
// know that sizeof(T) bytes remain; LoadPatchFile makes sure of that by comparing the file size
// with the counts before it takes the first point.
template <typename T>
T Take(const uint8_t*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

orvena::platform::FileDialogRequest PatchDialog(const char* title)
{
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.folder = orvena::platform::Profile().GetString("Settings", "DataPath", "");
    request.filters = {{"Patch (*.pat)", "*.pat"}};
    request.defaultExtension = "pat";
    request.promptOverwrite = true;
    request.pathMustExist = true;
    return request;
}

// Appends the points from..to of the border, cyclically, both ends included.
void CopyRange(const std::vector<CORVAPt>& border, int32_t from, int32_t to, std::vector<CORVAPt>& out,
               std::vector<char>& visited)
{
    const int32_t n = static_cast<int32_t>(border.size());
    int32_t i = from;
    // The step count ends the walk after one lap even if `to` is not met. With n = 7, from = 5 and
    // to = 1 the points 5, 6, 0, 1 are appended; with from equal to to it is that one point.
    for (int32_t steps = 0; steps < n; ++steps) {
        out.push_back(border[static_cast<size_t>(i)]);
        // FillBridgedHole reads these marks to tell which stretches of the border already belong
        // to a part.
        visited[static_cast<size_t>(i)] = 1;
        if (i == to)
            break;
        i = (i + 1) % n;
    }
}

// Looks x up in a flat list whose entries 0 and 1, 2 and 3 and so on are the two ends of one
// bridge: in {2, 9, 4, 7} the partner of 7 is 4. The first pair that holds x decides. The 0 for an
// x that is not listed is also a valid border index, so callers pass recorded ends.
int32_t PartnerIn(const std::vector<int32_t>& pairs, int32_t x)
{
    for (size_t j = 0; j + 1 < pairs.size(); j += 2) {
        if (pairs[j] == x)
            return pairs[j + 1];
        if (pairs[j + 1] == x)
            return pairs[j];
    }
    return 0;
}

// Parts whose work tables need more bytes than this in all are triangulated
// one after the other, so that no more than one part's tables are held.
constexpr double kPartsAtOnceTableBytes = 2.0 * 1024.0 * 1024.0 * 1024.0;

// Split candidates per thread from which the parts are triangulated at once:
// about a millisecond of the search on one thread, many times the start of a
// thread.
constexpr size_t kPartCandidates = 500000;

}   // namespace

// Border and mesh are kept as plain pointers. Bridges are recorded as indices and addresses into
// the border's point array, so that array must not be reallocated or reordered while recorded
// bridges are still to be used.
void CORVAFillHole2::SetMesh(CObjPtCloud* border, CObjTriMesh* mesh)
{
    m_pManualBorder = border;
    m_pMesh = mesh;
    m_NormalsRecord.Forget();
    m_pCurrentBorder = border;
}

// Brings the derived data of m_pManualPatch up to date after its points or triangles changed, and
// makes it the current patch. m_pCurrentPatch does not own the mesh it points to, so it has to be
// set anew whenever m_pManualPatch receives another mesh. There must be a manual patch when this
// is called.
void CORVAFillHole2::FinishManualPatch()
{
    CObjTriMesh& patch = *m_pManualPatch;
    patch.ComputeBoundingBox();
    patch.RebuildMeshEdges();
    patch.UpdateNormals(false);
    m_pCurrentPatch = m_pManualPatch.get();
}

// A tag holds 3 * triangle + edge, so tag 14 means edge 2 of triangle 4. A border fits when each
// of its tags names a vertex of the mesh and an edge without a neighbour. An empty border passes,
// which is why FillBridgedHole tests the point count first.
bool CORVAFillHole2::BorderFitsMesh(const CObjPtCloud& border) const
{
    m_pMesh->EnsureMeshEdges();
    const CORVAMeshEdges& edges = *m_pMesh->GetMeshEdges();
    return std::all_of(border.m_vPoints.begin(), border.m_vPoints.end(), [&](const CORVAPt& p) {
        // The vertex test comes first, so that a tag it rejects is not used as an index into the
        // edge tables.
        return MeshVertexOfTag(p.tag) >= 0 && edges.GetNeighbourIndex(p.tag / 3, p.tag % 3) < 0;
    });
}

// Triangulates a border without bridges into a fresh patch and takes that over as the manual patch
// only on success. After a failed triangulation the former manual patch is still there and current
// again, while the border and the mesh handed in stay set.
int CORVAFillHole2::TriangulateBorder(CObjPtCloud* border, CObjTriMesh* mesh)
{
    if (border == nullptr || mesh == nullptr)
        return -1;
    m_pCurrentBorder = border;
    m_pMesh = mesh;
    m_NormalsRecord.Forget();
    if (!BorderFitsMesh(*border))
        return -1;
    auto patch = std::make_unique<CObjTriMesh>();
    CObjTriMesh* kept = m_pCurrentPatch;
    m_pCurrentPatch = patch.get();
    if (TriangulateBestWeight() != 0) {
        m_pCurrentPatch = kept;
        return -1;
    }
    // The move destroys the former manual patch, to which m_pCurrentPatch may have pointed before
    // the call. FinishManualPatch then points it at the new one.
    m_pManualPatch = std::move(patch);
    FinishManualPatch();
    return 0;
}

// Turns the address of a border point into its index. The point is recognised by address and not
// by position, so a copy of a border point gives -1.
int32_t CORVAFillHole2::ManualIndexOf(const CORVAPt* point) const
{
    if (m_pManualBorder == nullptr || point == nullptr || m_pManualBorder->m_vPoints.empty())
        return -1;
    const CORVAPt* first = m_pManualBorder->m_vPoints.data();
    const CORVAPt* end = first + m_pManualBorder->m_vPoints.size();
    if (point < first || point >= end)
        return -1;
    return static_cast<int32_t>(point - first);
}

int32_t CORVAFillHole2::BridgePartner(int32_t x) const { return PartnerIn(m_vBridgeEnds, x); }

// Tells whether a bridge from a to b may join the recorded ones: 0 if so, -1 if not. A bridge x-y
// covers the four points x, x+1, y, y+1 and so cuts the border into the stretches x+1..y and
// y+1..x; a new one has to stay within one part. The first bridge is accepted for any two points
// of the border.
int CORVAFillHole2::CheckBridge(const CORVAPt* a, const CORVAPt* b) const
{
    const int32_t A = ManualIndexOf(a), B = ManualIndexOf(b);
    if (A < 0 || B < 0)
        return -1;
    if (m_vBridgeEnds.empty())
        return 0;
    const int32_t n = m_pManualBorder->GetNumPoints();
    auto next = [n](int32_t i) { return (i + 1) % n; };
    auto listed = [this](int32_t i) {
        return std::find(m_vBridgeEnds.begin(), m_vBridgeEnds.end(), i) != m_vBridgeEnds.end();
    };
    // A bridge right beside a recorded one would leave a part without area.
    for (const int32_t end : m_vBridgeEnds) {
        const int32_t partner = BridgePartner(end);
        // With bridge 2-7 recorded, a bridge 3-6 is refused: 3 follows 2 and 7 follows 6, so the
        // two would share both of their border edges.
        if ((A == next(end) && partner == next(B)) || (end == next(A) && B == next(partner)))
            return -1;
    }
    // From B the walk meets the next bridge end; A must lie in the part that
    // the walk and the bridges around it enclose.
    auto walk = [&](int32_t from, bool& metA) {
        int32_t i = from;
        for (int32_t steps = 0; steps < n; ++steps) {
            metA = metA || i == A;
            if (listed(i))
                return i;
            i = next(i);
        }
        return int32_t{-1};
    };
    bool metFirst = false;
    // Example with ten points and bridge 2-7. For A = 3, B = 5 the first walk goes 6, 7 and stops
    // at e1 = 7; the second starts behind its partner 2 and meets A at 3, so the bridge is
    // accepted. For A = 8, B = 5 the second walk covers 3 to 7 without meeting 8: that bridge
    // would cross 2-7.
    const int32_t e1 = walk(next(B), metFirst);
    if (e1 < 0)
        return -1;
    bool metSecond = false;
    const int32_t e2 = walk(next(BridgePartner(e1)), metSecond);
    // A and B lie on the same stretch of border. This is accepted only where a single bridge
    // closes the part, so that the second walk returns to e1. In a part between two bridges it
    // would leave a part of three stretches, and FillBridgedHole joins at most two.
    if (metFirst)
        return e2 == e1 ? 0 : -1;
    return metSecond ? 0 : -1;
}

// Looks for a triangle at the vertex of `from` that also holds the vertex of `to`, and returns
// true if it runs from `to` to `from`. In triangle (5, 9, 3) with from = 9 and to = 5 the corner
// after 5 is 9, so the result is true. Without a common triangle, or with a tag that names no
// vertex, it is false.
bool CORVAFillHole2::MeshRunsBackwards(const CORVAPt& from, const CORVAPt& to) const
{
    const int32_t v = MeshVertexOfTag(from.tag), w = MeshVertexOfTag(to.tag);
    if (v < 0 || w < 0)
        return false;
    m_pMesh->EnsureMeshEdges();
    std::vector<CORVAMeshTri*> around;
    m_pMesh->GetMeshEdges()->GetVertexTriangles(v, around);
    for (const CORVAMeshTri* tri : around) {
        const int sw = tri->CornerSlot(w);
        if (sw < 0)
            continue;
        return tri->Corner((sw + 1) % 3) == v;
    }
    return false;
}

// Records a bridge without building anything: six point addresses for its two triangles and two
// border indices for its ends. FillBridgedHole divides the address count by six to get the number
// of bridges, so both lists must grow together. Whether the bridge crosses another is not tested
// here; CheckBridge answers that beforehand.
int CORVAFillHole2::AddBridge(CORVAPt* a, CORVAPt* b)
{
    const int32_t A = ManualIndexOf(a), B = ManualIndexOf(b);
    if (A < 0 || B < 0 || m_pMesh == nullptr)
        return -1;
    std::vector<CORVAPt>& border = m_pManualBorder->m_vPoints;
    const int32_t n = static_cast<int32_t>(border.size());
    CORVAPt* a2 = &border[static_cast<size_t>((A + 1) % n)];
    CORVAPt* b2 = &border[static_cast<size_t>((B + 1) % n)];
    // Each triangle runs its border edge against the mesh's direction.
    m_vBridgePoints.push_back(b);
    if (MeshRunsBackwards(*a, *a2)) {
        m_vBridgePoints.push_back(a);
        m_vBridgePoints.push_back(a2);
    } else {
        m_vBridgePoints.push_back(a2);
        m_vBridgePoints.push_back(a);
    }
    m_vBridgeEnds.push_back(A);
    m_vBridgeEnds.push_back(B);
    m_vBridgePoints.push_back(a);
    if (MeshRunsBackwards(*b, *b2)) {
        m_vBridgePoints.push_back(b);
        m_vBridgePoints.push_back(b2);
    } else {
        m_vBridgePoints.push_back(b2);
        m_vBridgePoints.push_back(b);
    }
    return 0;
}

// Cuts the border at the bridges, triangulates the parts separately, appends them to one mesh and
// closes the gaps with the bridge triangles. The former manual patch is replaced only after every
// part has succeeded; on a failed part the current border and patch pointers are put back. The
// bridge lists are left as they are, so the call can be repeated.
int CORVAFillHole2::FillBridgedHole()
{
    if (m_pManualBorder == nullptr || m_pMesh == nullptr || m_pManualBorder->GetNumPoints() < 3 ||
        !BorderFitsMesh(*m_pManualBorder))
        return -1;
    const std::vector<CORVAPt>& border = m_pManualBorder->m_vPoints;
    const int32_t n = static_cast<int32_t>(border.size());

    // The endpoint list keeps its pair order, so that a second run splits
    // the same way; the walk goes over a sorted copy.
    const std::vector<int32_t>& pairs = m_vBridgeEnds;
    std::vector<int32_t> sorted = pairs;
    std::sort(sorted.begin(), sorted.end());
    // A bridge adds one part to the single part of a hole without bridges.
    const size_t parts = m_vBridgePoints.size() / 6 + 1;
    std::vector<std::unique_ptr<CObjPtCloud>> partBorders;
    if (sorted.empty()) {
        partBorders.push_back(std::make_unique<CObjPtCloud>());
        partBorders.back()->m_vPoints = border;
    } else {
        std::vector<char> visited(static_cast<size_t>(n), 0);
        // The bridge end that comes next after x along the border, from the last one back to the
        // first.
        auto following = [&](int32_t x) {
            const size_t at = static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
            return sorted[(at + 1) % sorted.size()];
        };
        size_t pos = 0;
        for (size_t s = 0; s < parts; ++s) {
            // An end whose stretch was already taken as the second half of an earlier part is
            // passed over.
            while (pos < sorted.size() && visited[static_cast<size_t>((sorted[pos] + 1) % n)])
                ++pos;
            if (pos >= sorted.size()) {
                m_pMonitor->LogFormat("Bridged hole: part %d has no start\n", static_cast<int>(s));
                return -1;
            }
            // With twelve points and bridges 2-9 and 4-7 the sorted ends are 2, 4, 7, 9. The first
            // part starts at e = 2, f = 4 and gets 3, 4; the partner of 4 is 7, so 8, 9 follow.
            // The second part is 5, 6, 7. End 7 is skipped because 8 is visited, and end 9 gives
            // 10, 11, 0, 1, 2. The twelve points are then each used once.
            const int32_t e = sorted[pos], f = sorted[(pos + 1) % sorted.size()];
            const int32_t q = PartnerIn(pairs, f), h = PartnerIn(pairs, e);
            auto part = std::make_unique<CObjPtCloud>();
            CopyRange(border, (e + 1) % n, f, part->m_vPoints, visited);
            // If e and f are the two ends of one bridge, that bridge alone closes the part and
            // there is no second stretch.
            if (h != f)
                CopyRange(border, (q + 1) % n, following(q), part->m_vPoints, visited);
            partBorders.push_back(std::move(part));
            ++pos;
        }
    }

    // Each part is triangulated on its own; the loops inside run in parallel.
    std::vector<std::unique_ptr<CObjTriMesh>> partPatches;
    CObjTriMesh* keptPatch = m_pCurrentPatch;
    const int threads = PartThreads(partBorders);
    if (threads > 1) {
        for (size_t s = 0; s < partBorders.size(); ++s)
            partPatches.push_back(std::make_unique<CObjTriMesh>());
        if (!TriangulatePartsAtOnce(partBorders, partPatches, threads)) {
            m_pCurrentBorder = m_pManualBorder;
            m_pCurrentPatch = keptPatch;
            return -1;
        }
    }
    // The serial way, entered when PartThreads chose one thread. The triangulation takes its
    // border and patch from the members, which are therefore pointed at one part after the other.
    for (size_t s = 0; threads <= 1 && s < partBorders.size(); ++s) {
        partPatches.push_back(std::make_unique<CObjTriMesh>());
        m_pCurrentBorder = partBorders[s].get();
        m_pCurrentPatch = partPatches.back().get();
        if (TriangulateBestWeight() != 0) {
            m_pCurrentBorder = m_pManualBorder;
            m_pCurrentPatch = keptPatch;
            return -1;
        }
    }
    auto merged = std::make_unique<CObjTriMesh>();
    for (const std::unique_ptr<CObjTriMesh>& patch : partPatches)
        merged->AppendMesh(*patch);
    const std::vector<CORVAPt*> bridges = m_vBridgePoints;
    // This has to follow the merge: the corners of a bridge triangle belong to different parts,
    // and their indices are looked up among the points of the merged mesh.
    AddBridgeTriangles(*merged, bridges);
    // The member still points at a part border that ends with this function, or at whatever was
    // set before; from here on it is the whole border again.
    m_pCurrentBorder = m_pManualBorder;
    m_pManualPatch = std::move(merged);
    FinishManualPatch();
    return 0;
}

int CORVAFillHole2::PartThreads(const std::vector<std::unique_ptr<CObjPtCloud>>& parts) const
{
    if (parts.size() < 2 || !orvena::core::CanRunBeside())
        return 1;
    const int divisor = SplitStepDivisor > 0 ? SplitStepDivisor : 400;
    double candidates = 0.0, tableBytes = 0.0;
    for (const std::unique_ptr<CObjPtCloud>& part : parts) {
        // Taken as double because n³ leaves the int range at about 1300 points.
        const double n = part->GetNumPoints();
        candidates += n * n * n / (6.0 * (part->GetNumPoints() / divisor + 1));
        // At 18 bytes per pair of points, a single part of about 10900 points already reaches the
        // limit.
        tableBytes += n * n * 18.0;
    }
    if (tableBytes > kPartsAtOnceTableBytes)
        return 1;
    return orvena::objects::MeshLoopThreads(static_cast<size_t>(candidates), kPartCandidates);
}

// The workers draw part numbers from one shared counter, so a thread that is done with a small
// part takes the next. A worker writes only to the result, the lines and the patch of the part it
// drew, which is why no lock is needed.
bool CORVAFillHole2::TriangulatePartsAtOnce(const std::vector<std::unique_ptr<CObjPtCloud>>& parts,
                                            std::vector<std::unique_ptr<CObjTriMesh>>& patches, int threads)
{
    const size_t count = parts.size();
    const int workers = std::min(threads, static_cast<int>(count));
    // The threads are divided among the workers for their inner loops: 16 threads and 3 parts give
    // 3 workers with 5 threads each.
    const int share = std::max(1, threads / workers);
    // Starts as failure, so a part without a result of its own cannot pass as done.
    std::vector<int> results(count, -1);
    std::vector<std::vector<std::string>> lines(count);
    std::atomic<size_t> next{0};
    const bool logging = m_pMonitor->m_bLogging;
    // Every part on a filler of its own (the tables belong to the filler)
    // with a monitor that keeps its lines, so that they reach the log in
    // part order, as one part after the other would write them.
    auto work = [&] {
        // This setting belongs to the calling thread, so each worker makes it for itself. The
        // thread that called the function also runs this work, and its former value is restored
        // afterwards.
        omp_set_num_threads(share);
        for (size_t s = next.fetch_add(1); s < count; s = next.fetch_add(1)) {
            CORVAMonitor monitor({});
            monitor.m_bLogging = logging;
            monitor.KeepLines(true);
            CORVAFillHole2 worker;
            worker.CORVABase::operator=(*this);
            worker.m_pMonitor = &monitor;
            worker.m_pMesh = m_pMesh;
            worker.SplitStepDivisor = SplitStepDivisor;
            worker.m_pCurrentBorder = parts[s].get();
            worker.m_pCurrentPatch = patches[s].get();
            results[s] = worker.TriangulateBestWeight();
            lines[s] = monitor.TakeKeptLines();
        }
    };
    {
        const int before = omp_get_max_threads();
        std::vector<std::unique_ptr<orvena::core::BesideThread>> beside;
        try {
            for (int w = 1; w < workers; ++w)
                beside.push_back(std::make_unique<orvena::core::BesideThread>(nullptr, work));
            work();
        } catch (...) {
            omp_set_num_threads(before);
            throw;
        }
        omp_set_num_threads(before);
        for (std::unique_ptr<orvena::core::BesideThread>& thread : beside)
            thread->Join();
    }
    // The lines are written up to and including those of the first failed part; a serial run would
    // also have stopped there.
    for (size_t s = 0; s < count; ++s) {
        for (const std::string& line : lines[s])
            m_pMonitor->Log(line);
        if (results[s] != 0)
            return false;
    }
    return true;
}

// Adds the recorded triangles to the merged patch, three entries of bridgePoints at a time.
// Corners are matched through the mesh vertex that a tag stands for, because the addresses lead
// into the border and not into the patch. Where two patch points stand for the same vertex, the
// later one is used.
void CORVAFillHole2::AddBridgeTriangles(CObjTriMesh& patch, const std::vector<CORVAPt*>& bridgePoints)
{
    std::unordered_map<int32_t, int32_t> pointOfVertex;
    for (size_t i = 0; i < patch.m_vPoints.size(); ++i) {
        const int32_t v = MeshVertexOfTag(patch.m_vPoints[i].tag);
        if (v >= 0)
            pointOfVertex[v] = static_cast<int32_t>(i);
    }
    for (size_t b = 0; b + 3 <= bridgePoints.size(); b += 3) {
        int32_t corners[3], vertices[3];
        bool usable = true;
        // The loop ends at the first corner that is null or not in the patch. The vertices after
        // it are then unset, so the test below must ask for usable before it compares them.
        for (int c = 0; c < 3 && usable; ++c) {
            vertices[c] = bridgePoints[b + static_cast<size_t>(c)]
                              ? MeshVertexOfTag(bridgePoints[b + static_cast<size_t>(c)]->tag)
                              : -1;
            const auto at = pointOfVertex.find(vertices[c]);
            usable = vertices[c] >= 0 && at != pointOfVertex.end();
            corners[c] = usable ? at->second : -1;
        }
        // A border that passes one vertex twice would give a collapsed triangle.
        if (!usable || vertices[0] == vertices[1] || vertices[1] == vertices[2] || vertices[2] == vertices[0])
            continue;
        CORVAMeshTri tri(corners[0], corners[1], corners[2]);
        tri.tag = 0;
        patch.m_vTriangles.push_back(tri);
        float normal[3];
        // The normal is computed from the stored triangle by its index, so the triangle has to be
        // appended first.
        patch.ComputeTriangleNormalAt(patch.GetNumTriangles() - 1, normal);
        CORVAMeshTri& added = patch.m_vTriangles.back();
        added.nx = normal[0];
        added.ny = normal[1];
        added.nz = normal[2];
    }
}

// The manual patch is made current first, because the step receives nothing but the factor. If the
// step fails, the derived data is not refreshed.
int CORVAFillHole2::RefinePatch(float factor)
{
    if (!m_pManualPatch || m_pMesh == nullptr)
        return -1;
    m_pCurrentPatch = m_pManualPatch.get();
    if (RefinePatchStep(factor) != 0)
        return -1;
    FinishManualPatch();
    return 0;
}

int CORVAFillHole2::FairPatch()
{
    if (!m_pManualPatch || m_pMesh == nullptr)
        return -1;
    m_pCurrentPatch = m_pManualPatch.get();
    m_pMesh->EnsureMeshEdges();
    GlobalFairing();
    FinishManualPatch();
    return 0;
}

// The current pointer is cleared before the patch is freed, or it would go on pointing at the
// freed mesh. A current patch other than the manual one is left alone.
void CORVAFillHole2::DeletePatch()
{
    if (m_pCurrentPatch == m_pManualPatch.get())
        m_pCurrentPatch = nullptr;
    m_pManualPatch.reset();
}

// Merges a copy of the manual patch into target, so the patch itself stays available for further
// steps. Target must number its triangles as the mesh the patch was made for, since the tags refer
// to them. Tags are resolved through m_pMesh, which is why target takes its place for the time of
// the call and has to be put back before every return.
int CORVAFillHole2::MergePatchInto(CObjTriMesh& target)
{
    if (!m_pManualPatch || m_pMesh == nullptr)
        return -1;
    CObjTriMesh* const mesh = m_pMesh;
    m_pMesh = &target;
    CObjTriMesh patch;
    patch.m_vPoints = m_pManualPatch->m_vPoints;
    patch.m_vTriangles = m_pManualPatch->m_vTriangles;
    patch.SetObjectTag(m_pManualPatch->GetObjectTag());
    bool codesFit = true;
    // Points with a negative tag lie inside the patch and need no counterpart in target.
    for (const CORVAPt& p : patch.m_vPoints)
        codesFit = codesFit && (p.tag < 0 || MeshVertexOfTag(p.tag) >= 0);
    if (!codesFit) {
        m_pMesh = mesh;
        m_pMonitor->Log("Patch does not fit the mesh: not merged\n");
        return -1;
    }
    // Points that two parts share fall on one vertex; a triangle with two
    // corners there would collapse.
    auto key = [&](int32_t corner) -> int64_t {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(corner)].tag;
        return tag >= 0 ? MeshVertexOfTag(tag) : -1 - static_cast<int64_t>(corner);
    };
    std::vector<CORVAMeshTri>& tris = patch.m_vTriangles;
    tris.erase(std::remove_if(tris.begin(), tris.end(),
                              [&](const CORVAMeshTri& t) {
                                  const int64_t a = key(t.i0), b = key(t.i1), c = key(t.i2);
                                  return a == b || b == c || c == a;
                              }),
               tris.end());
    MergePatch(patch);
    m_pMesh = mesh;
    target.RebuildMeshEdges();
    target.UpdateNormals(false);
    target.ComputeBoundingBox();
    return 0;
}

// ---- patch files --------------------------------------------------------------------------

int CORVAFillHole2::SavePatch(int stage)
{
    std::filesystem::path path;
    if (!orvena::platform::Ui().SaveFile(PatchDialog("Patch f\xC3\xBCr Holefill speichern"), path))
        return -1;
    orvena::platform::WaitCursor wait;
    return SavePatchFile(path, stage);
}

int CORVAFillHole2::LoadPatch(int& stage)
{
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(PatchDialog("Patch f\xC3\xBCr Holefill laden"), paths) || paths.empty())
        return -1;
    orvena::platform::WaitCursor wait;
    return LoadPatchFile(paths.front(), stage);
}

// Writes to a temporary file beside the target and renames it when it is complete, so a failed
// write leaves an existing patch file as it was. The stage should be 2 or 3, the values
// LoadPatchFile accepts.
int CORVAFillHole2::SavePatchFile(const std::filesystem::path& path, int stage)
{
    if (!m_pManualPatch || path.empty())
        return -1;
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return -1;
    // mkstemp creates the file for its owner alone, so the usual rights are set afterwards: a mask
    // of 022 gives 0644. The mask can only be read by setting it, hence the two calls.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    close(fd);
    bool written = false;
    {
        CORVAFile file;
        if (file.Open(temporary, CORVAFile::modeWrite | CORVAFile::modeCreate)) {
            try {
                file.WriteInt32(static_cast<int32_t>(stage));
                m_pManualPatch->Save(file);
                file.Flush();
                file.Close();
                // Set after Flush and Close, so that an error which shows up only there still
                // counts as a failed write.
                written = true;
            } catch (const CORVAFileException&) {
                written = false;
            }
        }
    }
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return -1;
    }
    return 0;
}

// Decodes and checks the whole file into a new mesh before the manual patch is touched. On any
// refusal the patch and the stage keep their former values.
int CORVAFillHole2::LoadPatchFile(const std::filesystem::path& path, int& stage)
{
    if (m_pMesh == nullptr)
        return -1;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // At least 20 bytes, which covers the three header values taken below.
    if (error || size < kHeaderBytes + kTrailerBytes)
        return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return -1;

    const uint8_t* p = bytes.data();
    const int32_t fileStage = Take<int32_t>(p);
    const int32_t nPoints = Take<int32_t>(p);
    const int32_t nTriangles = Take<int32_t>(p);
    // Negative counts must be turned away before they are converted to unsigned numbers.
    if ((fileStage != 2 && fileStage != 3) || nPoints < 3 || nTriangles < 1)
        return -1;
    // Computed in 64 bits, where two full int32 counts fit. 5 points and 3 triangles need 12 + 160
    // + 84 + 8 = 264 bytes. Asking for the exact size also keeps the two resize calls below within
    // what the file really holds.
    const uint64_t expected = kHeaderBytes + static_cast<uint64_t>(nPoints) * kPointBytes +
                              static_cast<uint64_t>(nTriangles) * kTriangleBytes + kTrailerBytes;
    if (expected != size)
        return -1;

    m_pMesh->EnsureMeshEdges();
    const CORVAMeshEdges& edges = *m_pMesh->GetMeshEdges();
    const size_t meshTriangles = m_pMesh->m_vTriangles.size();
    auto patch = std::make_unique<CObjTriMesh>();
    patch->m_vPoints.resize(static_cast<size_t>(nPoints));
    for (CORVAPt& pt : patch->m_vPoints) {
        pt.x = Take<float>(p);
        pt.y = Take<float>(p);
        pt.z = Take<float>(p);
        pt.nx = Take<float>(p);
        pt.ny = Take<float>(p);
        pt.nz = Take<float>(p);
        pt.tag = Take<int32_t>(p);
        pt.colour = Take<uint32_t>(p);
        if (!Finite(pt.x, pt.y, pt.z) || !Finite(pt.nx, pt.ny, pt.nz) || pt.tag < -1)
            return -1;
        // A border point stands for an open edge of the mesh it was made for.
        if (pt.tag >= 0) {
            const size_t t = static_cast<size_t>(pt.tag / 3);
            // The triangle number is compared with the mesh first, as the neighbour lookup needs a
            // valid one.
            if (t >= meshTriangles || edges.GetNeighbourIndex(static_cast<int>(t), pt.tag % 3) >= 0 ||
                MeshVertexOfTag(pt.tag) < 0)
                return -1;
        }
    }
    patch->m_vTriangles.resize(static_cast<size_t>(nTriangles));
    for (CORVAMeshTri& tri : patch->m_vTriangles) {
        tri.i0 = Take<int32_t>(p);
        tri.i1 = Take<int32_t>(p);
        tri.i2 = Take<int32_t>(p);
        tri.nx = Take<float>(p);
        tri.ny = Take<float>(p);
        tri.nz = Take<float>(p);
        tri.tag = Take<int32_t>(p);
        if (tri.i0 < 0 || tri.i0 >= nPoints || tri.i1 < 0 || tri.i1 >= nPoints || tri.i2 < 0 || tri.i2 >= nPoints ||
            tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i2 == tri.i0 || !Finite(tri.nx, tri.ny, tri.nz))
            return -1;
    }
    // The two declarators are evaluated from left to right, so the average is read before the
    // minimum.
    const float average = Take<float>(p), minimum = Take<float>(p);
    if (!std::isfinite(average) || !std::isfinite(minimum))
        return -1;
    patch->m_fAverageEdgeLength = average;
    patch->m_fMinEdgeLength = minimum;
    // Unlike FinishManualPatch this leaves the normals alone: those from the file are kept.
    patch->ComputeBoundingBox();
    patch->RebuildMeshEdges();

    // The move below frees the former patch, so a pointer to it is cleared before.
    if (m_pCurrentPatch == m_pManualPatch.get())
        m_pCurrentPatch = nullptr;
    m_pManualPatch = std::move(patch);
    m_pCurrentPatch = m_pManualPatch.get();
    stage = fileStage;
    return 0;
}

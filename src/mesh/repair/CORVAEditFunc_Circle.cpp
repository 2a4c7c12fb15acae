/*
 * Flips, cuts and rebuilds selected objects, and picks the parts of a mesh that face the viewer.
 * The commands ask in a dialog first and then build new result objects, which go into the document
 * in place of their source or beside it. The cuts report through a two-bit code which of their two
 * results are empty, and that code decides what is added. The part selection splits a mesh into
 * connected parts and judges each along the view direction, by rays or by depth. Several functions
 * borrow the tag fields of points or triangles as working storage, so the order of saving, using
 * and restoring them matters.
 */
#include <omp.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

using orvena::document::ObjectCommand;

// Below this many vertices the visibility rays run on one thread.
constexpr int kParallelVisibilityVertices = 2048;
// Rays start this far in front of the vertex, toward the eye.
constexpr float kRayOffset = 0.05f;
// From this many triangles the corners of a soup are gathered in parallel.
constexpr int64_t kParallelSoupTriangles = 65536;
// A part is visible when more than this share of its vertices sees the eye.
constexpr double kVisibleShare = 0.1;

// Kind 0 means no fault. Kind 2 makes the visibility loop throw a cancel at the given vertex, any
// other kind a runtime error. IsPartVisible reads both once, before its threads start.
std::atomic<int> g_faultKind{0};
std::atomic<int> g_faultVertex{-1};

void Negate(float* v, int32_t fx, int32_t fy, int32_t fz)
{
    if (fx == 1)
        v[0] = -v[0];
    if (fy == 1)
        v[1] = -v[1];
    if (fz == 1)
        v[2] = -v[2];
}

// Bit 0 says the first result is empty, bit 1 the second. So 0 means both hold points, 2 only the
// first, 3 neither.
int ResultCode(bool firstEmpty, bool secondEmpty) { return (firstEmpty ? 1 : 0) | (secondEmpty ? 2 : 0); }

// Open-addressing table of vertex positions compared by value: -0 and +0 are
// one key, a NaN coordinate matches nothing. Each slot holds its key, so a
// lookup touches one cache line.
class PositionTable {
public:
    // A negative index marks a free slot; the coordinates then mean nothing.
    struct Slot {
        float x, y, z;
        int32_t index;
    };

    explicit PositionTable(size_t expected)
    {
        // The capacity must stay a power of two, because slots are found by masking with size - 1.
        // An expected 5000 gives 8192.
        size_t capacity = 1024;
        while (capacity < expected)
            capacity *= 2;
        m_slots.assign(capacity, Slot{0.0f, 0.0f, 0.0f, -1});
    }

    static uint64_t Hash(const float* p)
    {
        // Adding +0 turns -0 into +0. The two compare equal but differ in their bits, so without
        // this one position could hash to two places and be entered twice.
        const float x = p[0] + 0.0f, y = p[1] + 0.0f, z = p[2] + 0.0f;
        uint64_t h = Bits(x) * 0x9E3779B97F4A7C15ull;
        h ^= (Bits(y) + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (Bits(z) + 0x165667B1ull) * 0x165667B19E3779F9ull;
        // Folds high bits into the low ones, which are all that the slot mask keeps.
        return h ^ (h >> 29);
    }

    // Only a hint: if the table grows before the lookup, the wrong line was fetched but the result
    // is the same.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]); }

    // The index of the vertex at p (whose Hash is `hash`), the next index
    // (`count`, then incremented) when new.
    int32_t FindOrAdd(const float* p, uint64_t hash, int32_t& count)
    {
        // Keeps the table at most half full, which also guarantees the free slot that ends the
        // probe loop below. With 1024 slots it grows when count has reached 512. This relies on
        // count being the number of entries, so the caller must pass the same counter on every
        // call.
        if (2 * (static_cast<size_t>(count) + 1) > m_slots.size())
            Grow();
        const float x = p[0] + 0.0f, y = p[1] + 0.0f, z = p[2] + 0.0f;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Slot& s = m_slots[slot];
            if (s.index < 0) {
                s = Slot{x, y, z, count};
                return count++;
            }
            // A key with a NaN never compares equal, so each such corner runs on to a free slot
            // and becomes a vertex of its own.
            if (s.x == x && s.y == y && s.z == z)
                return s.index;
        }
    }

private:
    static uint32_t Bits(float v)
    {
        uint32_t b;
        // Copying the bytes reads the bit pattern without breaking the aliasing rules.
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    void Grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0.0f, 0.0f, 0.0f, -1});
        m_slots.swap(old);
        const size_t mask = m_slots.size() - 1;
        // The entries go in without a comparison, since no two of them are equal. They keep their
        // index, so numbers already handed out stay valid.
        for (const Slot& s : old) {
            if (s.index < 0)
                continue;
            const float key[3] = {s.x, s.y, s.z};
            size_t slot = Hash(key) & mask;
            while (m_slots[slot].index >= 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = s;
        }
    }

    std::vector<Slot> m_slots;
};

}   // namespace

void CORVAEditFunc::SetVisibilityFaultForTests(int kind, int vertex)
{
    g_faultKind = kind;
    g_faultVertex = vertex;
}

// ---- flipping ------------------------------------------------------------------------------

void CORVAEditFunc::FlipLineCoordinates(const CObjLine& source, CObjLine& target, int32_t flipX, int32_t flipY,
                                        int32_t flipZ)
{
    // Both ends are copied before anything is written, so target may be the same line as source.
    float start[3] = {source.m_fStart[0], source.m_fStart[1], source.m_fStart[2]};
    float end[3] = {source.m_fEnd[0], source.m_fEnd[1], source.m_fEnd[2]};
    Negate(start, flipX, flipY, flipZ);
    Negate(end, flipX, flipY, flipZ);
    std::memcpy(target.m_fStart, start, sizeof start);
    std::memcpy(target.m_fEnd, end, sizeof end);
    target.ComputeBoundingBox();
}

void CORVAEditFunc::OnFlipCoordinates(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::FlipCoordsRequest request;
    request.flip[2] = 1;
    request.keepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!orvena::platform::AskFlipCoords(request))
        return;
    const int32_t fx = request.flip[0], fy = request.flip[1], fz = request.flip[2];
    const ObjectCommand command{.undoLabel = "Flip",
                                .resultStatus = "Flipped",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    orvena::document::RunObjectCommand(
        *this, command, selection,
        [](const CORVAObject& o) {
            // These are the types the builder below handles. It takes whatever is neither cloud
            // nor mesh for a line, and its reference cast throws for anything else, so a new type
            // has to be added in both places.
            return dynamic_cast<const CObjPtCloud*>(&o) || dynamic_cast<const CObjTriMesh*>(&o) ||
                   dynamic_cast<const CObjLine*>(&o);
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source)) {
                auto result = std::make_unique<CObjPtCloud>();
                // FlipCoordinates carries over the points only, so the flag is copied here.
                result->m_bHasNormals = cloud->m_bHasNormals;
                FlipCoordinates(*cloud, *result, fx, fy, fz);
                return result;
            }
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source)) {
                auto result = std::make_unique<CObjTriMesh>();
                FlipMeshCoordinates(*mesh, *result, fx, fy, fz);
                return result;
            }
            auto result = std::make_unique<CObjLine>(0);
            FlipLineCoordinates(dynamic_cast<CObjLine&>(source), *result, fx, fy, fz);
            return result;
        });
}

// ---- cutting by a circle -------------------------------------------------------------------

int CORVAEditFunc::CutCloudByCylinder(const CObjPtCloud& source, CObjPtCloud& first, CObjPtCloud& second, int mode,
                                      const float axisPoint[3], const float axisDirection[3], float radius)
{
    // Mode 0 puts the points outside the cylinder into first, mode 1 those inside, and mode 2 the
    // inside into first and the outside into second. Any other mode selects nothing. Points are
    // appended, so both targets should come in empty for the returned code to describe this cut.
    first.m_bHasNormals = source.m_bHasNormals;
    second.m_bHasNormals = source.m_bHasNormals;
    first.m_vPoints.reserve(source.m_vPoints.size());
    second.m_vPoints.reserve(source.m_vPoints.size());
    // Comparing squares saves a root per point. A point exactly on the surface counts as inside:
    // radius 5 accepts a squared distance of 25.
    const float r2 = radius * radius;
    if (mode >= 0 && mode <= 2) {
        for (const CORVAPt& p : source.m_vPoints) {
            const float position[3] = {p.x, p.y, p.z};
            const bool inside = m_MathCore.SquaredDistancePointLine(position, axisPoint, axisDirection) <= r2;
            if (mode == 0) {
                if (!inside)
                    first.m_vPoints.push_back(p);
            } else if (inside) {
                first.m_vPoints.push_back(p);
            } else if (mode == 2) {
                second.m_vPoints.push_back(p);
            }
        }
    }
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

int CORVAEditFunc::CutMeshByCylinder(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                                     const float axisPoint[3], const float axisDirection[3], float radius)
{
    // The point tags serve as inside flags during the cut. The old values are kept here, handed to
    // the extraction and written back at the end.
    std::vector<int32_t> saved(source.m_vPoints.size());
    const float r2 = radius * radius;
    for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
        CORVAPt& p = source.m_vPoints[i];
        saved[i] = p.tag;
        const float position[3] = {p.x, p.y, p.z};
        p.tag = m_MathCore.SquaredDistancePointLine(position, axisPoint, axisDirection) <= r2 ? 1 : 0;
    }
    const int32_t count = static_cast<int32_t>(source.m_vPoints.size());
    std::vector<CORVAMeshTri*> firstList, secondList;
    if (mode >= 0 && mode <= 2) {
        for (CORVAMeshTri& t : source.m_vTriangles) {
            // A triangle with a corner outside the points goes into neither result, in any mode.
            // The test must come before the tags are read through those indices.
            if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= count || t.i1 >= count || t.i2 >= count)
                continue;
            // The sum counts the corners inside, 0 to 3. Mode 0 keeps only 0 and mode 1 only 3, so
            // a triangle across the surface is lost in both. A split puts sums 0 to 2 into second,
            // so there the straddling triangles go with the outside.
            const int inside = source.m_vPoints[static_cast<size_t>(t.i0)].tag +
                               source.m_vPoints[static_cast<size_t>(t.i1)].tag +
                               source.m_vPoints[static_cast<size_t>(t.i2)].tag;
            if (mode == 0) {
                if (inside == 0)
                    firstList.push_back(&t);
            } else if (inside == 3) {
                firstList.push_back(&t);
            } else if (mode == 2) {
                secondList.push_back(&t);
            }
        }
    }
    // The lists point into the source's triangle array, which must not be resized between the
    // selection and this call.
    source.ExtractSubMeshWithVertexMap(firstList, first, saved);
    // Outside a split, second stays as it was passed in; when it comes in empty, the code is 2 or
    // 3.
    if (mode == 2)
        source.ExtractSubMeshWithVertexMap(secondList, second, saved);
    // Restored only after both extractions, so the caller sees its source unchanged.
    for (size_t i = 0; i < saved.size(); ++i)
        source.m_vPoints[i].tag = saved[i];
    return ResultCode(first.m_vPoints.empty(), second.m_vPoints.empty());
}

void CORVAEditFunc::CutObjectsByCircle(const std::vector<CORVAObject*>& objects, const float axisPoint[3],
                                       const float axisDirection[3], float radius)
{
    CCutObjDlg dialog;
    dialog.m_nCutMode = CCutObjDlg::ModeInside;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    const int mode = dialog.m_nCutMode;
    const int keep = dialog.m_nKeepOldData != 0 ? 1 : 0;
    // Opened once before the loop, so the cuts of all objects belong to one undo step.
    doc->BeginUndoStep("Cut");
    orvena::document::ScopedViewWaitCursor wait(orvena::document::ActiveViewOf(*this));
    const std::string single = mode == CCutObjDlg::ModeSplit ? "Split" : "Cut";
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        std::unique_ptr<CORVAObject> first, second;
        // Starts as "both empty" and is replaced by the code of the cut; objects that are neither
        // cloud nor mesh leave the loop before it is used.
        int code = 3;
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object)) {
            auto a = std::make_unique<CObjPtCloud>();
            auto b = std::make_unique<CObjPtCloud>();
            code = CutCloudByCylinder(*cloud, *a, *b, mode, axisPoint, axisDirection, radius);
            first = std::move(a);
            second = std::move(b);
        } else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object)) {
            auto a = std::make_unique<CObjTriMesh>();
            auto b = std::make_unique<CObjTriMesh>();
            code = CutMeshByCylinder(*mesh, *a, *b, mode, axisPoint, axisDirection, radius);
            first = std::move(a);
            second = std::move(b);
        } else {
            continue;
        }
        const int displayMode = object->GetDisplayMode();
        // Gives up the smart pointer before the document gets the object, then sets status and
        // display mode on the added object.
        auto add = [&](std::unique_ptr<CORVAObject> result, int keepSource, const std::string& status) {
            CORVAObject* added = result.release();
            doc->AddObject(object, added, keepSource);
            added->SetStatus(status);
            added->SetDisplayMode(displayMode);
            return added;
        };
        switch (code) {
        case 0: {
            // The inside half is added with the source kept, because the second call still names
            // the source; only that last call applies the user's choice.
            add(std::move(first), 1, "Split");
            CORVAObject* outside = add(std::move(second), keep, "Split_2");
            outside->SetMosaicIndex(outside->GetId());
            break;
        }
        // Reached only by a split that found nothing inside: in the other modes second is always
        // empty, which gives 2 or 3.
        case 1:
            add(std::move(second), keep, single);
            break;
        case 2:
            add(std::move(first), keep, single);
            break;
        default:
            // The cut left nothing. Without "keep old data" the source still has to go, and it
            // goes into the undo step.
            if (!keep)
                orvena::document::TakeOutIntoUndo(*doc, object);
            break;
        }
    }
    doc->GetObjects().MakeDisplayNamesUnique();
    doc->UpdateAllViews(1);
}

// ---- the test function ---------------------------------------------------------------------

int CORVAEditFunc::InterpolateClosedPolyline(const CObjPtCloud& source, CObjPtCloud& target)
{
    // The tangents are written into the normal fields, so this works on a copy and leaves the
    // source alone.
    CObjPtCloud scratch;
    scratch.m_vPoints = source.m_vPoints;
    const size_t n = scratch.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& next = source.m_vPoints[(i + 1) % n];
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0.
        const CORVAPt& previous = source.m_vPoints[(i + n - 1) % n];
        // The tangent at a point is the direction from its predecessor to its successor, with the
        // ends joined. For the unit square (0,0), (1,0), (1,1), (0,1) the first point gets (1,0) -
        // (0,1) = (1,-1), scaled to (0.707, -0.707).
        float t[3] = {next.x - previous.x, next.y - previous.y, next.z - previous.z};
        const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        // Where both neighbours coincide the tangent stays zero. That holds for every polyline of
        // two points, where the next point is also the previous one.
        if (length > 0.0f)
            for (float& c : t)
                c /= length;
        CORVAPt& p = scratch.m_vPoints[i];
        p.nx = t[0];
        p.ny = t[1];
        p.nz = t[2];
        p.tag = 1;
    }
    scratch.m_bHasNormals = 1;
    scratch.ComputeBoundingBox();
    // With fewer than two points target is left as it is, and the result is still 0.
    if (n >= 2)
        CORVASmoother().InterpolatePolylineWithTangents(scratch, 0.1f, target, 1);
    return 0;
}

// Welds the mesh by position: corners with equal coordinates become one vertex, whatever points
// they came from. Corners are gathered into flat arrays first, possibly on several threads, and
// then numbered one after the other, so the result does not depend on the number of threads.
int CORVAEditFunc::RebuildMeshFromTriangleSoup(const CObjTriMesh& source, CObjTriMesh& target)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "Pirl total");
    // The corner positions of every triangle with valid corners, 9 floats each.
    const int32_t vertexCount = static_cast<int32_t>(source.m_vPoints.size());
    const int64_t sourceTriangles = static_cast<int64_t>(source.m_vTriangles.size());
    std::vector<uint8_t> valid(static_cast<size_t>(sourceTriangles));
    for (int64_t t = 0; t < sourceTriangles; ++t) {
        const CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
        valid[static_cast<size_t>(t)] = tri.i0 >= 0 && tri.i1 >= 0 && tri.i2 >= 0 && tri.i0 < vertexCount &&
                                        tri.i1 < vertexCount && tri.i2 < vertexCount;
    }
    std::vector<size_t> slotOf(static_cast<size_t>(sourceTriangles));
    size_t triangleCount = 0;
    for (int64_t t = 0; t < sourceTriangles; ++t) {
        // A running count gives each valid triangle its place in the packed arrays. Flags 1, 0, 1
        // give places 0, 1, 1 and a total of 2; the skipped triangle's place is never written for
        // it. The threads below therefore write separate ranges without locking, and the source
        // order is kept.
        slotOf[static_cast<size_t>(t)] = triangleCount;
        triangleCount += valid[static_cast<size_t>(t)];
    }
    std::vector<float> corners(9 * triangleCount);
    std::vector<uint64_t> hashes(3 * triangleCount);
    const bool parallel = sourceTriangles >= kParallelSoupTriangles;
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t t = 0; t < sourceTriangles; ++t) {
        if (!valid[static_cast<size_t>(t)])
            continue;
        const CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
        const size_t at = slotOf[static_cast<size_t>(t)];
        float* c = &corners[9 * at];
        for (const int32_t i : {tri.i0, tri.i1, tri.i2}) {
            const CORVAPt& p = source.m_vPoints[static_cast<size_t>(i)];
            c[0] = p.x;
            c[1] = p.y;
            c[2] = p.z;
            c += 3;
        }
        for (int k = 0; k < 3; ++k)
            hashes[3 * at + static_cast<size_t>(k)] =
                PositionTable::Hash(&corners[9 * at + 3 * static_cast<size_t>(k)]);
    }

    ScopedStopwatch building(monitor, "Building mesh");
    target.Clear();
    const size_t cornerCount = 3 * triangleCount;
    std::vector<int32_t> indices(cornerCount);
    // A closed mesh has about half as many vertices as triangles, so one slot per triangle usually
    // satisfies the half-full limit without growing. A true soup has more vertices and makes the
    // table grow on the way.
    PositionTable table(triangleCount);
    int32_t count = 0;
    constexpr size_t kAhead = 16;
    // Runs in corner order on one thread, because a vertex gets its number at its first use. The
    // prefetch works 16 corners ahead, to have the slot in the cache when its turn comes.
    for (size_t k = 0; k < cornerCount; ++k) {
        if (k + kAhead < cornerCount)
            table.Prefetch(hashes[k + kAhead]);
        const int32_t before = count;
        indices[k] = table.FindOrAdd(&corners[3 * k], hashes[k], count);
        // The form -1 - index keeps index 0 recognisable: 0 becomes -1 and 5 becomes -6, and the
        // same formula turns them back.
        if (count != before)
            indices[k] = -1 - indices[k];   // marks the first use
    }
    // The points are sized once, when their number is known. Each then takes its coordinates from
    // the corner that first used it, and the mark is removed in the same pass.
    target.m_vPoints.resize(static_cast<size_t>(count));
    for (size_t k = 0; k < cornerCount; ++k) {
        if (indices[k] >= 0)
            continue;
        indices[k] = -1 - indices[k];
        CORVAPt& p = target.m_vPoints[static_cast<size_t>(indices[k])];
        p.x = corners[3 * k];
        p.y = corners[3 * k + 1];
        p.z = corners[3 * k + 2];
    }
    target.m_vTriangles.reserve(triangleCount);
    // Triangles whose corners fell together are kept, so the result has exactly as many triangles
    // as the source had valid ones.
    for (size_t t = 0; t < triangleCount; ++t)
        target.m_vTriangles.emplace_back(indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
    // Stopped by hand, as it would otherwise run to the end of the function and include the steps
    // timed below.
    building.Stop();
    {
        ScopedStopwatch edges(monitor, "Edges");
        target.EnsureMeshEdges();
    }
    {
        ScopedStopwatch normals(monitor, "Normals");
        target.UpdateNormals(false);
    }
    {
        ScopedStopwatch box(monitor, "bbox");
        target.ComputeBoundingBox();
    }
    return 0;
}

void CORVAEditFunc::OnTestFunction(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{.title = "Test function", .keepOldData = 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Function",
                                .resultStatus = "Altered",
                                .keepOldData = request.keepOldData != 0,
                                .finishResult = [](CORVAObject& result) {
                                    result.SetPointSize(3.0f);
                                    result.SetColor(255);
                                }};
    orvena::document::RunObjectCommand(
        *this, command, selection,
        [](const CORVAObject& o) {
            return dynamic_cast<const CObjPtCloud*>(&o) || dynamic_cast<const CObjTriMesh*>(&o);
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            // A cloud is taken as a closed polyline and interpolated, a mesh is welded by
            // position. A cloud of fewer than two points gives an empty result.
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source)) {
                auto result = std::make_unique<CObjPtCloud>();
                InterpolateClosedPolyline(*cloud, *result);
                result->ComputeBoundingBox();
                return result;
            }
            auto result = std::make_unique<CObjTriMesh>();
            RebuildMeshFromTriangleSoup(dynamic_cast<CObjTriMesh&>(source), *result);
            result->ComputeBoundingBox();
            return result;
        });
}

// ---- visible parts -------------------------------------------------------------------------

void CORVAEditFunc::MarkPartBorderVertices(CObjTriMesh& part)
{
    // Leaves tag -1 on both ends of every edge without a neighbour and 0 on all other vertices, so
    // the part's earlier tags are lost. A closed part ends up without any -1.
    part.EnsureMeshEdges();
    for (CORVAPt& p : part.m_vPoints)
        p.tag = 0;
    for (const CORVAMeshTri& t : part.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            int slot = -1;
            if (part.GetEdgeNeighbour(&t, k, slot))
                continue;
            part.m_vPoints[static_cast<size_t>(t.Corner(k))].tag = -1;
            // Edge k runs from corner k to the next one, and edge 2 closes the triangle back to
            // corner 0.
            part.m_vPoints[static_cast<size_t>(t.Corner((k + 1) % 3))].tag = -1;
        }
    }
}

// Sends a ray from each inner vertex toward the eye and counts those that hit nothing. The rays
// run against the grid of the whole mesh, so other parts can hide this one as well as the part
// itself.
int CORVAEditFunc::IsPartVisible(CObjTriMesh& mesh, CObjTriMesh& part, const float eyeDirection[3])
{
    MarkPartBorderVertices(part);
    const int n = part.GetNumPoints();
    if (n == 0)
        return 0;
    // Fetched before the parallel loop, so the threads share one grid and none of them requests
    // it.
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const float e[3] = {eyeDirection[0], eyeDirection[1], eyeDirection[2]};
    const int faultKind = g_faultKind.load(), faultVertex = g_faultVertex.load();
    int status = 0;
    int count = 0;
    const CObjTriMesh& readPart = part;
    // One thread per processor (a test's override of the mesh loops' count
    // replaces it); the count is an integer sum, the same on any number.
    const int forced = orvena::objects::GetMeshLoopThreadOverride();
    const int threads = forced > 0 ? forced : (n >= kParallelVisibilityVertices ? omp_get_num_procs() : 1);
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : count)
    for (int i = 0; i < n; ++i) {
        int seen;
#pragma omp atomic read
        // An exception must not leave an OpenMP loop, nor can the loop be broken off. A failing
        // thread therefore records a status, and the remaining vertices are skipped once it is
        // seen.
        seen = status;
        if (seen != 0)
            continue;
        try {
            if (faultKind != 0 && i == faultVertex) {
                if (faultKind == 2)
                    throw CCancelException();
                throw std::runtime_error("visibility fault");
            }
            const CORVAPt& p = readPart.m_vPoints[static_cast<size_t>(i)];
            // Border vertices are never counted as seen but still belong to n. A part made of
            // border vertices alone, such as a single triangle, is therefore never visible.
            if (p.tag == -1)
                continue;
            // The offset keeps the ray from hitting the triangles around its own vertex. It scales
            // with the length of e, so it equals kRayOffset only for a unit direction.
            const float start[3] = {p.x + kRayOffset * e[0], p.y + kRayOffset * e[1], p.z + kRayOffset * e[2]};
            // Without a grid nothing can block the ray, and the vertex counts as seen.
            if (!grid || !grid->IntersectRayAny(start, e))
                count += 1;
        } catch (const CCancelException&) {
#pragma omp atomic write
            status = 2;
#pragma omp flush
        } catch (...) {
#pragma omp atomic write
            status = 3;
#pragma omp flush
        }
    }
    if (status == 2 || status == 3) {
        if (CORVAMonitor* monitor = m_pMonitor ? m_pMonitor : GetMonitor())
            monitor->LogString(status == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
        // Both kinds of failure reach the caller as a cancel; only the log line tells them apart.
        throw CCancelException();
    }
    // The share must be exceeded, not just reached: of 100 vertices, 10 seen are not enough and 11
    // are.
    return static_cast<double>(count) / static_cast<double>(n) > kVisibleShare ? 1 : 0;
}

// Appends the entry tags of all triangles in visible parts. A part's triangle carries in its tag a
// position in the mesh's triangle list, so the tags are saved before the split and looked up
// through it at the end.
void CORVAEditFunc::CollectVisiblePartTriangles(CObjTriMesh& mesh, std::vector<int32_t>& triangles)
{
    std::vector<int32_t> saved(mesh.m_vTriangles.size());
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = mesh.m_vTriangles[i].tag;
    // Requests the grid before the mesh is split, with the same cell size IsPartVisible uses for
    // every part.
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    std::vector<CObjTriMesh*> raw;
    CORVAMeshFunc().GetConnectedParts(mesh, raw);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    // The split hands back raw pointers; from here the parts are freed on every way out.
    for (CObjTriMesh* p : raw)
        parts.emplace_back(p);
    // Without an active view the mesh is looked at along +z.
    float eye[3] = {0.0f, 0.0f, 1.0f};
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(eye);
    std::vector<int> visible(parts.size());
    for (size_t k = 0; k < parts.size(); ++k)
        visible[k] = IsPartVisible(mesh, *parts[k], eye);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (!visible[k])
            continue;
        for (const CORVAMeshTri& t : parts[k]->m_vTriangles)
            triangles.push_back(saved[static_cast<size_t>(t.tag)]);
    }
}

float CORVAEditFunc::GetFrontDepth(const CObjTriMesh& mesh)
{
    float eye[3] = {0.0f, 0.0f, 1.0f};
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(eye);
    // An empty mesh reports 0, which is also a possible depth, so a caller comparing depths has to
    // leave empty meshes out itself.
    if (mesh.m_vPoints.empty())
        return 0.0f;
    // Starting below every number lets a mesh with only negative depths report its true maximum.
    // fmax passes over coordinates that are not numbers.
    float best = -INFINITY;
    for (const CORVAPt& p : mesh.m_vPoints)
        best = std::fmax(best, p.x * eye[0] + p.y * eye[1] + p.z * eye[2]);
    return best;
}

void CORVAEditFunc::CollectFrontmostPartTriangles(CObjTriMesh& mesh, std::vector<int32_t>& triangles)
{
    std::vector<int32_t> saved(mesh.m_vTriangles.size());
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = mesh.m_vTriangles[i].tag;
    std::vector<CObjTriMesh*> raw;
    CORVAMeshFunc().GetConnectedParts(mesh, raw);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    for (CObjTriMesh* p : raw)
        parts.emplace_back(p);
    int front = -1;
    float frontDepth = 0.0f;
    for (size_t k = 0; k < parts.size(); ++k) {
        // An empty part would report depth 0 and win against parts whose depths are all negative.
        if (parts[k]->m_vPoints.empty())
            continue;
        const float depth = GetFrontDepth(*parts[k]);
        // The first part with points is always taken. After that only a larger depth replaces it,
        // so on a tie the earlier part stays.
        if (front < 0 || depth > frontDepth) {
            front = static_cast<int>(k);
            frontDepth = depth;
        }
    }
    if (front < 0)
        return;
    for (const CORVAMeshTri& t : parts[static_cast<size_t>(front)]->m_vTriangles)
        triangles.push_back(saved[static_cast<size_t>(t.tag)]);
}

void CORVAEditFunc::IntersectPolylines2D(const CObjPtCloud& first, const CObjPtCloud& second)
{
    // Both polylines are treated as closed, and every segment of one is tested against every
    // segment of the other, so the work grows with n times m.
    const size_t n = first.m_vPoints.size(), m = second.m_vPoints.size();
    if (n < 2 || m < 2)
        return;
    CORVAMonitor* monitor = m_pMonitor ? m_pMonitor : GetMonitor();
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    char line[160];
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a0 = first.m_vPoints[i];
        const CORVAPt& a1 = first.m_vPoints[(i + 1) % n];
        const float A0[3] = {a0.x, a0.y, a0.z}, A1[3] = {a1.x, a1.y, a1.z};
        // Collected anew for each segment of the first polyline, so the logged count and the
        // numbering start over with every segment, and a segment without hits logs 0.
        std::vector<std::array<float, 3>> hits;
        for (size_t j = 0; j < m; ++j) {
            const CORVAPt& b0 = second.m_vPoints[j];
            const CORVAPt& b1 = second.m_vPoints[(j + 1) % m];
            const float B0[3] = {b0.x, b0.y, b0.z}, B1[3] = {b1.x, b1.y, b1.z};
            float point[3] = {0.0f, 0.0f, 0.0f};
            if (m_MathCore.IntersectSegments2D(A0, A1, B0, B1, point) == 0)
                hits.push_back({point[0], point[1], point[2]});
        }
        if (monitor) {
            // snprintf cuts an overlong line short instead of writing past the buffer.
            std::snprintf(line, sizeof line, "%d intersections\n", static_cast<int>(hits.size()));
            monitor->LogString(line);
        }
        for (size_t k = 0; k < hits.size(); ++k) {
            if (monitor) {
                std::snprintf(line, sizeof line, "Isec %d = %f  %f  %f\n", static_cast<int>(k), hits[k][0], hits[k][1],
                              hits[k][2]);
                monitor->LogString(line);
            }
            if (view)
                view->AddMarkerPoint(hits[k].data(), 3.0f, 0);
        }
    }
}

/*
 * Closes the border loops of a triangle mesh with patches found by a dynamic programme.
 * CollectBorders sets the target and builds the sorted loop list, so it comes before any filling;
 * FillPatch then runs a LoopSearch on one loop, and MergePatch adds the patch to the target.
 * TriangulateBorders does this for a whole mesh, computing the patches in parallel and merging
 * them afterwards on the calling thread. TriangulateBorder takes one loop at a time through the
 * current border, the current patch and the member tables. The link back to the target is the tag
 * of each loop point, from which the search finds the target triangle behind a border edge.
 */
#include "restorations/crownbridge/CTovak_MATriangulation.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

constexpr float DegreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);

// Lets the maths routines read a point as three consecutive floats, which relies on x, y and z
// lying next to each other in CORVAPt.
const float* Position(const CORVAPt& p) { return &p.x; }

// The dynamic programme of one loop on one table set. It reads the loop's
// points, and the target's triangles only for the normals across border
// edges.
class LoopSearch {
public:
    // Keeps references only: the loop, the target and the tables must outlive the search, and the
    // loop must keep its size because m_n is read once here.
    LoopSearch(const CORVAMathCore& math, const CObjTriMesh& target, const CObjPtCloud& loop,
               CTovak_MATriangulation::Tables& tables)
        : m_math(math),
          m_target(target),
          m_points(loop.m_vPoints),
          m_n(static_cast<int>(loop.m_vPoints.size())),
          m_tables(tables)
    {
    }

    void Resize()
    {
        // assign overwrites whatever the previous loop left, which may have had another size. The
        // zeros matter: a border edge i..i+1 is never stored, so its cell keeps angle 0 and area 0
        // as the base case of the recurrence. A loop of 5 points gets 25 cells and 75 normal
        // components.
        const size_t cells = static_cast<size_t>(m_n) * static_cast<size_t>(m_n);
        m_tables.angle.assign(cells, 0.0f);
        m_tables.area.assign(cells, 0.0f);
        m_tables.split.assign(cells, -1);
        // Normal of the apex triangle chosen for i..k, so that the search
        // reads it instead of recomputing it for every candidate on that side.
        m_tables.apexNormal.assign(3 * cells, 0.0f);
    }

    void Release()
    {
        // clear keeps the capacity for the next loop but drops the size to 0, and that size is how
        // SideNormal tells that no search is under way.
        m_tables.angle.clear();
        m_tables.area.clear();
        m_tables.split.clear();
        m_tables.apexNormal.clear();
    }

    // Row-major cell of the sub-polygon i..k, used with i < k: with 5 points, (1, 4) is cell 9.
    // The casts come before the product so that it is formed in size_t.
    size_t At(int i, int k) const { return static_cast<size_t>(i) * static_cast<size_t>(m_n) + static_cast<size_t>(k); }

    // Normal of the triangle (X, Y, Z): (Y - X) x (Z - X), normalised.
    void Normal(int x, int y, int z, float* normal) const
    {
        m_math.ComputeTriangleNormal(Position(m_points[x]), Position(m_points[y]), Position(m_points[z]), normal);
    }

    // Normal of the neighbour across edge (a, b), a < b, of a triangle of
    // the sub-polygon: the target triangle at a border edge, else the
    // triangle the best triangulation of a..b puts on it.
    const float* SideNormal(int a, int b, float* scratch) const
    {
        // A border edge belongs to the target triangle named by the tag of its first point: tag 17
        // means triangle 5, corner 2, and the integer division drops the corner. The tags must
        // therefore come from this very target.
        if (b == a + 1) {
            const CORVAMeshTri& t = m_target.m_vTriangles[static_cast<size_t>(m_points[a].tag / 3)];
            scratch[0] = t.nx;
            scratch[1] = t.ny;
            scratch[2] = t.nz;
            return scratch;
        }
        // During a search the table covers all cells, and the result points straight into it
        // instead of into scratch; it holds only until the tables are resized or cleared. The cell
        // must have been stored already, which the order of Run ensures.
        if (3 * At(a, b) < m_tables.apexNormal.size())
            return m_tables.apexNormal.data() + 3 * At(a, b);
        // Outside a search: the triangle a fan or a stored split puts there.
        int apex = b == a + 2 ? a + 1 : -1;
        // A gap of 2 has a single possible apex, a + 1; wider gaps need the stored split. If
        // neither gives an apex, the normal stays zero.
        if (apex < 0 && At(a, b) < m_tables.split.size())
            apex = m_tables.split[At(a, b)];
        scratch[0] = scratch[1] = scratch[2] = 0.0f;
        if (apex >= 0)
            Normal(b, apex, a, scratch);
        return scratch;
    }

    float AngleTo(const float* normal, const float* other) const
    {
        return m_math.AngleBetweenVectors(normal, other) * DegreesPerRadian;
    }

    void Weight(int i, int j, int k, float& angle, float& area, float* normal) const
    {
        area = m_math.ComputeTriangleArea(Position(m_points[i]), Position(m_points[j]), Position(m_points[k]));
        // The corners run against the loop's order. The target triangle holds the border edge from
        // i to i + 1, so the patch triangle must run it from i + 1 to i for both to face the same
        // way.
        Normal(k, j, i, normal);
        float scratch[3];
        // The running maximum stands first in each std::max, so an angle that is not a number
        // compares false and is dropped instead of spreading through the table.
        angle = std::max(0.0f, AngleTo(normal, SideNormal(i, j, scratch)));
        angle = std::max(angle, AngleTo(normal, SideNormal(j, k, scratch)));
        // The edge from the last point back to point 0 is a border edge too, but no sub-polygon
        // has it as a side. It belongs to the one triangle that spans the whole loop, and its
        // target triangle is in the last point's tag.
        if (i == 0 && k == m_n - 1) {
            const CORVAMeshTri& t = m_target.m_vTriangles[static_cast<size_t>(m_points[k].tag / 3)];
            const float closing[3] = {t.nx, t.ny, t.nz};
            angle = std::max(angle, AngleTo(normal, closing));
        }
    }

    void Store(int i, int k, int j, float angle, float area, const float* normal)
    {
        // Angle and area are those of the whole sub-polygon i..k, while the normal is that of its
        // apex triangle alone, the one that touches edge (i, k).
        const size_t at = At(i, k);
        m_tables.angle[at] = angle;
        m_tables.area[at] = area;
        m_tables.split[at] = j;
        std::copy(normal, normal + 3, m_tables.apexNormal.data() + 3 * at);
    }

    // The optimal polygon triangulation by increasing gap: a later apex
    // replaces the best only with a smaller angle, or an equal angle and a
    // smaller area, so on a tie the lower apex stays.
    void Run()
    {
        float normal[3];
        // Seeds the cells of gap 2, each a single triangle. For a loop of 3 points this already
        // fills cell (0, 2), the final result, and the loop over wider gaps does not run.
        for (int i = 0; i + 2 < m_n; ++i) {
            float angle = 0.0f, area = 0.0f;
            Weight(i, i + 1, i + 2, angle, area, normal);
            Store(i, i + 2, i + 1, angle, area, normal);
        }
        // Both sides of a candidate have a smaller gap than i..k, so their cells are complete when
        // read. With 5 points the order is (0, 3), (1, 4), then (0, 4), which tries the apexes 1,
        // 2 and 3.
        for (int gap = 3; gap < m_n; ++gap)
            for (int i = 0; i + gap < m_n; ++i) {
                const int k = i + gap;
                float bestAngle = 0.0f, bestArea = 0.0f, bestNormal[3] = {0.0f, 0.0f, 0.0f};
                int best = -1;
                for (int j = i + 1; j < k; ++j) {
                    const float sides = std::max(m_tables.angle[At(i, j)], m_tables.angle[At(j, k)]);
                    // The candidate's angle is at least that of its sides:
                    // past the best it cannot win, whatever its triangle.
                    if (best >= 0 && sides > bestAngle)
                        continue;
                    float angle = 0.0f, area = 0.0f;
                    Weight(i, j, k, angle, area, normal);
                    // The weight of a triangulation is its worst angle, not a sum: sides at 20 and
                    // 35 degrees with an own angle of 30 give 35. Only the areas add up.
                    angle = std::max(sides, angle);
                    area += m_tables.area[At(i, j)] + m_tables.area[At(j, k)];
                    // The first candidate is taken whatever its weight, so best is a real apex by
                    // the time the cell is stored and Emit can follow it.
                    if (best < 0 || angle < bestAngle || (angle == bestAngle && area < bestArea)) {
                        best = j;
                        bestAngle = angle;
                        bestArea = area;
                        std::copy(normal, normal + 3, bestNormal);
                    }
                }
                Store(i, k, best, bestAngle, bestArea, bestNormal);
            }
    }

    // Triangles (k, j, i) of the best triangulation of i..k, left part
    // first, each with tag 0 and its unit normal.
    void Emit(int i, int k, CObjTriMesh& patch) const
    {
        // Recursion ends at a single triangle. A loop of n points yields n - 2 triangles: with 5
        // points and split 2 for 0..4, the order is (2, 1, 0), (4, 2, 0), (4, 3, 2).
        if (k == i + 2) {
            Append(patch, k, i + 1, i);
            return;
        }
        const int j = m_tables.split[At(i, k)];
        // A side of one edge holds no triangle and its split is -1, so it must not be entered; the
        // same goes for the right side below.
        if (j != i + 1)
            Emit(i, j, patch);
        Append(patch, k, j, i);
        if (j != k - 1)
            Emit(j, k, patch);
    }

    // Cell (0, n - 1) stands for the whole loop. It can be read only after Run and before Release.
    float BestAngle() const { return m_tables.angle[At(0, m_n - 1)]; }
    float BestArea() const { return m_tables.area[At(0, m_n - 1)]; }

private:
    static void Append(CObjTriMesh& patch, int a, int b, int c)
    {
        // The indices are loop indices, so the patch must already hold the loop's points in loop
        // order; the normal below is computed from them.
        patch.m_vTriangles.emplace_back(a, b, c);
        const int t = patch.GetNumTriangles() - 1;
        float normal[3];
        patch.ComputeTriangleNormalAt(t, normal);
        CORVAMeshTri& tri = patch.m_vTriangles.back();
        tri.tag = 0;
        tri.nx = normal[0];
        tri.ny = normal[1];
        tri.nz = normal[2];
    }

    const CORVAMathCore& m_math;
    const CObjTriMesh& m_target;
    const std::vector<CORVAPt>& m_points;
    const int m_n;
    CTovak_MATriangulation::Tables& m_tables;
};

// Restores the monitor's logging to on whatever it was before: the loops'
// lines are muted while the patches are computed.
class LoggingOnAfter {
public:
    explicit LoggingOnAfter(CORVAMonitor* monitor) : m_pMonitor(monitor)
    {
        if (m_pMonitor)
            m_pMonitor->m_bLogging = false;
    }
    ~LoggingOnAfter()
    {
        if (m_pMonitor)
            m_pMonitor->m_bLogging = true;
    }
    // A copy would switch logging back on when it ended, while the first object was still meant to
    // mute it.
    LoggingOnAfter(const LoggingOnAfter&) = delete;
    LoggingOnAfter& operator=(const LoggingOnAfter&) = delete;

private:
    CORVAMonitor* m_pMonitor;
};

}   // namespace

CTovak_MATriangulation::CTovak_MATriangulation() = default;

CTovak_MATriangulation::~CTovak_MATriangulation() { ClearBorders(); }

void CTovak_MATriangulation::ClearBorders()
{
    m_vBorders.clear();
    // Both pointers refer to objects owned by the list, so they would dangle once it is emptied.
    // The target is not owned and stays set.
    m_pCurrentBorder = nullptr;
    m_pCurrentPatch = nullptr;
}

CObjPtCloud* CTovak_MATriangulation::GetBorderCloud(int index) const
{
    if (index < 0 || index >= GetNumBorders())
        return nullptr;
    return m_vBorders[static_cast<size_t>(index)].border.get();
}

CObjTriMesh* CTovak_MATriangulation::GetBorderPatch(int index) const
{
    if (index < 0 || index >= GetNumBorders())
        return nullptr;
    return m_vBorders[static_cast<size_t>(index)].patch.get();
}

int CTovak_MATriangulation::CollectBorders(CObjTriMesh& mesh)
{
    m_pTarget = &mesh;
    // The edge tables are made ready before the boundaries are read from the mesh.
    mesh.EnsureMeshEdges();
    ClearBorders();
    m_MeshFunc.m_pMonitor = m_pMonitor;
    std::vector<CObjPtCloud*> clouds;
    m_MeshFunc.GetMeshBoundaries(mesh, clouds, 0);
    m_vBorders.reserve(clouds.size());
    for (CObjPtCloud* cloud : clouds) {
        BorderElement element;
        // The clouds arrive as raw pointers and the list becomes their owner here.
        element.border.reset(cloud);
        m_vBorders.push_back(std::move(element));
    }
    for (BorderElement& element : m_vBorders)
        element.area = m_CloudFunc.EstimateEnclosedArea(*element.border);
    // Being stable, the sort keeps loops of equal area in the order in which they were found, so
    // the numbering is repeatable. Status and tag are given only afterwards, because they hold the
    // sorted position.
    std::stable_sort(m_vBorders.begin(), m_vBorders.end(),
                     [](const BorderElement& a, const BorderElement& b) { return a.area < b.area; });
    for (size_t i = 0; i < m_vBorders.size(); ++i) {
        CObjPtCloud& border = *m_vBorders[i].border;
        border.SetStatus(StrPrintf("Boundary %d", static_cast<int>(i)));
        border.m_nObjectTag = static_cast<int32_t>(i);
    }
    return GetNumBorders();
}

void CTovak_MATriangulation::FillPatch(const CObjPtCloud& loop, CObjTriMesh& patch, Tables& tables, float& angle,
                                       float& area) const
{
    // Needs a loop of at least 3 points, which the callers check, and a patch without triangles,
    // since Emit appends. The tables may hold anything beforehand.
    LoopSearch search(m_MathCore, *m_pTarget, loop, tables);
    search.Resize();
    search.Run();
    angle = search.BestAngle();
    area = search.BestArea();
    // The points are copied with their tags, by which loop points can later be told from new ones.
    // The copy must precede Emit, whose triangles index into it.
    patch.m_vPoints = loop.m_vPoints;
    search.Emit(0, loop.GetNumPoints() - 1, patch);
    search.Release();
}

int CTovak_MATriangulation::BestWeightTriangulation()
{
    if (!m_pCurrentBorder || !m_pCurrentPatch || !m_pTarget || m_pCurrentBorder->GetNumPoints() < 3)
        return 0;
    const int n = m_pCurrentBorder->GetNumPoints();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Border has %d points\n", n);
    ScopedStopwatch stopwatch(m_pMonitor, "BestWeight-Triangulation");
    float angle = 0.0f, area = 0.0f;
    FillPatch(*m_pCurrentBorder, *m_pCurrentPatch, m_Tables, angle, area);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Best weight: %f/%f\n", angle, area);
    return 0;
}

void CTovak_MATriangulation::TriangleWeight(int i, int j, int k, float& angle, float& area)
{
    // Zeroed before the test, so a rejected triple still leaves defined results.
    angle = 0.0f;
    area = 0.0f;
    if (!m_pCurrentBorder || !m_pTarget || i < 0 || i >= j || j >= k || k >= m_pCurrentBorder->GetNumPoints())
        return;
    // Reads the tables as they stand: the normals across inner edges are
    // those of the splits found so far.
    LoopSearch search(m_MathCore, *m_pTarget, *m_pCurrentBorder, m_Tables);
    float normal[3];
    search.Weight(i, j, k, angle, area, normal);
}

void CTovak_MATriangulation::EmitTriangles(int i, int k)
{
    if (!m_pCurrentBorder || !m_pCurrentPatch || !m_pTarget)
        return;
    const int n = m_pCurrentBorder->GetNumPoints();
    if (i < 0 || k >= n || k < i + 2 || m_Tables.split.size() != static_cast<size_t>(n) * static_cast<size_t>(n))
        return;
    LoopSearch search(m_MathCore, *m_pTarget, *m_pCurrentBorder, m_Tables);
    search.Emit(i, k, *m_pCurrentPatch);
}

void CTovak_MATriangulation::FinishPatch(CObjTriMesh& patch, int index) const
{
    patch.ComputeBoundingBox();
    patch.RebuildMeshEdges();
    patch.UpdateNormals(false);
    if (m_pTarget)
        patch.SetDisplayMode(m_pTarget->m_nDisplayMode);
    // The last loop gets its own tag even when it is the only one: with 4 loops the tags are 0, 1,
    // 2 and -2, with a single loop just -2.
    patch.m_nObjectTag = index == GetNumBorders() - 1 ? LastLoopTag : index;
}

int CTovak_MATriangulation::TriangulateBorder(int index, int limit, int merge)
{
    if (index < 0 || index >= GetNumBorders()) {
        m_pCurrentBorder = nullptr;
        return -1;
    }
    BorderElement& element = m_vBorders[static_cast<size_t>(index)];
    m_pCurrentBorder = element.border.get();
    if (!m_pCurrentBorder || !m_pTarget || (limit > 0 && m_pCurrentBorder->GetNumPoints() >= limit))
        return -1;
    // Fewer than three points close nothing (a triangle mesh makes no such loop).
    if (m_pCurrentBorder->GetNumPoints() < 3)
        return -1;
    auto patch = std::make_unique<CObjTriMesh>();
    m_pCurrentPatch = patch.get();
    BestWeightTriangulation();
    // Comes before the merge, because the merged triangles take over the patch's object tag.
    FinishPatch(*patch, index);
    // Moving the unique_ptr does not move the patch itself, so m_pCurrentPatch still points to it.
    element.patch = std::move(patch);
    if (merge == 1) {
        MergePatch(*element.patch);
        m_pTarget->ComputeBoundingBox();
        m_pTarget->RebuildMeshEdges();
        m_pTarget->UpdateNormals(false);
        // The hole is closed now; with no points left, a second call for this index ends at the
        // test for fewer than 3 points.
        m_pCurrentBorder->Clear();
    }
    return 0;
}

int CTovak_MATriangulation::TriangulateCurrentBorder()
{
    if (!m_pCurrentBorder || !m_pCurrentPatch)
        return -1;
    BestWeightTriangulation();
    m_pCurrentPatch->ComputeBoundingBox();
    m_pCurrentPatch->RebuildMeshEdges();
    m_pCurrentPatch->UpdateNormals(false);
    return 0;
}

void CTovak_MATriangulation::MergePatch(CObjTriMesh& patch)
{
    if (!m_pTarget)
        return;
    // The hole filler's merge: loop points onto their target vertices, other
    // points appended once, triangles tagged with the patch's object tag.
    CORVAFillHole2 filler;
    filler.m_pMonitor = m_pMonitor;
    filler.SetMesh(nullptr, m_pTarget);
    filler.MergePatch(patch);
}

int CTovak_MATriangulation::TriangulateBorders(CObjTriMesh& source, CObjTriMesh& target, int maxPoints, int skipLargest)
{
    ClearBorders();
    // Source and target may be one mesh, which is then filled in place; otherwise the target's
    // former content is replaced.
    if (&source != &target)
        target = source;
    const int count = CollectBorders(target);

    // Loops considered, in list order; each is computed on its own thread's
    // tables into its own patch, and merged afterwards in this order.
    std::vector<int> considered;
    for (int j = 0; j < count; ++j) {
        const BorderElement& element = m_vBorders[static_cast<size_t>(j)];
        // The sort puts the largest loop last. If the mesh has only one loop, skipLargest 1
        // therefore leaves nothing to do.
        if (element.patch || (j == count - 1 && skipLargest == 1))
            continue;
        // With maxPoints 10 a loop of 9 points is taken and one of 10 stays open; 0 takes none,
        // and a negative value sets no limit.
        if (maxPoints >= 0 && element.border->GetNumPoints() >= maxPoints)
            continue;
        considered.push_back(j);
    }
    std::vector<int> computed;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "");
        // Declared after the stopwatch and so destroyed before it: logging is on again by the time
        // the stopwatch ends.
        LoggingOnAfter logging(m_pMonitor);
        std::vector<char> done(considered.size(), 0);
        for (size_t c = 0; c < considered.size(); ++c) {
            const CObjPtCloud& border = *m_vBorders[static_cast<size_t>(considered[c])].border;
            if (border.GetNumPoints() >= 3 && border.GetNumPoints() < MaxBorderPoints) {
                // The patches are created before the threads start, so each thread only fills an
                // object that already exists. A considered loop outside 3 to 299 points gets no
                // patch and shows up only in the second number of the label.
                m_vBorders[static_cast<size_t>(considered[c])].patch = std::make_unique<CObjTriMesh>();
                done[c] = 1;
            }
        }
        const int jobs = static_cast<int>(considered.size());
        // Threads are used only for more than one loop, and not from inside another parallel
        // region.
        const bool parallel = jobs > 1 && omp_get_max_threads() > 1 && !omp_in_parallel();
#pragma omp parallel if (parallel)
        {
            // Declared inside the region, so each thread owns one set and reuses its capacity from
            // loop to loop.
            Tables tables;
#pragma omp for schedule(dynamic, 1)
            // Loops are handed out one by one because their cost grows with the cube of the
            // points: 200 points take about 1000 times the work of 20, and fixed shares would
            // leave threads idle.
            for (int c = 0; c < jobs; ++c) {
                if (!done[static_cast<size_t>(c)])
                    continue;
                BorderElement& element = m_vBorders[static_cast<size_t>(considered[static_cast<size_t>(c)])];
                float angle = 0.0f, area = 0.0f;
                // Writes only this entry's patch and the thread's own tables; the target is just
                // read. Merging here would change the target's triangle array while other searches
                // read normals from it.
                FillPatch(*element.border, *element.patch, tables, angle, area);
            }
        }
        for (size_t c = 0; c < considered.size(); ++c)
            if (done[c]) {
                const int j = considered[c];
                // Set before MergePatch, which passes this tag on to the triangles.
                m_vBorders[static_cast<size_t>(j)].patch->m_nObjectTag = j == count - 1 ? LastLoopTag : j;
                computed.push_back(j);
            }
        stopwatch.SetLabel(StrPrintf("MA triangulation: calculated %d/%d patches", static_cast<int>(computed.size()),
                                     static_cast<int>(considered.size())));
    }
    if (computed.empty())
        return 0;

    target.DeleteMeshEdges();
    target.DeleteMeshGrid();
    int newPoints = 0, newTriangles = 0;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "");
        for (int j : computed) {
            const CObjTriMesh& patch = *m_vBorders[static_cast<size_t>(j)].patch;
            newTriangles += patch.GetNumTriangles();
            // Points with a tag of 0 or more stand for existing target vertices; only negative
            // tags count as new. A loop of 6 tagged points thus adds 4 triangles and no point.
            for (const CORVAPt& p : patch.m_vPoints)
                if (p.tag < 0)
                    ++newPoints;
        }
        // Reserved once for all patches, so that the arrays need not grow again with every merge.
        target.ReserveTrianglesAndPoints(target.GetNumTriangles() + newTriangles, target.GetNumPoints() + newPoints);
        for (int j : computed) {
            BorderElement& element = m_vBorders[static_cast<size_t>(j)];
            MergePatch(*element.patch);
            // The list entry itself stays, so indices and GetNumBorders do not change; only its
            // points and its patch are gone.
            element.border->Clear();
            element.patch.reset();
        }
        stopwatch.SetLabel(StrPrintf("MA triangulation: added %d pts, %d tris", newPoints, newTriangles));
    }
    target.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("MA triangulation: %d border(s), calculated %d of %d patch(es)\n", count,
                              static_cast<int>(computed.size()), static_cast<int>(considered.size()));
    return 0;
}

void CTovak_MATriangulation::InverseDistanceWeights(const CORVAPt& point, const std::vector<CORVAPt*>& points,
                                                    std::vector<float>& weights, float& sum) const
{
    sum = 0.0f;
    for (const CORVAPt* q : points) {
        const float dx = q->x - point.x, dy = q->y - point.y, dz = q->z - point.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Distances 2 and 4 give 0.5 and 0.25, sum 0.75. The weights are appended to what the
        // vector already holds, while the sum covers this call only; it is 0 for an empty list or
        // if all points coincide, so test it before dividing.
        const float w = d > 0.0f ? 1.0f / d : 0.0f;
        weights.push_back(w);
        sum += w;
    }
}

void CTovak_MATriangulation::MinAreaTriangulation(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Min Area Triangulation", "Max Number of Border Points:", "", 10.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // The fraction is cut off: 10.7 becomes 10, which fills loops of up to 9 points.
    const int maxPoints = static_cast<int>(request.value);
    const ObjectCommand command{.undoLabel = "Minimium Area Triangulation",
                                .statusText = "Min area triangulation...",
                                .resultStatus = "Filled",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    // Each selected mesh is only copied from; the patches go into the new mesh. The largest loop
    // is not skipped, so it is filled as well when it is under the limit.
    RunObjectCommand<CObjTriMesh>(*this, command, selection, [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        if (TriangulateBorders(mesh, *result, maxPoints, 0) != 0)
            return nullptr;
        return result;
    });
}

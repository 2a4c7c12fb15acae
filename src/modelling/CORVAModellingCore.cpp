/*
 * Runs one modelling session on a copy of a mesh: the copy takes the input's place in the
 * document, is reshaped in steps, and ends up kept or discarded. A pick floods an area over edge
 * neighbours, limits for that area come from rays cast at a boundary mesh, and a displaced
 * position per vertex waits apart from the mesh until the step is committed. The pending flag ties
 * this together: computing limits sets it, and without it neither a history snapshot nor a
 * displacement is written. The area lists hold raw pointers into the working mesh's vectors, so
 * those vectors must not be resized while an area exists. Preparation has to come first, and one
 * core serves one session, because the input pointer it keeps makes a second preparation return
 * null.
 */
#include "modelling/CORVAModellingCore.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

// Vertices per chunk of the boundary rays.
constexpr int RayChunk = 64;
// Rays from which one more thread pays (a ray walk costs about a
// microsecond).
constexpr size_t RayGrain = 256;

}   // namespace

CORVAModellingCore::CORVAModellingCore(std::string undoLabel) : m_strUndoLabel(std::move(undoLabel)) {}

CORVAModellingCore::~CORVAModellingCore()
{
    for (CObjPtCloud*& snapshot : m_History) {
        delete snapshot;
        snapshot = nullptr;
    }
    // A merged boundary was allocated here, whereas a single boundary is the caller's own mesh and
    // is left alone.
    if (m_bOwnsBoundary)
        delete m_pBoundaryMesh;
    // Neither OK nor Cancel ran: nobody else holds the input mesh.
    if (!m_bFinished)
        delete m_pInputMesh;
}

// ---- preparing ------------------------------------------------------------------------

CObjTriMesh* CORVAModellingCore::PrepareData(CObjTriMesh* input, const std::vector<CObjTriMesh*>& boundaries,
                                             float maxMaterial)
{
    // Checked before anything is touched, so a refused call leaves both the document and the core
    // as they were.
    if (!input || !m_pDoc || m_pWorkingMesh || m_pInputMesh)
        return nullptr;
    if (m_pApp)
        m_pApp->SetStatusText("Preparing data for modelling", 0);
    orvena::platform::WaitCursor wait;

    auto* working = new CObjTriMesh;
    *working = *input;
    working->EnsureMeshEdges();
    working->SetDisplayMode(ShadedMode);
    working->ComputeBoundingBox();

    m_nInputDisplayMode = input->GetDisplayMode();
    // The lowest byte is red: 0x000080FF gives red 1.0, green 128/255 = 0.502 and blue 0.
    const uint32_t colour = input->GetColor();
    m_fBaseColor[0] = static_cast<float>(colour & 0xFFu) / 255.0f;
    m_fBaseColor[1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    m_fBaseColor[2] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
    m_fBaseColor[3] = 1.0f;

    const size_t n = working->m_vPoints.size();
    // Displaced positions and vertex values are indexed by vertex number, one per mesh vertex,
    // while the limits are indexed by place in the area list. Mixing the two indices reads another
    // vertex's data.
    m_vDisplaced.assign(n, CORVAPt());
    m_vVertexValues.assign(n, 0.0f);
    for (CORVAMeshTri& tri : working->m_vTriangles)
        tri.tag = 1;
    for (CORVAPt& point : working->m_vPoints)
        point.tag = 1;
    m_vAreaVertices.clear();
    m_vAreaTriangles.clear();
    m_vLimits.clear();
    m_vLimitsMinus.clear();
    m_bPending = false;
    m_fMaxMaterial = maxMaterial;

    m_pInputMesh = input;
    // Taken out only if the document really holds this very mesh under that id. It is removed, not
    // deleted, because its name and colour are read further down and Cancel puts the same object
    // back.
    if (m_pDoc->GetObjects().FindById(input->GetId()) == input)
        m_pDoc->GetObjects().RemoveById(input->GetId());

    // A boundary whose corners leave its points cannot be searched: it is
    // passed over.
    std::vector<CObjTriMesh*> usable;
    for (CObjTriMesh* mesh : boundaries)
        if (mesh && orvena::mesh::HasValidCorners(*mesh))
            usable.push_back(mesh);
    m_nBoundaryCount = static_cast<int>(usable.size());
    // A single boundary is used in place without a copy, so it must stay alive as long as rays are
    // cast against it.
    if (m_nBoundaryCount == 1) {
        m_pBoundaryMesh = usable.front();
    } else if (m_nBoundaryCount > 1) {
        auto* merged = new CObjTriMesh;
        CORVAMeshFunc meshFunc;
        meshFunc.MergeMeshes(usable, *merged);
        m_pBoundaryMesh = merged;
        m_bOwnsBoundary = true;
    }
    if (m_pBoundaryMesh) {
        m_pBoundaryMesh->ComputeBoundingBox();
        // Cells of one average edge: the rays test far fewer triangles per cell
        // than with cells three edges wide, and other tools share the grid.
        m_pBoundaryGrid = m_pBoundaryMesh->GetMeshGrid(m_pBoundaryMesh->GetAverageEdgeLength());
    }

    m_pWorkingMesh = working;
    m_pDoc->AddObject(nullptr, working, 0);
    working->SetStatus(ModeledStatus);
    working->SetName(input->GetName());
    working->SetColor(input->GetColor());
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return working;
}

// ---- area ----------------------------------------------------------------------------------

void CORVAModellingCore::ClearArea()
{
    // Only elements recorded in the lists are reset, which spares a pass over the whole mesh. This
    // works because the flood adds every element whose tag it sets to 0 to one of these lists.
    // Displaced positions and values of the old area stay behind, but the displacement reaches
    // them only through the area's vertices.
    for (CORVAMeshTri* tri : m_vAreaTriangles)
        tri->tag = 1;
    for (CORVAPt* point : m_vAreaVertices)
        point->tag = 1;
    m_vAreaTriangles.clear();
    m_vAreaVertices.clear();
    // Limits belong to the area they were computed for.
    m_vLimits.clear();
    m_vLimitsMinus.clear();
}

void CORVAModellingCore::FloodArea(int start, const std::function<float(const CORVAPt&)>& valueOf)
{
    if (!m_pWorkingMesh)
        return;
    // Runs before the index check, so a pick outside the mesh still drops the previous area.
    ClearArea();
    CObjTriMesh& mesh = *m_pWorkingMesh;
    if (start < 0 || start >= mesh.GetNumTriangles())
        return;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const float noMove[3] = {0.0f, 0.0f, 0.0f};
    std::vector<CORVAMeshTri*> stack;
    std::vector<CORVAMeshTri*> neighbours;
    CORVAMeshTri* first = &mesh.m_vTriangles[static_cast<size_t>(start)];
    // Tagged when pushed, not when popped, so a triangle reachable from several neighbours enters
    // the stack and the area list once.
    first->tag = 0;
    m_vAreaTriangles.push_back(first);
    stack.push_back(first);
    while (!stack.empty()) {
        CORVAMeshTri* tri = stack.back();
        stack.pop_back();
        bool anyInside = false;
        for (int k = 0; k < 3; ++k) {
            CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(tri->Corner(k))];
            const float value = valueOf(v);
            // A value of exactly 0 counts as inside; only negative values are outside.
            if (value < 0.0f)
                continue;
            anyInside = true;
            // Neighbouring triangles share corners, so the tag keeps a vertex from being listed
            // twice. The limits depend on this, having one entry per listed vertex.
            if (v.tag == 1) {
                v.tag = 0;
                m_vAreaVertices.push_back(&v);
                const size_t index = static_cast<size_t>(VertexIndex(&v));
                m_vVertexValues[index] = value;
                // Until a displacement, the displaced position is the vertex's own.
                m_vDisplaced[index] = DisplacedPoint(v, noMove, 0.0f);
            }
        }
        // A triangle with no corner inside stays in the area list but is not expanded. The area
        // therefore carries a rim of outside triangles, and the flood cannot jump to a separate
        // inside region beyond it.
        if (!anyInside)
            continue;
        neighbours.clear();
        edges->GetAdjacentTriangles(mesh.GetTriangleIndex(tri), neighbours);
        for (CORVAMeshTri* next : neighbours) {
            if (next && next->tag == 1) {
                next->tag = 0;
                stack.push_back(next);
                m_vAreaTriangles.push_back(next);
            }
        }
    }
}

// The result depends only on the point passed in, so a new length replaces an earlier displacement
// instead of adding to it, as long as the mesh vertex itself has not moved. With x = 4, u = (1, 0,
// 0) and length -0.5 the new x is 3.5.
CORVAPt CORVAModellingCore::DisplacedPoint(const CORVAPt& point, const float* u, float length)
{
    CORVAPt out;
    out.x = point.x + u[0] * length;
    out.y = point.y + u[1] * length;
    out.z = point.z + u[2] * length;
    out.nx = out.ny = out.nz = 0.0f;
    out.tag = 0;
    out.colour = DisplacedColour;
    return out;
}

int CORVAModellingCore::VertexIndex(const CORVAPt* vertex) const
{
    // Pointer subtraction, valid only for a vertex stored in the working mesh's own point vector.
    return static_cast<int>(vertex - m_pWorkingMesh->m_vPoints.data());
}

// ---- boundary ------------------------------------------------------------------------------

float CORVAModellingCore::CastBoundaryRay(const float* point, const float* direction) const
{
    if (!m_pBoundaryGrid)
        return -1.0f;
    int triangle = -1;
    float hit[3];
    const float distance = m_pBoundaryGrid->IntersectRay(point, direction, triangle, hit, nullptr);
    // A hit is recognised by the triangle index, not the distance. Clamping to 0 keeps a slightly
    // negative distance from being taken for the -1 that means no hit.
    return triangle >= 0 ? std::max(distance, 0.0f) : -1.0f;
}

void CORVAModellingCore::FillLimits(const float* direction, std::vector<float>& limits, int progressBase,
                                    int progressSpan)
{
    const int n = static_cast<int>(m_vAreaVertices.size());
    // Without a boundary this value stands as the limit, with no gap subtracted.
    limits.assign(static_cast<size_t>(n), m_fMaxMaterial);
    if (!m_pBoundaryGrid || n == 0)
        return;
    // A ray that meets nothing gets the full material less the gap: with 3 mm allowed the limit is
    // 2.995.
    const float noHit = m_fMaxMaterial - BoundaryGap;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), RayGrain);
    CORVAPt* const* vertices = m_vAreaVertices.data();
    float* out = limits.data();
    CORVAApp* app = m_pApp;
    // Vertices done, counted in chunks; thread 0 reports the progress (an
    // Escape is ignored: the limits are always completed).
    std::atomic<int> done{0};
#pragma omp parallel num_threads(threads)
    {
        // Thread 0 of the team is the calling thread, so the progress display is touched only from
        // the user-interface thread.
        const bool reporter = omp_get_thread_num() == 0;
#pragma omp for schedule(dynamic, 1)
        for (int first = 0; first < n; first += RayChunk) {
            // The product is formed in 64 bits: a span of 500 times 5,000,000 finished vertices is
            // 2.5 billion, too large for a 32-bit int.
            if (reporter && app)
                app->SetProgress(progressBase + static_cast<int>(static_cast<int64_t>(progressSpan) * done.load() / n));
            const int last = std::min(n, first + RayChunk);
            for (int i = first; i < last; ++i) {
                const CORVAPt& v = *vertices[i];
                const float p[3] = {v.x, v.y, v.z};
                const float d = CastBoundaryRay(p, direction);
                // Each index is written by one thread only, so the output needs no lock. A hit at
                // 2 mm gives 1.995, and a vertex lying on the boundary gives -0.005.
                out[i] = d >= 0.0f ? d - BoundaryGap : noHit;
            }
            done.fetch_add(last - first, std::memory_order_relaxed);
        }
    }
}

void CORVAModellingCore::ComputeLimits(const float* direction, bool withMinus)
{
    if (m_pApp)
        m_pApp->SetStatusText("Calculation of 3D Boundaries", 0);
    orvena::platform::WaitCursor wait;
    float u[3] = {direction[0], direction[1], direction[2]};
    // A unit vector is needed because the ray distances are used directly as lengths in
    // millimetres.
    m_MathCore.Normalize(u[0], u[1], u[2]);
    FillLimits(u, m_vLimits, 0, 500);
    if (withMinus) {
        const float back[3] = {-u[0], -u[1], -u[2]};
        FillLimits(back, m_vLimitsMinus, 500, 500);
    }
    if (m_pApp) {
        m_pApp->SetProgress(0);
        m_pApp->SetStatusText("Ready", 0);
    }
    // From here on the area's displacement counts as an open step that a commit will write.
    m_bPending = true;
}

// ---- history ---------------------------------------------------------------------------------

CObjPtCloud* CORVAModellingCore::MakeSnapshot() const
{
    auto* snapshot = new CObjPtCloud;
    snapshot->m_vPoints = m_pWorkingMesh->m_vPoints;
    return snapshot;
}

void CORVAModellingCore::RestoreSnapshot(const CObjPtCloud& snapshot)
{
    std::vector<CORVAPt>& points = m_pWorkingMesh->m_vPoints;
    // Only coordinates are copied back, so the current area tags survive a history move.
    const size_t n = std::min(points.size(), snapshot.m_vPoints.size());
    for (size_t i = 0; i < n; ++i) {
        points[i].x = snapshot.m_vPoints[i].x;
        points[i].y = snapshot.m_vPoints[i].y;
        points[i].z = snapshot.m_vPoints[i].z;
    }
    UpdateWorkingMesh();
}

void CORVAModellingCore::UpdateWorkingMesh()
{
    m_pWorkingMesh->ComputeBoundingBox();
    m_pWorkingMesh->UpdateNormals(false);
    // A grid of the old positions would answer picks wrongly.
    m_pWorkingMesh->DeleteMeshGrid();
}

void CORVAModellingCore::PushHistory()
{
    if (!m_bPending || !m_pWorkingMesh)
        return;
    CObjPtCloud* snapshot = MakeSnapshot();
    if (m_nHistoryPosition < HistoryDepth) {
        // A commit after steps back overwrites the slot at the position, and the newest mark set
        // at the end cuts off the states that lay ahead.
        delete m_History[static_cast<size_t>(m_nHistoryPosition)];
        m_History[static_cast<size_t>(m_nHistoryPosition)] = snapshot;
        ++m_nHistoryPosition;
    } else {
        // With all ten steps used the oldest snapshot is dropped and the rest move down one: slots
        // 1 to 9 become 0 to 8, and the new one goes into slot 9.
        delete m_History[0];
        for (int i = 1; i < HistoryDepth; ++i)
            m_History[static_cast<size_t>(i - 1)] = m_History[static_cast<size_t>(i)];
        m_History[HistoryDepth - 1] = snapshot;
        m_nHistoryPosition = HistoryDepth;
    }
    m_nHistoryNewest = m_nHistoryPosition;
}

void CORVAModellingCore::StoreCurrentState()
{
    if (!m_pWorkingMesh)
        return;
    // The position can be 10 after ten commits, which is why there is one more slot than the
    // history depth.
    CObjPtCloud*& slot = m_History[static_cast<size_t>(m_nHistoryPosition)];
    delete slot;
    slot = MakeSnapshot();
}

void CORVAModellingCore::ApplyDisplacement()
{
    if (!m_bPending || !m_pWorkingMesh)
        return;
    std::vector<CORVAPt>& points = m_pWorkingMesh->m_vPoints;
    for (CORVAPt* vertex : m_vAreaVertices) {
        // Tag, colour and normal of the target are not copied: the vertex must keep its area tag
        // until the area is cleared.
        const CORVAPt& target = m_vDisplaced[static_cast<size_t>(VertexIndex(vertex))];
        CORVAPt& point = points[static_cast<size_t>(VertexIndex(vertex))];
        point.x = target.x;
        point.y = target.y;
        point.z = target.z;
    }
    UpdateWorkingMesh();
}

void CORVAModellingCore::CommitStep()
{
    // The snapshot must hold the positions from before the step, so it is taken before the
    // displacement is written. Commit before a new pick, since flooding empties the vertex list
    // that the displacement walks through.
    PushHistory();
    ApplyDisplacement();
    m_bPending = false;
}

int CORVAModellingCore::StepBack()
{
    if (!m_pWorkingMesh)
        return 0;
    // Commits save only the state before each step, so the latest state has no snapshot yet and
    // would be lost to a later step forward. After two commits the position is 2: the first step
    // back stores the current state in slot 2, restores slot 1 and returns 1; the next restores
    // slot 0 and returns 0.
    if (m_nHistoryPosition == m_nHistoryNewest)
        StoreCurrentState();
    int result = 1;
    --m_nHistoryPosition;
    if (m_nHistoryPosition <= 0) {
        m_nHistoryPosition = 0;
        result = 0;
    }
    if (const CObjPtCloud* snapshot = m_History[static_cast<size_t>(m_nHistoryPosition)])
        RestoreSnapshot(*snapshot);
    return result;
}

int CORVAModellingCore::StepForward()
{
    if (!m_pWorkingMesh)
        return 0;
    // At the newest state there is nothing ahead; its slot holds the current
    // state only after a step back, not after a commit that followed steps
    // back, so nothing is restored.
    if (m_nHistoryPosition >= m_nHistoryNewest) {
        m_nHistoryPosition = m_nHistoryNewest;
        return 0;
    }
    int result = 1;
    ++m_nHistoryPosition;
    if (m_nHistoryPosition >= m_nHistoryNewest) {
        m_nHistoryPosition = m_nHistoryNewest;
        result = 0;
    }
    if (const CObjPtCloud* snapshot = m_History[static_cast<size_t>(m_nHistoryPosition)])
        RestoreSnapshot(*snapshot);
    return result;
}

// ---- the end --------------------------------------------------------------------------------

void CORVAModellingCore::FinishModelling()
{
    if (!m_pWorkingMesh || m_bFinished)
        return;
    // Written without a snapshot, since the session's own history is no longer needed once the
    // result is accepted.
    ApplyDisplacement();
    m_bPending = false;
    m_pWorkingMesh->SetDisplayMode(m_nInputDisplayMode);
    // From now on the destructor leaves the input mesh alone, because the document's undo step
    // holds it.
    m_bFinished = true;
    m_pDoc->m_Undo.BeginStep(m_strUndoLabel);
    m_pDoc->m_Undo.AddRemovedObject(m_pInputMesh);
    m_pDoc->m_Undo.AddCreatedObjectId(m_pWorkingMesh->GetId());
}

void CORVAModellingCore::CancelModelling()
{
    if (!m_pWorkingMesh || m_bFinished)
        return;
    m_bFinished = true;
    m_bPending = false;
    m_pDoc->GetObjects().DeleteById(m_pWorkingMesh->GetId());
    // The mesh is gone after the deletion, so the pointer is cleared, which makes later calls
    // return early, and the area lists that pointed into it are emptied.
    m_pWorkingMesh = nullptr;
    m_vAreaVertices.clear();
    m_vAreaTriangles.clear();
    m_pDoc->AddObject(nullptr, m_pInputMesh, 0);
    m_pDoc->m_Undo.Clear();
}

// ---- colours ----------------------------------------------------------------------------------

void CORVAModellingCore::GetBaseColor(float* rgba) const
{
    rgba[0] = m_fBaseColor[0];
    rgba[1] = m_fBaseColor[1];
    rgba[2] = m_fBaseColor[2];
    rgba[3] = 1.0f;
}

void CORVAModellingCore::WeightColor(float w, float* rgba) const
{
    // Mixes the base colour towards green, with an offset of 0.3 so that weight 0 is still tinted:
    // a base of 0.5 grey becomes (0.56, 0.8, 0.56).
    const float e = (w + 0.3f) * 0.2f;
    float r = (1.0f - w) * m_fBaseColor[0] + e;
    float g = (1.0f - w) * m_fBaseColor[1] + w + 0.3f;
    float b = (1.0f - w) * m_fBaseColor[2] + e;
    const float top = std::max({r, g, b});
    // Dividing by the largest channel keeps the hue, where clipping would shift it. At w = 1 the
    // sum (0.26, 1.3, 0.26) becomes (0.2, 1, 0.2).
    if (top > 1.0f) {
        r /= top;
        g /= top;
        b /= top;
    }
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = 1.0f;
}

// The retention-area builder's solids on and through a tray wall: cones
// united with the tray, channel bodies between two discs for holes and
// implant channels, and stops between two meshes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

constexpr float Origin[3] = {0.0f, 0.0f, 0.0f};
constexpr float Up[3] = {0.0f, 0.0f, 1.0f};
constexpr float Down[3] = {0.0f, 0.0f, -1.0f};
// Per-cent progress ranges of the Booleans.
constexpr int NoProgress = -1;
constexpr int ConeUnionFrom = 0, ConeUnionTo = 95;
constexpr int HoleDifferenceFrom = 80, HoleDifferenceTo = 95;
constexpr int FullFrom = 0, FullTo = 100;
// Per-mille progress of the hole area.
constexpr int HoleBodiesPermille = 500;
constexpr int HoleMeshedPermille = 550;
constexpr int DonePermille = 1000;
// Healing of the hole solid: needles and caps, full mode, parts below 100
// triangles dropped, over 55 % to 80 % of the bar.
constexpr int HealNeedles = 1;
constexpr int HealFull = 1;
constexpr int HealPartLimit = 100;
constexpr int HealFrom = 55, HealTo = 80;
// Spare argument the area tools pass to the channel body (not read).
constexpr float AreaBodySpare = 5.0f;
constexpr float HoleBodySpare = 10.0f;
// Stop bodies reach this far where a ray misses.
constexpr float StopFallback = 10.0f;
// Cone placement: the cone reaches this far into the tray.
constexpr float ConeInset = 0.2f;
// The stop's grids, in average edge lengths of the first mesh.
constexpr float StopGridFactor = 3.0f;
// Quad split of the dual marching cubes.
constexpr bool QuadSplit = true;

// The seam smoothing of a hole is checked this far (mm) around the hole's
// body: its cut-out region and the repair's stay well inside.
constexpr float SeamCheckMargin = 2.0f;

// Whether `smoothed` (the hole's cut with its seam smoothed and repaired)
// is around the hole's body as sound a solid as `sharp` (the Boolean's own
// seam): no open, non-manifold or misoriented edge and no crossing there
// that the sharp cut does not have. Where the body's wall grazes the tray's,
// the smoothing can sew in a tangle of tiny triangles folded through each
// other, and the repair's patch over it can close an edge a third time.
// (Folded edges are no reason: the smoothing takes away more of the sharp
// seam's folds than it makes.)
bool SmoothedCutIsSound(const CObjTriMesh& sharp, const CObjTriMesh& smoothed, const CObjTriMesh& body)
{
    const TrayFlawChecks checks = TrayEdgeChecks | TrayCheck(TrayFlawKind::Crossings);
    const TrayFlaws before = InspectTray(kerbix_tray::TrianglesNear(sharp, body, SeamCheckMargin), 0, checks);
    const TrayFlaws after = InspectTray(kerbix_tray::TrianglesNear(smoothed, body, SeamCheckMargin), 0, checks);
    return !before.failed && before.WorseIn(after).empty();
}

std::string Formatted(const char* format, int index, float value)
{
    char text[96];
    std::snprintf(text, sizeof(text), format, index, static_cast<double>(value));
    return text;
}

std::string PartsLine(size_t count)
{
    char text[64];
    std::snprintf(text, sizeof(text), "*** Parts: %d\n", static_cast<int>(count));
    return text;
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void Move(CORVAPt& p, const float* direction, float f)
{
    p.x += f * direction[0];
    p.y += f * direction[1];
    p.z += f * direction[2];
}

void ScaleXY(CObjTriMesh& mesh, float factor)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= factor;
        p.y *= factor;
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
}

// The preview split into its elements (owned here): vertex 0 the centre,
// vertex 1 a rim point, triangle 0's normal the element's.
std::vector<std::unique_ptr<CObjTriMesh>> SplitPreview(CObjTriMesh& parts)
{
    std::vector<CObjTriMesh*> raw;
    CORVAMeshFunc meshFunc;
    meshFunc.GetConnectedParts(parts, raw);
    std::vector<std::unique_ptr<CObjTriMesh>> owned;
    owned.reserve(raw.size());
    for (CObjTriMesh* part : raw)
        owned.emplace_back(part);
    return owned;
}

// Monitor stopwatch reports with the logging switch on for the report only.
class AreaTimer {
public:
    AreaTimer(CORVAMonitor* monitor, KerbixLogSwitch& log) : m_pMonitor(monitor), m_Log(log) { Start(); }
    // The monitor starts no stopwatch while logging is off, so the switch is
    // on for the start as for the report.
    void Start()
    {
        if (!m_pMonitor) {
            m_nSlot = -1;
            return;
        }
        const bool logging = m_pMonitor->m_bLogging;
        m_pMonitor->m_bLogging = true;
        m_nSlot = m_pMonitor->StartTimer();
        m_pMonitor->m_bLogging = logging;
    }
    void Report(const std::string& label)
    {
        if (!m_pMonitor)
            return;
        m_pMonitor->m_bLogging = true;
        m_pMonitor->StopTimer(m_nSlot, label);
        m_Log.Off();
    }

private:
    CORVAMonitor* m_pMonitor;
    KerbixLogSwitch& m_Log;
    int m_nSlot = -1;
};

void SetProgress(CORVAApp* app, int permille)
{
    if (app)
        app->SetProgress(permille);
}

// The close of the cone and hole areas once the Boolean with the tray has
// worked: its timer report, the seam smoothing, timed, and box and normals.
void FinishArea(AreaTimer& timer, CORVAApp* app, CObjTriMesh& result,
                const std::function<void(CObjTriMesh&)>& smoothSeam)
{
    timer.Report("Difference");
    timer.Start();
    smoothSeam(result);
    SetProgress(app, DonePermille);
    timer.Report("DoSmoothIntersections");
    result.ComputeBoundingBox();
    result.UpdateNormals();
}

bool PartUsable(const CObjTriMesh& part) { return part.GetNumPoints() >= 2 && part.GetNumTriangles() >= 1; }

}   // namespace

namespace kerbix_tray {

std::vector<char> VerticesNear(const CObjTriMesh& mesh, const CObjTriMesh& around, float margin)
{
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < around.m_vPoints.size(); ++i) {
        const float p[3] = {around.m_vPoints[i].x, around.m_vPoints[i].y, around.m_vPoints[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 0 ? p[k] : std::min(lo[k], p[k]);
            hi[k] = i == 0 ? p[k] : std::max(hi[k], p[k]);
        }
    }
    std::vector<char> inside(mesh.m_vPoints.size(), 0);
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        const float q[3] = {p.x, p.y, p.z};
        bool in = true;
        for (int k = 0; k < 3; ++k)
            in = in && q[k] >= lo[k] - margin && q[k] <= hi[k] + margin;
        inside[v] = in ? 1 : 0;
    }
    return inside;
}

CObjTriMesh TrianglesNear(const CObjTriMesh& mesh, const CObjTriMesh& around, float margin)
{
    return TrianglesWithCornerIn(mesh, VerticesNear(mesh, around, margin));
}

std::vector<TrayFlawKind> FlawsAddedNear(const CObjTriMesh& before, const CObjTriMesh& after, const CObjTriMesh& body,
                                         float margin, TrayFlawChecks checks, double* thinnest)
{
    const TrayFlaws was = InspectTray(TrianglesNear(before, body, margin), 0, checks);
    const TrayFlaws is = InspectTray(TrianglesNear(after, body, margin), 0, checks);
    if (thinnest)
        *thinnest = is.Get(TrayFlawKind::ThinMaterial).measure;
    if (was.failed || is.failed)
        return {};
    return was.WorseIn(is);
}

void MendSeamNeedles(CObjTriMesh& cut, const CObjTriMesh& body)
{
    // Only what is inspected below may change: the vertices beyond the
    // body's box and the margin keep their fans (elsewhere the pass would
    // collapse needles unchecked, e.g. long side faces, and fold them).
    std::vector<char> held = VerticesNear(cut, body, SeamCheckMargin);
    for (char& h : held)
        h = h ? 0 : 1;
    CObjTriMesh mended = cut;
    if (RemoveNeedleTriangles(mended, &held) == 0)
        return;
    const TrayFlawChecks checks = TrayEdgeChecks | TrayCheck(TrayFlawKind::Crossings) | TrayCheck(TrayFlawKind::Folds) |
                                  TrayCheck(TrayFlawKind::Degenerate);
    const TrayFlaws before = InspectTray(TrianglesNear(cut, body, SeamCheckMargin), 0, checks);
    const TrayFlaws after = InspectTray(TrianglesNear(mended, body, SeamCheckMargin), 0, checks);
    if (before.failed || after.failed || !before.WorseIn(after).empty())
        return;
    cut.Clear();
    cut.SwapGeometry(mended);
}

}   // namespace kerbix_tray

void CCastRetentionArea::Collect(CObjTriMesh& collection, CObjTriMesh& solid)
{
    if (collection.GetNumTriangles() == 0) {
        collection = solid;
        return;
    }
    // Only solids that cross the collection need a Boolean; the others are
    // appended as separate parts.
    CORVAMeshFunc meshFunc;
    if (meshFunc.IntersectMeshes(solid, collection, nullptr) > 0) {
        CObjTriMesh united;
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, collection, solid, united, NoProgress, FullTo) ==
            Success) {
            collection = united;
            collection.ComputeBoundingBox();
            collection.UpdateNormals();
        }
        return;
    }
    collection.AppendMesh(solid);
    collection.ComputeBoundingBox();
}

void CCastRetentionArea::SubtractNoGo(CObjTriMesh& body)
{
    CORVAKerbixCore core;
    static_cast<CORVABase&>(core) = *this;
    core.SubtractBeadingNoGo(body);
}

void CCastRetentionArea::SmoothSeam(CObjTriMesh& result)
{
    CObjPtCloud seam;
    CORVAKerbixCore::CollectSeamPoints(result, seam);
    result.ComputeBoundingBox();
    CORVAKerbixCore core;
    static_cast<CORVABase&>(core) = *this;
    // A failed smoothing keeps the sharp seam of the Boolean.
    core.SmoothIntersections(result, seam);
}

void CCastRetentionArea::ScaleCone(const CObjTriMesh& pattern, CObjTriMesh& cone, float radius, float height)
{
    cone = pattern;
    const float zScale = height / ConeTemplateHeight;
    for (CORVAPt& p : cone.m_vPoints) {
        p.x *= radius;
        p.y *= radius;
        p.z *= zScale;
    }
    cone.ComputeBoundingBox();
    cone.UpdateNormals();
}

int CCastRetentionArea::BuildConeArea(CObjTriMesh& tray, CObjTriMesh& parts, float height, CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        std::vector<std::unique_ptr<CObjTriMesh>> elements = SplitPreview(parts);
        AreaTimer timer(m_pMonitor, log);
        log.Line(PartsLine(elements.size()));
        log.Off();
        EnsureGrid(tray, tray.GetAverageEdgeLength());
        CORVAMeshFunc meshFunc;
        CObjTriMesh collection;
        for (size_t i = 0; i < elements.size(); ++i) {
            const CObjTriMesh& part = *elements[i];
            if (!PartUsable(part))
                continue;
            const float* centre = &part.m_vPoints[0].x;
            const float radius = Distance(centre, &part.m_vPoints[1].x);
            log.Line(Formatted("Parts%d: Rad: %f\n", static_cast<int>(i), radius));
            const CORVAMeshTri& tri0 = part.m_vTriangles[0];
            const float d[3] = {-tri0.nx, -tri0.ny, -tri0.nz};
            float hit[3];
            if (CastRay(tray, centre, d, hit) < 0)
                continue;
            log.Line(Formatted("Parts%d: Len: %f\n", static_cast<int>(i), Distance(centre, hit)));
            CObjTriMesh cone;
            ScaleCone(m_ConeTemplate, cone, radius, height + ConeInset);
            const float placement[3] = {hit[0] - height * d[0], hit[1] - height * d[1], hit[2] - height * d[2]};
            float R[9], t[3];
            m_MathCore.ComputeAlignmentTransform(Origin, placement, Up, d, R, t, false);
            meshFunc.TransformCopyParallel(cone, cone, R, t);
            Collect(collection, cone);
        }
        timer.Report("Calculating cones");
        // Without a single cone there is no retention to add; the union with
        // an empty mesh would hand back the tray as if it had worked.
        if (collection.GetNumTriangles() == 0)
            return Failure;
        timer.Start();
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, tray, collection, result, ConeUnionFrom,
                                         ConeUnionTo) != Success)
            return Failure;
        FinishArea(timer, m_pApp, result, [this](CObjTriMesh& mesh) { SmoothSeam(mesh); });
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CCastRetentionArea::BuildHoleArea(CObjTriMesh& tray, CObjTriMesh& parts, float ratio, CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        std::vector<std::unique_ptr<CObjTriMesh>> elements = SplitPreview(parts);
        AreaTimer timer(m_pMonitor, log);
        log.Line(PartsLine(elements.size()));
        log.Off();
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        bool firstFilled = false;
        const int n = static_cast<int>(elements.size());
        for (int i = 0; i < n; ++i) {
            SetProgress(m_pApp, static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * HoleBodiesPermille));
            const CObjTriMesh& part = *elements[static_cast<size_t>(i)];
            if (!PartUsable(part))
                continue;
            const float* centre = &part.m_vPoints[0].x;
            const float radius = Distance(centre, &part.m_vPoints[1].x);
            log.Line(Formatted("Parts%d: Rad: %f\n", i, radius));
            const CORVAMeshTri& tri0 = part.m_vTriangles[0];
            const float d[3] = {-tri0.nx, -tri0.ny, -tri0.nz};
            CObjTriMesh body;
            BuildBodyOnMesh(tray, centre, d, radius, radius * ratio, AreaBodySpare, body);
            if (!firstFilled) {
                first.ScanConvertObject(&body, HoleGridCellSize);
                firstFilled = true;
                continue;
            }
            second.Reset(HoleGridCellSize, 0, 0, 0, 0, 0, 0);
            second.workList.clear();
            second.ScanConvertObject(&body, HoleGridCellSize);
            if (first.UniteGrid(0, 0, 0, second) != 0)
                return Failure;
        }
        if (!firstFilled)
            return Failure;
        CObjTriMesh solid;
        if (first.MeshDualMarchingCubes(solid, QuadSplit) != 0)
            return Failure;
        SetProgress(m_pApp, HoleMeshedPermille);
        solid.ComputeBoundingBox();
        solid.UpdateNormals();
        CCastMeshHealing healing;
        healing.m_nProgressStart = HealFrom;
        healing.m_nProgressEnd = HealTo;
        healing.HealMesh(solid, HealNeedles, HealFull, HealPartLimit);
        timer.Report("Calculating cyls");
        timer.Start();
        SubtractNoGo(solid);
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, tray, solid, result, HoleDifferenceFrom,
                                         HoleDifferenceTo) != Success)
            return Failure;
        FinishArea(timer, m_pApp, result, [this](CObjTriMesh& mesh) { SmoothSeam(mesh); });
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CCastRetentionArea::BuildCylinderAreaByBooleans(CObjTriMesh& tray, CObjTriMesh& parts, CObjTriMesh& result)
{
    try {
        std::vector<std::unique_ptr<CObjTriMesh>> elements = SplitPreview(parts);
        CObjTriMesh collection;
        for (const std::unique_ptr<CObjTriMesh>& element : elements) {
            const CObjTriMesh& part = *element;
            if (!PartUsable(part))
                continue;
            const float* centre = &part.m_vPoints[0].x;
            const float radius = Distance(centre, &part.m_vPoints[1].x);
            const CORVAMeshTri& tri0 = part.m_vTriangles[0];
            const float d[3] = {-tri0.nx, -tri0.ny, -tri0.nz};
            CObjTriMesh body;
            BuildBodyOnMesh(tray, centre, d, radius, radius, AreaBodySpare, body);
            Collect(collection, body);
        }
        if (collection.GetNumTriangles() == 0)
            return Failure;
        SubtractNoGo(collection);
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, tray, collection, result, NoProgress,
                                         FullTo) != Success)
            return Failure;
        SmoothSeam(result);
        result.ComputeBoundingBox();
        result.UpdateNormals();
        return Success;
    } catch (...) {
        return Failure;
    }
}

void CCastRetentionArea::MakeBodyDiscs(const float* point, const float* direction, float nearRadius, float farRadius,
                                       CObjTriMesh& nearDisc, CObjTriMesh& farDisc)
{
    nearDisc = m_DiscTemplate;
    farDisc = m_DiscTemplate;
    ScaleXY(nearDisc, nearRadius);
    ScaleXY(farDisc, farRadius);
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(Origin, point, Down, direction, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(nearDisc, nearDisc, R, t);
    meshFunc.TransformCopyParallel(farDisc, farDisc, R, t);
    meshFunc.InvertOrientation(farDisc);
}

void CCastRetentionArea::JoinBodyDiscs(CObjTriMesh& body, const CObjTriMesh& farDisc)
{
    constexpr int rim = DiscRimVertices;
    constexpr int farStart = DiscVertices;
    constexpr int ringStart = 2 * DiscVertices;
    body.AppendMesh(farDisc);
    for (int k = 1; k <= BodyRings; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(BodyRings + 1);
        for (int j = 0; j < rim; ++j) {
            const CORVAPt& a = body.m_vPoints[j];
            const CORVAPt& b = body.m_vPoints[farStart + j];
            const float p[3] = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
            body.AddVertex(CORVAPt::At(p));
        }
    }
    auto add = [&body](int a, int b, int c) { body.m_vTriangles.emplace_back(a, b, c); };
    for (int j = 0; j < rim; ++j) {
        const int jn = (j + 1) % rim;
        add(jn, j, ringStart + j);
        add(jn, ringStart + j, ringStart + jn);
        for (int k = 1; k < BodyRings; ++k) {
            const int a = ringStart + rim * (k - 1);
            const int b = a + rim;
            add(a + jn, a + j, b + j);
            add(a + jn, b + j, b + jn);
        }
        const int last = ringStart + rim * (BodyRings - 1);
        add(farStart + j, farStart + jn, last + j);
        add(last + j, farStart + jn, last + jn);
    }
    body.ComputeBoundingBox();
    body.UpdateNormals();
}

int CCastRetentionArea::BuildBodyOnMesh(CObjTriMesh& wall, const float* point, const float* direction, float nearRadius,
                                        float farRadius, float /*spare*/, CObjTriMesh& body)
{
    CObjTriMesh farDisc;
    MakeBodyDiscs(point, direction, nearRadius, farRadius, body, farDisc);
    EnsureGrid(wall, wall.GetAverageEdgeLength());
    for (CORVAMeshTri& tri : wall.m_vTriangles)
        tri.tag = 0;

    // Entry: the nearest crossing of any near-disc ray.
    float f = -1.0f;
    bool first = true;
    for (const CORVAPt& p : body.m_vPoints) {
        float hit[3];
        if (CastRay(wall, &p.x, direction, hit) < 0)
            continue;
        const float t = Distance(&p.x, hit);
        if (first || t < f) {
            f = t;
            first = false;
        }
    }
    for (CORVAPt& p : body.m_vPoints)
        Move(p, direction, f);

    // Exit: the farthest second crossing of any far-disc ray.
    first = true;
    for (const CORVAPt& p : farDisc.m_vPoints) {
        CObjPtCloud hits;
        wall.IntersectRay(&p.x, direction, hits);
        if (hits.GetNumPoints() < 2)
            continue;
        const float t = Distance(&p.x, &hits.m_vPoints[1].x);
        if (first || t > f) {
            f = t;
            first = false;
        }
    }
    for (CORVAPt& p : farDisc.m_vPoints)
        Move(p, direction, f);

    // Each end 0.1 beyond its crossing along the body's side line; where the
    // two ends coincide that line is the direction itself.
    const int n = std::min(body.GetNumPoints(), farDisc.GetNumPoints());
    for (int i = 0; i < n; ++i) {
        CORVAPt& a = body.m_vPoints[static_cast<size_t>(i)];
        CORVAPt& b = farDisc.m_vPoints[static_cast<size_t>(i)];
        float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0) {
            u[0] = direction[0];
            u[1] = direction[1];
            u[2] = direction[2];
        }
        Move(a, u, -BodyEndOverhang);
        Move(b, u, BodyEndOverhang);
    }
    JoinBodyDiscs(body, farDisc);
    return Success;
}

int CCastRetentionArea::BuildStopBody(CObjTriMesh& first, CObjTriMesh& second, const float* point,
                                      const float* direction, float radius, float fallback, CObjTriMesh& body)
{
    body = m_DiscTemplate;
    ScaleXY(body, radius);
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(Origin, point, Down, direction, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(body, body, R, t);
    CObjTriMesh farDisc(body);
    meshFunc.InvertOrientation(farDisc);

    const float cell = StopGridFactor * first.GetAverageEdgeLength();
    EnsureGrid(first, cell);
    EnsureGrid(second, cell);
    const float back[3] = {-direction[0], -direction[1], -direction[2]};
    for (int i = 0; i < body.GetNumPoints(); ++i) {
        CORVAPt& near = body.m_vPoints[static_cast<size_t>(i)];
        CORVAPt& far = farDisc.m_vPoints[static_cast<size_t>(i)];
        float hit[3];
        if (CastRay(first, &near.x, direction, hit) >= 0) {
            far.x = hit[0];
            far.y = hit[1];
            far.z = hit[2];
            Move(far, direction, BodyEndOverhang);
        } else {
            far.x = near.x;
            far.y = near.y;
            far.z = near.z;
            Move(far, direction, fallback);
        }
        if (CastRay(second, &far.x, back, hit) >= 0) {
            near.x = hit[0];
            near.y = hit[1];
            near.z = hit[2];
            Move(near, direction, -BodyEndOverhang);
        } else {
            near.x = far.x;
            near.y = far.y;
            near.z = far.z;
            Move(near, direction, -fallback);
        }
    }
    JoinBodyDiscs(body, farDisc);
    return Success;
}

int CCastRetentionArea::CutHoles(CObjTriMesh& tray, const float* point, const float* direction, float nearRadius,
                                 float farRadius, CObjTriMesh* channel)
{
    try {
        CObjTriMesh body;
        BuildBodyOnMesh(tray, point, direction, nearRadius, farRadius, HoleBodySpare, body);
        SubtractNoGo(body);
        CObjTriMesh cut;
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, tray, body, cut, FullFrom, FullTo) != Success)
            return Failure;
        CObjTriMesh sharp = cut;
        SmoothSeam(cut);
        CObjTriMesh smoothed;
        CORVAKerbixCore::ReplaceWithRepairedCut(smoothed, cut);
        // A smoothing that spoils the solid gives way to the sharp seam.
        if (!SmoothedCutIsSound(sharp, smoothed, body))
            CORVAKerbixCore::ReplaceWithRepairedCut(smoothed, sharp);
        kerbix_tray::MendSeamNeedles(smoothed, body);
        std::vector<CObjTriMesh*> bodies = {&body};
        kerbix_tray::MendSeamFlawSpots(smoothed, bodies);
        tray.Clear();
        tray.SwapGeometry(smoothed);
        tray.ComputeBoundingBox();
        tray.UpdateNormals();
        if (channel)
            channel->SwapGeometry(body);
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CCastRetentionArea::CutHolePattern(CObjTriMesh& first, CObjTriMesh& second, const float* point,
                                       const float* direction, float radius, CObjTriMesh& result)
{
    try {
        if (BuildStopShell(first, second, point, direction, radius, result))
            return Success;
        CObjTriMesh peg;
        BuildStopBody(first, second, point, direction, radius, StopFallback, peg);
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, peg, first, result, FullFrom, FullTo) !=
            Success)
            return Failure;
        result.ComputeBoundingBox();
        result.UpdateNormals();
        return Success;
    } catch (...) {
        return Failure;
    }
}

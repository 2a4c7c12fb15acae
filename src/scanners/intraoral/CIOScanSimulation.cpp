/*
 * Simulates a scanner by casting a field of parallel rays at the prepared meshes, and can also
 * displace existing clouds by a random rigid move. SetMeshes has to come before SimulateScan,
 * which reads the mesh and grid it sets. SimulateScan lays out one record per ray, overwrites it
 * with the hit found in a parallel loop, squeezes out the misses, adds noise and moves the records
 * into the cloud. A record's tag carries its state throughout: negative for a miss, otherwise the
 * grade, with a mark added on the first hit of a line.
 */
#include "scanners/intraoral/CIOScanSimulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CORVAScanSimulation.h"
#include "scanners/intraoral/CIOAddPosErrorDlg.h"

namespace {

// The constant the quality grades with, as a float.
constexpr float kPi = 3.1415927f;
constexpr int32_t kNoHit = -1;

// A draw uniform in [0, 1] from the program's 15-bit generator.
float Draw01() { return static_cast<float>(CORVARandom::NextRaw()) / static_cast<float>(CORVARandom::RawMax); }

// Three draws, each minus 0.5, normalised: a random direction.
void DrawDirection(const CORVAMathCore& math, float* v)
{
    for (int k = 0; k < 3; ++k)
        v[k] = Draw01() - 0.5f;
    math.Normalize(v[0], v[1], v[2]);
}

// The ray field of one scan: 2v + 1 rays per line, 2e + 1 lines; false when
// the parameters give none that can be laid out.
bool RayField(float width, float height, float pointRes, float lineRes, int& v, int& e)
{
    // The comparisons are negated so that NaN is refused too. A width or height of 0 is allowed
    // and gives a single ray per line or a single line.
    if (!(pointRes > 0.0f) || !(lineRes > 0.0f) || !(width >= 0.0f) || !(height >= 0.0f))
        return false;
    // In single precision, as the field's parameters are held.
    const float halfRays = std::floor(width * 0.5f / pointRes);
    const float halfLines = std::floor(height * 0.5f / lineRes);
    // Refuses infinite quotients and keeps v, e and 2v + 1 within an int. Width 10 at resolution
    // 0.5 gives v = 10, so 21 rays from -5 to 5.
    if (!(halfRays < 1e9f) || !(halfLines < 1e9f))
        return false;
    const double rays = (2.0 * halfRays + 1.0) * (2.0 * halfLines + 1.0);
    if (rays > static_cast<double>(CIOScanSimulation::MaxRays))
        return false;
    v = static_cast<int>(halfRays);
    e = static_cast<int>(halfLines);
    return true;
}

}   // namespace

CIOScanSimulation::CIOScanSimulation() {}

CIOScanSimulation::~CIOScanSimulation() {}

void CIOScanSimulation::SetMeshes(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjTriMesh*> meshes;
    meshes.reserve(objects.size());
    for (CORVAObject* object : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            meshes.push_back(mesh);
    // Mesh and grid are set in one call and have to match: the triangle index the grid returns is
    // looked up in m_Mesh by GetHitNormal.
    m_pGrid = CORVAScanSimulation::PrepareScene(m_Mesh, meshes);
}

void CIOScanSimulation::GetHitNormal(int triangle, int location, float* normal) const
{
    CORVAScanSimulation::GetHitNormalOn(m_Mesh, triangle, location, normal);
}

// Fills records line by line, perLine rays each; on -1 both outputs are untouched. R and U are
// used as given, so the spacing equals the resolutions only when they have unit length.
int CIOScanSimulation::LayOutRays(const float* P, const float* R, const float* U, std::vector<CORVAPt>& records,
                                  int& perLine) const
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(P[k]) || !std::isfinite(R[k]) || !std::isfinite(U[k]))
            return -1;
    const CORVAMathCore math;
    float D[3];
    // D points to the side the rays start from, and they run along -D. Parallel or zero R and U
    // leave no direction, which Normalize reports.
    math.CrossProduct(R, U, D);
    if (math.Normalize(D[0], D[1], D[2]) != 0)
        return -1;
    int v = 0, e = 0;
    if (!RayField(m_fWidth, m_fHeight, m_fPointResolution, m_fLineResolution, v, e))
        return -1;
    const int lineRays = 2 * v + 1;
    const int lines = 2 * e + 1;

    // The rays start in the plane through O perpendicular to D, one box
    // diagonal in front of the model's centre as seen along D through P.
    float lo[3], hi[3];
    m_Mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float centre[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    float along = 0.0f, foot[3];
    math.ProjectPointOnLine(centre, P, D, &along, foot);
    // No point of the box is further than half a diagonal from its centre, so a start plane one
    // full diagonal away lies outside the model whichever way D points.
    const float diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
    const float O[3] = {foot[0] + diagonal * D[0], foot[1] + diagonal * D[1], foot[2] + diagonal * D[2]};

    std::vector<CORVAPt> laid;
    try {
        laid.resize(static_cast<size_t>(lineRays) * static_cast<size_t>(lines));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int j = -e; j <= e; ++j) {
        const float up = static_cast<float>(j) * m_fLineResolution;
        CORVAPt* line = laid.data() + static_cast<size_t>(j + e) * lineRays;
        for (int k = 0; k < lineRays; ++k) {
            // A line runs from the +R side to the -R side: with v = 1 and resolution 0.5 the
            // offsets are 0.5, 0 and -0.5.
            const float right = static_cast<float>(v - k) * m_fPointResolution;
            CORVAPt& r = line[k];
            r.x = O[0] + right * R[0] + up * U[0];
            r.y = O[1] + right * R[1] + up * U[1];
            r.z = O[2] + right * R[2] + up * U[2];
            r.nx = D[0];
            r.ny = D[1];
            r.nz = D[2];
            r.tag = kNoHit;
        }
    }
    records = std::move(laid);
    perLine = lineRays;
    return 0;
}

// Moves the hits to the front in place; kept never passes i, so nothing unread is overwritten.
// With three rays per line and tags -1 -1 500, -1 -1 -1, 200 300 -1, what remains is 500, 200 and
// 300, the first two with LineStartMark added, and 2 is returned.
int CIOScanSimulation::CompactHits(std::vector<CORVAPt>& records, int perLine)
{
    // The mark set at the start of every line waits for the next hit, so a
    // line without hits passes it on.
    size_t kept = 0;
    int markedLines = 0;
    bool mark = false;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i % static_cast<size_t>(perLine) == 0)
            mark = true;
        if (records[i].tag < 0)
            continue;
        CORVAPt& p = records[kept++];
        p = records[i];
        if (mark) {
            p.tag += LineStartMark;
            mark = false;
            ++markedLines;
        }
    }
    records.resize(kept);
    return markedLines;
}

// Returns 0 with the cloud's points replaced, or -1 with the cloud unchanged. A null grid or a
// scan without hits still counts as success and gives an empty cloud.
int CIOScanSimulation::SimulateScan(const float* P, const float* R, const float* U, CObjPtCloud& cloud)
{
    CORVAMonitor* monitor = GetMonitor();
    const int timer = monitor->StartTimer();
    std::vector<CORVAPt> records;
    int perLine = 0;
    if (LayOutRays(P, R, U, records, perLine) != 0)
        return -1;
    const int rays = static_cast<int>(records.size());
    const float D[3] = {records[0].nx, records[0].ny, records[0].nz};

    const CORVAMathCore math;
    const float minAngle = m_fHitAngle * DegreeToRadian;
    const float ray[3] = {-D[0], -D[1], -D[2]};
    const CORVAMeshGrid* grid = m_pGrid;
    CORVAPt* const out = records.data();
    std::atomic<int> hits{0};
    // 0 while tracing; -1 once a ray failed, after which every thread skips
    // its remaining rays.
    std::atomic<int> status{0};
    if (grid) {
        const int threads = orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max());
        ScopedEchoOff echoOff(monitor);
#pragma omp parallel num_threads(threads)
        {
            // Each thread adds its count once: a shared counter bumped on
            // every hit holds all threads up on its cache line.
            int mine = 0;
#pragma omp for schedule(static)
            // Each iteration writes only its own record, so no lock is needed. Neither an
            // exception nor a break may leave an OpenMP loop, which is why a failure goes through
            // status and the remaining rays are skipped with continue.
            for (int i = 0; i < rays; ++i) {
                if (status.load(std::memory_order_acquire) != 0)
                    continue;
                try {
                    CORVAPt& r = out[i];
                    const float start[3] = {r.x, r.y, r.z};
                    int triangle = -1, location = -1;
                    float hit[3];
                    grid->IntersectRay(start, ray, triangle, hit, &location);
                    if (triangle < 0)
                        continue;
                    float N[3] = {0.0f, 0.0f, 0.0f};
                    GetHitNormal(triangle, location, N);
                    const float a = math.AngleBetweenVectors(ray, N);
                    // The angle lies between ray and normal, so 180 degrees is a head-on hit and
                    // 90 a grazing one. The negated test also drops NaN.
                    if (!(a >= minAngle))
                        continue;
                    // Only a hit angle set below 90 degrees lets a hit with a
                    // negative grade through: it counts as grade 0, so that every
                    // counted hit stays in the cloud.
                    const int quality = static_cast<int>((2.0f * a - kPi) / kPi * 1000.0f);
                    r.x = hit[0];
                    r.y = hit[1];
                    r.z = hit[2];
                    // Grades run from 0 at 90 degrees to about 1000 head-on, with 135 degrees near
                    // 500. A negative one would be taken for a miss by CompactHits.
                    r.tag = std::max(quality, 0);
                    ++mine;
                } catch (...) {
                    status.store(-1, std::memory_order_release);
                }
            }
            hits.fetch_add(mine, std::memory_order_relaxed);
        }
    }
    if (status.load() != 0)
        return -1;

    const int markedLines = CompactHits(records, perLine);
    const int found = hits.load();
    monitor->StopTimer(timer, "Intersection " + std::to_string(found) + "/" + std::to_string(rays) + " rays, " +
                                  std::to_string(markedLines) + " scanlines");

    // The fixed seed repeats the same noise on every run, and drawing after the parallel loop
    // keeps it independent of the thread count. Three numbers are drawn per point even for zero
    // noise, so changing one range leaves the other two axes as they were.
    CORVARandom::SeedGenerator(1);
    for (CORVAPt& p : records) {
        const float r1 = Draw01(), r2 = Draw01(), r3 = Draw01();
        // Maps [0, 1] to plus or minus the range: a draw of 0.75 with a range of 0.02 gives 0.01.
        const float dx = (r1 - 0.5f) * 2.0f * m_fNoiseX;
        const float dy = (r2 - 0.5f) * 2.0f * m_fNoiseY;
        const float dz = (r3 - 0.5f) * 2.0f * m_fNoiseZ;
        p.x += dx * R[0] + dy * U[0] + dz * D[0];
        p.y += dx * R[1] + dy * U[1] + dz * D[1];
        p.z += dx * R[2] + dy * U[2] + dz * D[2];
    }

    cloud.Clear();
    cloud.m_vPoints = std::move(records);
    cloud.m_nScanGridSize = markedLines;
    cloud.ComputeBoundingBox();
    // These normals are the D that LayOutRays stored, pointing back along the ray, not the surface
    // normals at the hits.
    cloud.m_bHasNormals = 1;
    return 0;
}

int CIOScanSimulation::ApplyPositioningError(CObjPtCloud& source, float maxAngle, float maxShift, CObjPtCloud& output)
{
    if (!std::isfinite(maxAngle) || !std::isfinite(maxShift))
        return -1;
    CORVAMonitor* monitor = GetMonitor();
    const CORVAMathCore math;
    // Seeding with the point count gives a cloud the same move each time; two clouds of equal size
    // share the axis, the direction and the fractions of both maxima.
    CORVARandom::SeedGenerator(static_cast<unsigned int>(source.GetNumPoints()));
    float axis[3];
    DrawDirection(math, axis);
    monitor->LogFormat("Rotation axis = %f, %f, %f\n", double(axis[0]), double(axis[1]), double(axis[2]));
    const float angle = Draw01() * maxAngle;
    monitor->LogFormat("Rotation angle = %f\xC2\xB0\n", double(angle * RadianToDegree));
    float direction[3];
    DrawDirection(math, direction);
    monitor->LogFormat("Shift dir = %f, %f, %f\n", double(direction[0]), double(direction[1]), double(direction[2]));
    const float length = Draw01() * maxShift;
    monitor->LogFormat("Shift len = %f\n", double(length));

    float centre[3];
    source.GetCenter(centre);
    float Rm[9], tm[3];
    // Turning about the cloud's own centre keeps it in place; about the origin, a distant cloud
    // would swing away by far more than maxShift.
    math.ComputeRotationAboutAxis(centre, axis, angle, Rm, tm);
    for (int k = 0; k < 3; ++k)
        tm[k] += direction[k] * length;
    CORVAPtCloudFunc().TransformCloud(source, output, Rm, tm);

    float Rs[9], ts[3], Ro[9], to[3];
    source.GetFrameRotation(Rs);
    source.GetFrameTranslation(ts);
    // The frame gets the same move as the points, so it stays attached to them.
    math.ConcatenateTransformTo(Rs, ts, Rm, tm, Ro, to);
    output.SetFrameRotation(Ro);
    output.SetFrameTranslation(to);
    return 0;
}

void CIOScanSimulation::AddPositioningError(const std::vector<CORVAObject*>& objects)
{
    CIOAddPosErrorDlg dialog;
    dialog.m_fRotation = DefaultMaxRotation;
    dialog.m_fShift = DefaultMaxShift;
    if (!dialog.DoModal())
        return;
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : objects)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            clouds.push_back(cloud);
    const float maxAngle = dialog.m_fRotation * DegreeToRadian;
    const float maxShift = dialog.m_fShift;
    // The number shown counts the clouds picked out above, from 0, not the positions in the list
    // passed in.
    auto failed = [](int i) {
        char text[96];
        std::snprintf(text, sizeof text, PositioningFailedFormat, i);
        orvena::platform::Ui().Message(text);
    };
    if (m_pDoc)
        m_pDoc->m_Undo.BeginStep(PositioningErrorLabel);
    if (m_pApp)
        m_pApp->SetStatusText(PositioningStatus, 0);
    {
        orvena::platform::WaitCursor wait;
        for (size_t i = 0; i < clouds.size(); ++i) {
            auto moved = std::make_unique<CObjPtCloud>();
            if (ApplyPositioningError(*clouds[i], maxAngle, maxShift, *moved) != 0) {
                failed(static_cast<int>(i));
                continue;
            }
            // Without a document the moved cloud is freed at the end of this pass; otherwise
            // release hands it over, and the document holds it from then on.
            if (!m_pDoc)
                continue;
            CObjPtCloud* added = moved.release();
            m_pDoc->AddObject(clouds[i], added, 0);
            added->SetStatus(PositionedStatus);
        }
    }
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
}

void CIOScanSimulation::DisplayConfidenceValues(const std::vector<CObjPtCloud*>& clouds)
{
    CORVAScanSimulation().DisplayConfidenceValues(clouds);
}

// Cloud triangulation: the pipeline, the marching-cube walk and its seeds,
// the neighbour queries, the border and its smoothing, the array interface.

#include "registration/matchlib/CKP_Triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "registration/matchlib/CKP_FIFOQueue.h"
#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_GridHashTable.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_Polygonizer.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_TriangulationSupport.h"

using namespace orvena::matchlib::triangulation;

namespace {

// Field values above this mark a lattice node without a tangent plane near it.
constexpr float kUndefinedAbove = 999997.0f;
// Also the least number of tangent planes Triangulate goes on with, so that FindSeedCubes gets
// five different start planes. With 5 planes its step is 1 and it takes 0 to 4; with 12 the step
// is 2 and it takes 1, 3, 5, 7 and 9.
constexpr int kSeedCount = 5;

// The limit itself still counts as defined; only values above it do not.
bool Defined(float value) { return !(value > kUndefinedAbove); }

}   // namespace

CKP_Triangulation::CKP_Triangulation() : m_pScratchCloud(new CKP_TriangCloud(0)), m_pScratchPoint(new CKP_Point()) {}

// TriangulateScaled and GetResult null the members they hand over or delete, so what is left here
// is input never triangulated or a result never fetched.
CKP_Triangulation::~CKP_Triangulation()
{
    delete m_pScratchCloud;
    delete m_pScratchPoint;
    delete m_pInputPoints;
    delete m_pInputNormals;
    delete m_pResult;
}

namespace {

void Status(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void LogLine(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // Longer text is cut to 255 characters; snprintf terminates it in either case.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}   // namespace

// The order of the steps matters. Neighbour queries compare point objects, so the triangles must
// be welded before CheckHoles can see shared edges. CheckHoles fills the queue,
// DeleteSingleTriangles drains it and marks the survivors as border side, and FindBorder starts
// from those marks. Both input clouds are deleted on every way out.
void CKP_Triangulation::Triangulate(CKP_PointCloud* points, CKP_TriangCloud* result, float fitPlaneRadius,
                                    float calcDistRadius, float cubeSize, CKP_PointCloud* normals)
{
    CKP_TriQueue queue;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    CKP_PointNormalCloud* field = new CKP_PointNormalCloud(1);
    // Built with false, unlike the owning clouds of SetInput: it lists points that belong to the
    // result, so smoothing them moves the triangle corners in place.
    CKP_PointCloud border(false);

    // Read now because the statistics at the end need it after the cloud is gone. A null cloud
    // counts as empty.
    const int numInput = points ? points->GetNumPoints() : 0;
    // Radii and a cube size that are not positive numbers (the command's
    // dialog takes any value) give no surface.
    if (!(fitPlaneRadius > 0.0f) || !(calcDistRadius > 0.0f) || !(cubeSize > 0.0f)) {
        // The negated comparisons also send NaN here. A negative average spacing times a positive
        // factor from TriangulateScaled ends here as well.
        LogLine(m_pMonitor, "Triangulation: radii and cube size must be positive, no surface\n");
        delete points;
        delete normals;
        delete field;
        return;
    }
    if (numInput > 0) {
        Status(m_pApp, "Calculating iso-surfaces....");
        points->CalcIsoSurface(field, fitPlaneRadius, normals);
    }
    // From here on the tangent planes in the field are the only input, so the clouds can go before
    // the memory-hungry walk.
    delete points;
    delete normals;
    // The seed search needs five tangent planes; an empty cloud has none.
    if (field->GetNumPoints() < kSeedCount) {
        LogLine(m_pMonitor, Format("Triangulation: %i tangent planes from %i points, no surface\n",
                                   field->GetNumPoints(), numInput));
        delete field;
        Status(m_pApp, "Ready");
        return;
    }

    Status(m_pApp, "Running marching cube....");
    MarchingCube(field, result, cubeSize, calcDistRadius);
    delete field;

    Status(m_pApp, "Cleaning cloud....");
    result->MergeClosePoints();

    Status(m_pApp, "Closing holes....");
    CheckHoles(result, &queue);

    Status(m_pApp, "Deleting single triangles....");
    DeleteSingleTriangles(result, &queue);

    Status(m_pApp, "Smoothing border....");
    // Without a border start, as on a closed surface, there is nothing to smooth and the step is
    // skipped.
    if (FindBorder(result, &border) == 0)
        SmoothBorder(result, &border);
    border.Clear();

    LogLine(m_pMonitor, "\n** Triangulation statistics **\n");
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Total Triangulation Time");
    LogLine(m_pMonitor, Format("Number of points in original point cloud:   %i\n", numInput));
    LogLine(m_pMonitor, Format("Number of triangles in resulting triang cloud: %i\n", result->GetNumTriangles()));
    LogLine(m_pMonitor,
            Format("Minimal side length in resulting triang cloud: %f\n", double(result->GetMinSideLength())));
    Status(m_pApp, "Ready");
}

bool CKP_Triangulation::IsFaceCrossed(float a, float b, float c, float d)
{
    // One undefined corner closes the face, which stops the walk where the tangent planes end
    // instead of letting it run on into empty space.
    if (!Defined(a) || !Defined(b) || !Defined(c) || !Defined(d))
        return false;
    // Both tests are strict, so a corner of exactly 0 makes the face crossed: (0, 1, 1, 1) is
    // crossed, as is (0.2, 0.3, -0.1, 0.4), while (0.2, 0.3, 0.1, 0.4) is not.
    const bool allPositive = a > 0.0f && b > 0.0f && c > 0.0f && d > 0.0f;
    const bool allNegative = a < 0.0f && b < 0.0f && c < 0.0f && d < 0.0f;
    return !allPositive && !allNegative;
}

// Breadth-first walk from the seed cubes. It reaches only surface connected to a seed through
// crossed faces; a separate piece without a seed of its own gives no triangles, and no seed at all
// gives an empty result.
void CKP_Triangulation::MarchingCube(CKP_PointNormalCloud* field, CKP_TriangCloud* result, float cubeSize,
                                     float calcDistRadius)
{
    CKP_Polygonizer polygonizer;
    CKP_GridHashTable* cubes = new CKP_GridHashTable();
    CKP_FIFOQueue* queue = new CKP_FIFOQueue();
    polygonizer.Init(field, cubeSize);
    cubes->Init(field, cubeSize, calcDistRadius);
    FindSeedCubes(cubeSize, kSeedCount, field, queue, cubes);

    // Faces in walk order: the neighbour's offset and the face's corners.
    struct Face {
        int di, dj, dk;
        int c[4];
    };
    // The corner numbers must match the order GetCornerValues fills. Corners 0 to 3 lie on the low
    // k side and 4 to 7 on the high one; 0, 3, 4, 7 have low i and 0, 1, 4, 5 low j. Corner 6, for
    // instance, is in the faces towards higher i, j and k. The order within a face does not matter
    // to IsFaceCrossed.
    static constexpr Face kFaces[6] = {
        {0, 0, -1, {0, 1, 2, 3}}, {0, 0, 1, {4, 5, 6, 7}}, {-1, 0, 0, {0, 3, 4, 7}},
        {1, 0, 0, {1, 2, 5, 6}},  {0, 1, 0, {2, 3, 6, 7}}, {0, -1, 0, {0, 1, 4, 5}},
    };
    while (CKP_GridCube* cube = queue->Pop()) {
        float values[8];
        cubes->GetCornerValues(cube, values);
        int i = 0, j = 0, k = 0;
        cube->GetIndices(i, j, k);
        for (const Face& face : kFaces) {
            if (!IsFaceCrossed(values[face.c[0]], values[face.c[1]], values[face.c[2]], values[face.c[3]]))
                continue;
            // A crossed face belongs to both cubes, so the surface continues in the neighbour.
            // Null means that there is no cube to go on to.
            CKP_GridCube* next = cubes->GetCube(i + face.di, j + face.dj, k + face.dk);
            if (next && !next->queued) {
                // Set on pushing, not on popping: otherwise several neighbours could push the same
                // cube while it waits, and its triangles would be made more than once.
                next->queued = 1;
                queue->Push(next);
            }
        }
        polygonizer.PolygonizeCube(result, cube, values);
    }
    float box[6];
    polygonizer.GetResultBounds(box);
    result->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // SmoothBorder later takes this value as its starting minimum.
    result->SetMinSideLength(polygonizer.GetMinSideLength());
    delete cubes;
    delete queue;
}

namespace {

// floor(v) as an index, saturated at the int range (the lattice refuses
// such cubes).
int FloorIndex(float v)
{
    // In double the int limits are exact; as a float the upper one would round up to 2147483648.
    const double f = std::floor(static_cast<double>(v));
    // Also catches NaN, for which the comparison is false. The range has to be settled before the
    // cast, since converting a value outside the int range is undefined.
    if (!(f > static_cast<double>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(f < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    // The floor matters below zero: -0.3 becomes -1, where a bare cast would give 0 and put the
    // position into the wrong cube.
    return static_cast<int>(f);
}

}   // namespace

// Indices count from the low corner of the field's bounding box. With a box starting at x = 10 and
// cubes of size 2, x = 15 gives 2.5 and so index 2. A position below the box gives a negative
// index. The cube size must not be 0.
void CKP_Triangulation::GetCubeIndex(CKP_PointNormalCloud* field, const float position[3], float cubeSize,
                                     int index[3]) const
{
    float box[6];
    field->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    index[0] = FloorIndex((position[0] - box[0]) / cubeSize);
    index[1] = FloorIndex((position[1] - box[2]) / cubeSize);
    index[2] = FloorIndex((position[2] - box[4]) / cubeSize);
}

namespace {

// One seed scan along an axis: up to ten cubes from five before the start
// index (not below 0); the first defined value, then the cube before the
// first defined value of the other sign.
CKP_GridCube* ScanSeed(CKP_GridHashTable* cubes, int i, int j, int k, int axis)
{
    int index[3] = {i, j, k};
    // Start index 7 scans cubes 2 to 11. Start index 3 is clamped and scans 0 to 9, so the window
    // then reaches further ahead than back.
    const int from = std::max(0, index[axis] - 5);
    auto cubeAt = [&](int step) {
        index[axis] = from + step;
        return cubes->GetCube(index[0], index[1], index[2]);
    };
    int step = 0;
    float first = 0.0f;
    for (;; ++step) {
        // A first value at step 9 would have no later cube left to compare with, so step 8 is the
        // last that can serve.
        if (step >= 9)
            return nullptr;
        CKP_GridCube* cube = cubeAt(step);
        if (!cube)
            return nullptr;
        if (Defined(cube->value)) {
            first = cube->value;
            break;
        }
    }
    CKP_GridCube* previous = cubeAt(step);
    for (++step; step < 10; ++step) {
        CKP_GridCube* cube = cubeAt(step);
        if (!cube)
            return nullptr;
        // The product is negative only for opposite signs. For values undefined, 0.4, 0.1, -0.2
        // the cube holding 0.1 is returned, the one just before the change.
        if (Defined(cube->value) && cube->value * first < 0.0f)
            return previous;
        // Moves on over undefined cubes too, so the seed always directly precedes the cube with
        // the other sign.
        previous = cube;
    }
    return nullptr;
}

}   // namespace

CKP_GridCube* CKP_Triangulation::ScanSeedX(CKP_GridHashTable* cubes, int i, int j, int k) const
{
    return ScanSeed(cubes, i, j, k, 0);
}

CKP_GridCube* CKP_Triangulation::ScanSeedY(CKP_GridHashTable* cubes, int i, int j, int k) const
{
    return ScanSeed(cubes, i, j, k, 1);
}

CKP_GridCube* CKP_Triangulation::ScanSeedZ(CKP_GridHashTable* cubes, int i, int j, int k) const
{
    return ScanSeed(cubes, i, j, k, 2);
}

void CKP_Triangulation::FindSeedCubes(float cubeSize, int count, CKP_PointNormalCloud* field, CKP_FIFOQueue* queue,
                                      CKP_GridHashTable* cubes)
{
    const int n = field->GetNumPoints();
    // Spreads the starts evenly over the order of the planes: 23 planes and 5 seeds give step 4
    // and the indices 2, 6, 10, 14, 18. The inner max keeps a count of 0 from dividing by zero,
    // the outer one keeps the step from being 0 with few planes.
    const int step = std::max(1, n / std::max(1, count));
    for (int s = 0; s < count; ++s) {
        // With fewer planes than seeds the indices past the end are skipped.
        const int seedIndex = step / 2 + s * step;
        if (seedIndex >= n)
            break;
        float position[3];
        field->GetPoint(seedIndex, position[0], position[1], position[2]);
        int index[3];
        GetCubeIndex(field, position, cubeSize, index);
        if (!cubes->GetCube(index[0], index[1], index[2]))
            continue;
        // A scan running along the surface meets no change of sign, so the other axes are tried in
        // turn. If all three fail, only this start is lost.
        CKP_GridCube* seed = ScanSeedX(cubes, index[0], index[1], index[2]);
        if (!seed)
            seed = ScanSeedY(cubes, index[0], index[1], index[2]);
        if (!seed)
            seed = ScanSeedZ(cubes, index[0], index[1], index[2]);
        // Different start planes can lead to the same cube; the flag, shared with the walk in
        // MarchingCube, keeps it from being queued twice.
        if (seed && !seed->queued) {
            seed->queued = 1;
            queue->Push(seed);
        }
    }
}

// Works on the corners' triangle lists alone and ignores states, so a triangle marked deleted
// still counts as a neighbour while it stands in the lists.
CKP_Triangle* CKP_Triangulation::GetNeighbour01(CKP_Triangle* triangle) const
{
    return SharedTriangle(CornerOf(triangle, 0), CornerOf(triangle, 1), triangle);
}

CKP_Triangle* CKP_Triangulation::GetNeighbour12(CKP_Triangle* triangle) const
{
    // The list of the corner named first is the one walked. On an edge with more than two
    // triangles that order decides which one is returned, so swapping the corners can change the
    // answer.
    return SharedTriangle(CornerOf(triangle, 2), CornerOf(triangle, 1), triangle);
}

CKP_Triangle* CKP_Triangulation::GetNeighbour20(CKP_Triangle* triangle) const
{
    return SharedTriangle(CornerOf(triangle, 0), CornerOf(triangle, 2), triangle);
}

// The queue has to be drained before the removal, because RemoveDeletedTriangles replaces the
// triangles its entries point to.
void CKP_Triangulation::DeleteSingleTriangles(CKP_TriangCloud* cloud, CKP_TriQueue* queue)
{
    while (CKP_Triangle* triangle = queue->Pop())
        if (StateOf(triangle) != kStateDeleted)
            StateOf(triangle) = kStateBorderSide;
    cloud->RemoveDeletedTriangles();
}

bool CKP_Triangulation::FindBorderStart(CKP_TriangCloud* cloud, CKP_Point** s, CKP_Point** t) const
{
    // The first free edge in triangle order wins. Both outputs stay untouched when the answer is
    // false.
    for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
        CKP_Triangle* triangle = cloud->GetTriangle(i);
        if (!IsBorderSide(StateOf(triangle)))
            continue;
        if (!GetNeighbour01(triangle)) {
            *s = CornerOf(triangle, 0);
            *t = CornerOf(triangle, 1);
            return true;
        }
        if (!GetNeighbour12(triangle)) {
            *s = CornerOf(triangle, 1);
            *t = CornerOf(triangle, 2);
            return true;
        }
        if (!GetNeighbour20(triangle)) {
            *s = CornerOf(triangle, 0);
            *t = CornerOf(triangle, 2);
            return true;
        }
    }
    return false;
}

// A candidate must be unvisited (tag 0) and lie across a free edge from c. The tag test keeps the
// walk from turning back. A point that is no corner of the triangle gives null.
CKP_Point* CKP_Triangulation::NextBorderPointInTriangle(CKP_Triangle* triangle, CKP_Point* c) const
{
    CKP_Point* p0 = CornerOf(triangle, 0);
    CKP_Point* p1 = CornerOf(triangle, 1);
    CKP_Point* p2 = CornerOf(triangle, 2);
    auto take = [&](CKP_Point* p, CKP_Triangle* (CKP_Triangulation::*across)(CKP_Triangle*) const) {
        return TagOf(p) == 0 && !(this->*across)(triangle);
    };
    if (c == p0) {
        if (take(p1, &CKP_Triangulation::GetNeighbour01))
            return p1;
        if (take(p2, &CKP_Triangulation::GetNeighbour20))
            return p2;
    } else if (c == p1) {
        if (take(p0, &CKP_Triangulation::GetNeighbour01))
            return p0;
        if (take(p2, &CKP_Triangulation::GetNeighbour12))
            return p2;
    } else if (c == p2) {
        if (take(p0, &CKP_Triangulation::GetNeighbour20))
            return p0;
        if (take(p1, &CKP_Triangulation::GetNeighbour12))
            return p1;
    }
    return nullptr;
}

CKP_Point* CKP_Triangulation::NextBorderPoint(CKP_Point* c) const
{
    // The first triangle in the list that offers a point decides; other branches at c are not
    // tried.
    for (CKP_Triangle* triangle : TrianglesOf(c)) {
        if (!IsBorderSide(StateOf(triangle)))
            continue;
        if (CKP_Point* next = NextBorderPointInTriangle(triangle, c))
            return next;
    }
    return nullptr;
}

int CKP_Triangulation::FindBorder(CKP_TriangCloud* cloud, CKP_PointCloud* border)
{
    // Only corners of border-side triangles are reset, which is enough because the walk visits no
    // others. The tag is the same word GetResult uses for point positions, so old values cannot be
    // relied on.
    for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
        CKP_Triangle* triangle = cloud->GetTriangle(i);
        if (IsBorderSide(StateOf(triangle)))
            for (int k = 0; k < 3; ++k)
                TagOf(CornerOf(triangle, k)) = 0;
    }
    CKP_Point* s = nullptr;
    CKP_Point* t = nullptr;
    if (!FindBorderStart(cloud, &s, &t))
        return -1;
    // Tagging t first bars the direct step from s to t and sends the walk the long way round. For
    // a square border A, B, C, D with s = A and t = B the list becomes B, A, D, C, whose ends are
    // neighbours again. Only the border holding this start pair is collected.
    TagOf(t) = 1;
    border->AddPointObject(t);
    for (CKP_Point* c = s; c;) {
        CKP_Point* next = NextBorderPoint(c);
        // Each point is tagged as it is listed, so none comes twice and the loop must end.
        TagOf(c) = 2;
        border->AddPointObject(c);
        c = next;
    }
    return 0;
}

// Reads the current coordinates through the triangles' corners, so SmoothBorder has to move the
// point before calling it.
float CKP_Triangulation::CheckBorderPoint(CKP_Point* point) const
{
    const std::vector<CKP_Triangle*>& triangles = TrianglesOf(point);
    if (triangles.empty())
        return -1.0f;
    float smallest = 0.0f;
    bool first = true;
    for (CKP_Triangle* triangle : triangles) {
        const float shortest = triangle->GetMinSideLength();
        if (shortest < 1e-6f)
            return -1.0f;
        const CKP_Point* p0 = CornerOf(triangle, 0);
        const CKP_Point* p1 = CornerOf(triangle, 1);
        const CKP_Point* p2 = CornerOf(triangle, 2);
        float u[3] = {p0->x - p1->x, p0->y - p1->y, p0->z - p1->z};
        float v[3] = {p0->x - p2->x, p0->y - p2->y, p0->z - p2->z};
        m_KPMath.Normalize(u);
        m_KPMath.Normalize(v);
        // The two unit vectors are the edges at corner 0. A cosine beyond 0.99 either way means an
        // angle under about 8 or over about 172 degrees, a sliver that the smoothing must not
        // create.
        if (std::fabs(m_KPMath.Dot(u, v)) > 0.99f)
            return -1.0f;
        if (first || shortest < smallest)
            smallest = shortest;
        first = false;
    }
    return smallest;
}

void CKP_Triangulation::SmoothBorder(CKP_TriangCloud* cloud, CKP_PointCloud* border)
{
    // Can only fall below the cloud's present minimum in the loop; sides that smoothing lengthens
    // do not raise it.
    float a = cloud->GetMinSideLength();
    const int n = border->GetNumPoints();
    if (n == 0)
        return;
    // Positions b(n-1), b0 ... b(n-1), b0: every point sees its neighbours
    // before any of them moved.
    std::vector<float> copies(3 * static_cast<size_t>(n + 2));
    // With n = 4 the copies are points 3, 0, 1, 2, 3, 0. The wrap treats the list as a closed
    // ring, and the early return above keeps the modulo from dividing by zero.
    for (int i = 0; i < n + 2; ++i) {
        const CKP_Point* p = border->GetPointObject((i + n - 1) % n);
        copies[3 * i] = p->x;
        copies[3 * i + 1] = p->y;
        copies[3 * i + 2] = p->z;
    }
    for (int i = 0; i < n; ++i) {
        CKP_Point* b = border->GetPointObject(i);
        const float old[3] = {b->x, b->y, b->z};
        // From here c[0] to c[2] is the predecessor, c[3] to c[5] the point itself and c[6] to
        // c[8] the successor. For x values 0, 3, 0 the point moves from 3 to 1.
        const float* c = &copies[3 * static_cast<size_t>(i)];
        b->x = (c[0] + c[3] + c[6]) / 3.0f;
        b->y = (c[1] + c[4] + c[7]) / 3.0f;
        b->z = (c[2] + c[5] + c[8]) / 3.0f;
        // A point without triangles has nothing to check and stays put.
        const float m = CheckBorderPoint(b);
        // Skipping the rest also keeps the -1 out of the running minimum.
        if (m < 0.0f) {
            b->x = old[0];
            b->y = old[1];
            b->z = old[2];
            continue;
        }
        a = std::min(a, m);
    }
    cloud->SetMinSideLength(a);
}

// The numbers hold only until triangles are added or removed. CutSegment therefore renews them
// before it turns the index a projection returns back into a triangle.
void CKP_Triangulation::IndexTriangles(CKP_TriangCloud* cloud) const
{
    for (int i = 0; i < cloud->GetNumTriangles(); ++i)
        IndexOf(cloud->GetTriangle(i)) = i;
}

// Replaces any input not yet triangulated. Both clouds are filled in step, so entry i of the
// normals belongs to point i.
void CKP_Triangulation::SetInput(int count, const float* x, const float* y, const float* z, const float* nx,
                                 const float* ny, const float* nz)
{
    delete m_pInputPoints;
    delete m_pInputNormals;
    m_pInputPoints = new CKP_PointCloud(true);
    m_pInputNormals = new CKP_PointCloud(true);
    for (int i = 0; i < count; ++i) {
        m_pInputPoints->AddPoint(x[i], y[i], z[i]);
        m_pInputNormals->AddPoint(nx[i], ny[i], nz[i]);
    }
    // Without points both boxes are the origin's (widened as any flat box).
    if (count > 0) {
        m_pInputPoints->ComputeBoundingBox();
        m_pInputNormals->ComputeBoundingBox();
    } else {
        m_pInputPoints->SetBoundingBox(0, 0, 0, 0, 0, 0);
        m_pInputNormals->SetBoundingBox(0, 0, 0, 0, 0, 0);
    }
}

int CKP_Triangulation::TriangulateScaled(float fitFactor, float calcDistFactor, float cubeFactor, int* numTriangles,
                                         int* numPoints)
{
    // A result that was never fetched is dropped here.
    delete m_pResult;
    m_pResult = new CKP_TriangCloud(1);
    CKP_PointCloud* points = m_pInputPoints;
    CKP_PointCloud* normals = m_pInputNormals;
    // Triangulate deletes both clouds, so the members must let go first, or the destructor or the
    // next SetInput would delete them again. Each run therefore needs a fresh SetInput.
    m_pInputPoints = nullptr;
    m_pInputNormals = nullptr;
    // A spacing of 0.5 with factors 3, 2 and 1 gives radii 1.5 and 1.0 and cube size 0.5. Without
    // input, -1 makes positive factors negative, and Triangulate returns with the result still
    // empty.
    const float s = points ? points->GetAverageSpacing() : -1.0f;
    Triangulate(points, m_pResult, fitFactor * s, calcDistFactor * s, cubeFactor * s, normals);
    *numTriangles = m_pResult->GetNumTriangles();
    *numPoints = m_pResult->GetNumPoints();
    return 0;
}

// The caller sizes the arrays from the counts TriangulateScaled returned: one entry per point in
// x, y and z, three per triangle in corners. Without a result nothing is written.
void CKP_Triangulation::GetResult(float* x, float* y, float* z, int* corners)
{
    if (!m_pResult)
        return;
    for (int i = 0; i < m_pResult->GetNumPoints(); ++i) {
        CKP_Point* p = m_pResult->GetPoint(i);
        x[i] = p->x;
        y[i] = p->y;
        z[i] = p->z;
        // Notes each point's position for the second loop, which turns corner pointers into
        // zero-based indices; all points must be numbered before it starts.
        TagOf(p) = i;
    }
    for (int t = 0; t < m_pResult->GetNumTriangles(); ++t) {
        const CKP_Triangle* triangle = m_pResult->GetTriangle(t);
        for (int k = 0; k < 3; ++k)
            corners[3 * t + k] = TagOf(CornerOf(triangle, k));
    }
    delete m_pResult;
    m_pResult = nullptr;
}

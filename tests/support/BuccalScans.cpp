#include "support/BuccalScans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

// Points of the right half of the arch, and those within this band of the
// middle, are no part of either view.
constexpr float HalfLimitX = -4.0f;
// Neighbouring cells further apart than this many cells along the view are
// not joined: the ray slipped past an edge onto a surface behind.
constexpr float DepthJumpCells = 4.0f;
// The occlusal view's raster against the buccal one's, in cells along both
// axes: half a cell, so that no ray of one is a ray of the other.
constexpr float OcclusalRasterShift = 0.5f;
// Raster rows cast at once.
constexpr int RowsPerBand = 64;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float* v)
{
    const float length = std::sqrt(Dot(v, v));
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
}

// The camera's frame: rows right, up and forward (right = forward × up, so
// that right × up points back at the camera).
struct Camera {
    float right[3], up[3], forward[3];
    void ToCamera(const float* p, float* out) const
    {
        out[0] = Dot(right, p);
        out[1] = Dot(up, p);
        out[2] = Dot(forward, p);
    }
    void ToWorld(const float* q, float* out) const
    {
        for (int k = 0; k < 3; ++k)
            out[k] = right[k] * q[0] + up[k] * q[1] + forward[k] * q[2];
    }
};

Camera MakeCamera(const float* forward, const float* upHint)
{
    Camera camera;
    std::copy_n(forward, 3, camera.forward);
    Normalise(camera.forward);
    Cross(camera.forward, upHint, camera.right);
    Normalise(camera.right);
    Cross(camera.right, camera.forward, camera.up);
    return camera;
}

// Whether the jaw's triangle turns its outer side against the view (the
// camera's axes are a mirror image of the jaw's, so the triangle is judged
// in the jaw's own coordinates).
bool FacesCamera(const CObjTriMesh& jaw, int32_t triangle, const float* forward)
{
    const CORVAMeshTri& tri = jaw.m_vTriangles[static_cast<size_t>(triangle)];
    const CORVAPt &a = jaw.m_vPoints[static_cast<size_t>(tri.i0)], &b = jaw.m_vPoints[static_cast<size_t>(tri.i1)],
                  &c = jaw.m_vPoints[static_cast<size_t>(tri.i2)];
    const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    float n[3];
    Cross(u, v, n);
    return Dot(n, forward) < 0.0f;
}

// The range image of the jaw's left half seen by the camera, `width` ×
// `height` square cells over the half's extent on the screen, the raster
// moved by shiftCells cells right and down; the cell size goes to cellMm.
CObjTriMesh RenderRangeImage(const CObjTriMesh& jaw, const Camera& camera, int width, int height, float& cellMm,
                             float shiftCells = 0.0f)
{
    // The jaw in camera coordinates, so that the rays run along +z.
    CObjTriMesh seen;
    seen.m_vPoints.reserve(jaw.m_vPoints.size());
    float lo[3], hi[3];
    std::fill_n(lo, 3, std::numeric_limits<float>::max());
    std::fill_n(hi, 3, std::numeric_limits<float>::lowest());
    float depthStart = std::numeric_limits<float>::max();
    for (const CORVAPt& p : jaw.m_vPoints) {
        float q[3];
        camera.ToCamera(&p.x, q);
        seen.m_vPoints.push_back(CORVAPt::At(q));
        depthStart = std::min(depthStart, q[2]);
        if (p.x >= HalfLimitX)
            continue;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    seen.m_vTriangles = jaw.m_vTriangles;
    seen.ComputeBoundingBox();
    cellMm = std::max((hi[0] - lo[0]) / static_cast<float>(width), (hi[1] - lo[1]) / static_cast<float>(height));
    const float u0 = 0.5f * (lo[0] + hi[0]) - 0.5f * cellMm * static_cast<float>(width - 1) + shiftCells * cellMm;
    const float v0 = 0.5f * (lo[1] + hi[1]) - 0.5f * cellMm * static_cast<float>(height - 1) + shiftCells * cellMm;
    seen.BuildMeshGrid(std::max(3.0f * seen.GetAverageEdgeLength(), 4.0f * cellMm));

    // Row r at the top of the screen (largest up), column c at the left. The
    // rays go in bands of rows, so that a camera-sized raster does not hold
    // every crossing at once.
    const int64_t lines = static_cast<int64_t>(width) * height;
    CObjTriMesh image;
    std::vector<int32_t> vertexOf(static_cast<size_t>(lines), -1);
    std::vector<float> starts;
    std::vector<CORVAPt> crossings;
    std::vector<int64_t> first;
    for (int band = 0; band < height; band += RowsPerBand) {
        const int rows = std::min(RowsPerBand, height - band);
        starts.resize(3 * static_cast<size_t>(rows) * static_cast<size_t>(width));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < width; ++c) {
                float* s = &starts[3 * (static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c))];
                s[0] = u0 + cellMm * static_cast<float>(c);
                s[1] = v0 + cellMm * static_cast<float>(height - 1 - (band + r));
                s[2] = depthStart - 1.0f;
            }
        const int64_t bandLines = static_cast<int64_t>(rows) * width;
        seen.IntersectAxisLines(2, starts.data(), bandLines, 4, crossings, first);
        for (int64_t k = 0; k < bandLines; ++k) {
            if (first[static_cast<size_t>(k)] == first[static_cast<size_t>(k) + 1])
                continue;
            // The nearest crossing, seen from the front, on the left half.
            const CORVAPt& hit = crossings[static_cast<size_t>(first[static_cast<size_t>(k)])];
            if (!FacesCamera(jaw, hit.tag, camera.forward))
                continue;
            CORVAPt point;
            camera.ToWorld(&hit.x, &point.x);
            if (point.x >= HalfLimitX)
                continue;
            const auto r = static_cast<int32_t>(band + k / width), c = static_cast<int32_t>(k % width);
            point.tag = static_cast<int32_t>((static_cast<uint32_t>(r) << 16) | static_cast<uint32_t>(c));
            vertexOf[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] =
                image.GetNumPoints();
            image.m_vPoints.push_back(point);
        }
    }
    auto depth = [&](int32_t v) { return Dot(camera.forward, &image.m_vPoints[static_cast<size_t>(v)].x); };
    auto joinable = [&](int32_t a, int32_t b) { return std::fabs(depth(a) - depth(b)) < DepthJumpCells * cellMm; };
    // Corners a, b, c counter-clockwise on the screen face the camera.
    auto addTriangle = [&](int32_t a, int32_t b, int32_t c) {
        if (a < 0 || b < 0 || c < 0 || !joinable(a, b) || !joinable(b, c) || !joinable(a, c))
            return false;
        image.m_vTriangles.emplace_back(a, b, c);
        return true;
    };
    for (int r = 0; r + 1 < height; ++r)
        for (int c = 0; c + 1 < width; ++c) {
            const size_t k = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
            // Top left, top right, bottom left and bottom right of the square.
            const int32_t tl = vertexOf[k], tr = vertexOf[k + 1], bl = vertexOf[k + static_cast<size_t>(width)],
                          br = vertexOf[k + static_cast<size_t>(width) + 1];
            const bool left = addTriangle(tl, bl, br);
            const bool right = addTriangle(tl, br, tr);
            if (!left && !right) {
                addTriangle(tl, bl, tr);
                addTriangle(bl, br, tr);
            }
        }
    image.m_nScanGridSize = static_cast<int32_t>((static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
    image.UpdateNormals(false);
    image.ComputeBoundingBox();
    return image;
}

}   // namespace

BuccalScans MakeBuccalScans(BuccalScanSize size, uint32_t seed)
{
    const CObjTriMesh jaw = MakeSyntheticJaw(size.jawTriangles, seed, true);
    BuccalScans scans;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const Camera camera = MakeCamera(scans.buccalDirection, up);
    scans.buccal = RenderRangeImage(jaw, camera, size.width, size.height, scans.cellMm);
    std::copy_n(scans.buccalDirection, 3, scans.occlusalDirection);
    float cell = 0.0f;
    scans.occlusal = RenderRangeImage(jaw, camera, size.width, size.height, cell, OcclusalRasterShift);
    float centre[3];
    ScanCentre(scans.occlusal, centre);
    scans.motion = MakeRandomMotion(seed, 15.0f, 5.0f, centre);
    MoveScan(scans.occlusal, scans.motion);
    return scans;
}

CObjTriMesh MakeBuccalView(int jawTriangles, int width, int height, uint32_t seed)
{
    const CObjTriMesh jaw = MakeSyntheticJaw(jawTriangles, seed, true);
    const float forward[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    float cell = 0.0f;
    return RenderRangeImage(jaw, MakeCamera(forward, up), width, height, cell);
}

float OcclusalPoseError(const BuccalScans& scans, const float* R, const float* t)
{
    const ScanMotion& m = scans.motion;
    double worst = 0.0;
    for (const CORVAPt& p : scans.occlusal.m_vPoints) {
        const double q[3] = {R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0], R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1],
                             R[6] * p.x + R[7] * p.y + R[8] * p.z + t[2]};
        // Where the vertex lay on the jaw: mᵀ (p - t_m).
        const double d[3] = {static_cast<double>(p.x) - m.t[0], static_cast<double>(p.y) - m.t[1],
                             static_cast<double>(p.z) - m.t[2]};
        double e2 = 0.0;
        for (int r = 0; r < 3; ++r) {
            const double original = m.R[r] * d[0] + m.R[3 + r] * d[1] + m.R[6 + r] * d[2];
            e2 += (q[r] - original) * (q[r] - original);
        }
        worst = std::max(worst, e2);
    }
    return static_cast<float>(std::sqrt(worst));
}

}   // namespace orvena::test

/*
 * Samples a ball-end cutter, a half ball below z = 0 with a cylinder above it up to the length,
 * into entry and exit distances along three sets of parallel rays. ScanConvert does this for an
 * upright cutter and ScanConvertRotated for a ray grid turned about the X axis. Both size and fill
 * the rasters first, then let ScanRaster overwrite the cells whose ray IntersectRay finds to hit.
 * Cells that miss keep a fill value below m_fEmpty. On failure the rasters are emptied and -1 is
 * returned.
 */
#include "cam/CORVACAMCutter.h"

#include <algorithm>
#include <cmath>

namespace {

bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

// Hit parameters collected in order of discovery.
struct Hits {
    float t[2] = {0.0f, 0.0f};
    int count = 0;
    void Add(float v)
    {
        if (count < 2)
            t[count++] = v;
    }
    // Needs both hits. They can come from different surfaces, so their order of discovery says
    // nothing about their order along the ray.
    void Ordered(float& entry, float& exit) const
    {
        entry = std::min(t[0], t[1]);
        exit = std::max(t[0], t[1]);
    }
};

}   // namespace

CORVACAMCutter::CORVACAMCutter() = default;

CORVACAMCutter::~CORVACAMCutter() = default;

void CORVACAMCutter::ClearRasters()
{
    // Swapping with a temporary vector gives the memory back, whereas clear() would keep the
    // capacity.
    for (std::vector<float>* raster : {&m_vXEntry, &m_vXExit, &m_vYEntry, &m_vYExit, &m_vZEntry, &m_vZExit})
        std::vector<float>().swap(*raster);
    m_nX = m_nY = m_nZ = 0;
}

int CORVACAMCutter::SizeRasters(int64_t nx, int64_t ny, int64_t nz, float fill)
{
    // The callers limit each count to about 1e9, so these products stay near 1e18 at most and fit
    // 64 bits.
    const int64_t largest = std::max({nx * ny, ny * nz, nz * nx});
    if (nx < 1 || ny < 1 || nz < 1 || largest > MaxRays) {
        ClearRasters();
        return -1;
    }
    m_nX = static_cast<int32_t>(nx);
    m_nY = static_cast<int32_t>(ny);
    m_nZ = static_cast<int32_t>(nz);
    // Each raster is as large as the face its rays cross: the X rays start on the y-z face, so
    // they need ny * nz cells.
    m_vXEntry.assign(static_cast<size_t>(ny * nz), fill);
    m_vXExit.assign(static_cast<size_t>(ny * nz), fill);
    m_vYEntry.assign(static_cast<size_t>(nz * nx), fill);
    m_vYExit.assign(static_cast<size_t>(nz * nx), fill);
    m_vZEntry.assign(static_cast<size_t>(nx * ny), fill);
    m_vZExit.assign(static_cast<size_t>(nx * ny), fill);
    return 0;
}

// Distances are measured from P along D and may be negative. For radius 5, length 20 and a ray
// from the origin along +Z, the ball gives -5 and 5; 5 lies above z = 0 and is dropped, the
// cylinder is skipped, and the top disc adds 20, so entry is -5 and exit 20. On a miss -1 is
// returned and the outputs stay unchanged.
int CORVACAMCutter::IntersectRay(const float P[3], const float D[3], float& entry, float& exit) const
{
    const float r = m_fRadius;
    const float L = m_fLength;
    Hits hits;
    // Lower half ball (the direction is taken as unit length).
    const float g = 2.0f * (P[0] * D[0] + P[1] * D[1] + P[2] * D[2]);
    const float delta = g * g - 4.0f * (P[0] * P[0] + P[1] * P[1] + P[2] * P[2] - r * r);
    if (delta > 0.0f) {
        const float root = std::sqrt(delta);
        // The smaller root comes first, so two ball hits are already in order. Strictly below 0
        // here and from 0 up on the cylinder means a hit on the seam counts once.
        for (const float t : {(-g - root) / 2.0f, (root - g) / 2.0f})
            if (P[2] + D[2] * t < 0.0f)
                hits.Add(t);
        if (hits.count == 2) {
            entry = hits.t[0];
            exit = hits.t[1];
            return 0;
        }
    }
    // Cylinder between z = 0 and the length.
    const float q = D[0] * D[0] + D[1] * D[1];
    // A ray parallel to the axis has q = 0: it cannot cross the side, and the roots would divide
    // by zero.
    if (q > 0.0f) {
        const float h = 2.0f * (P[0] * D[0] + P[1] * D[1]);
        const float dc = h * h - 4.0f * q * (P[0] * P[0] + P[1] * P[1] - r * r);
        if (dc > 0.0f) {
            const float root = std::sqrt(dc);
            for (const float t : {(-h - root) / (2.0f * q), (root - h) / (2.0f * q)}) {
                const float z = P[2] + D[2] * t;
                if (z >= 0.0f && z <= L) {
                    hits.Add(t);
                    if (hits.count == 2) {
                        hits.Ordered(entry, exit);
                        return 0;
                    }
                }
            }
        }
    }
    // A ray through the top disc must also cross the side or the ball, so no hit so far means a
    // miss. A horizontal ray never reaches the disc's plane.
    if (hits.count == 0 || D[2] == 0.0f)
        return -1;
    // Top disc with the single hit so far.
    const float s = (L - P[2]) / D[2];
    const float px = P[0] + s * D[0];
    const float py = P[1] + s * D[1];
    if (!(px * px + py * py < r * r))
        return -1;
    hits.Add(s);
    hits.Ordered(entry, exit);
    return 0;
}

// The cell (i, j) is stored at i + j * nu, so the axis passed as u runs fastest. The vectors must
// already have nu * nv cells.
void CORVACAMCutter::ScanRaster(const float base[3], const float u[3], const float v[3], const float dir[3], int32_t nu,
                                int32_t nv, std::vector<float>& entries, std::vector<float>& exits) const
{
    const float t = m_fResolution;
    float entry = 0.0f, exit = 0.0f;
    for (int32_t j = 0; j < nv; ++j)
        for (int32_t i = 0; i < nu; ++i) {
            const float fi = static_cast<float>(i) * t;
            const float fj = static_cast<float>(j) * t;
            const float start[3] = {base[0] + fi * u[0] + fj * v[0], base[1] + fi * u[1] + fj * v[1],
                                    base[2] + fi * u[2] + fj * v[2]};
            if (IntersectRay(start, dir, entry, exit) == 0) {
                entries[static_cast<size_t>(i + j * nu)] = entry;
                exits[static_cast<size_t>(i + j * nu)] = exit;
            }
        }
}

int CORVACAMCutter::ScanConvert(float radius, float length, float resolution)
{
    m_fAngle = 0.0f;
    m_fRadius = radius;
    m_fLength = length;
    m_fResolution = resolution;
    m_fOX = m_fOY = m_fOZ = 0.0f;
    if (!PositiveFinite(radius) || !PositiveFinite(resolution) || !std::isfinite(length) || length < 0.0f) {
        ClearRasters();
        return -1;
    }
    // k = int(r / t) and nz = int(k + L / t + 1) in single precision.
    const float kf = std::floor(radius / resolution);
    // For radius 5, length 20 and resolution 2, k is 2 and nz is 2 + 10 + 1 = 13: x and y are
    // sampled from -4 to 4 and z from -4 to 20.
    const float nzf = std::floor(kf + length / resolution + 1.0f);
    // Written as negated comparisons so that NaN is refused too; converting such a value to an
    // integer would be undefined.
    if (!(kf <= 1e6f) || !(nzf <= 1e9f)) {
        ClearRasters();
        return -1;
    }
    const auto k = static_cast<int64_t>(kf);
    if (SizeRasters(2 * k + 1, 2 * k + 1, static_cast<int64_t>(nzf), -3.0f * radius) != 0)
        return -1;
    // Hits start no lower than -radius, so the limit separates them from the fill: with radius 5
    // that is -5, -10 and -15.
    m_fEmpty = -2.0f * radius;
    // Every start lies on the plane through the ball centre across its ray.
    const float c0 = -static_cast<float>(k) * resolution;
    const float X[3] = {1.0f, 0.0f, 0.0f};
    const float Y[3] = {0.0f, 1.0f, 0.0f};
    const float Z[3] = {0.0f, 0.0f, 1.0f};
    const float xBase[3] = {0.0f, c0, c0};
    const float yBase[3] = {c0, 0.0f, c0};
    const float zBase[3] = {c0, c0, 0.0f};
    ScanRaster(xBase, Y, Z, X, m_nY, m_nZ, m_vXEntry, m_vXExit);
    ScanRaster(yBase, X, Z, Y, m_nX, m_nZ, m_vYEntry, m_vYExit);
    ScanRaster(zBase, X, Y, Z, m_nX, m_nY, m_vZEntry, m_vZExit);
    return 0;
}

// The cutter stays upright in its own frame and the ray grid is turned instead. The grid is a box
// around the cutter, widened by the margin, and all the rays start on its low faces.
int CORVACAMCutter::ScanConvertRotated(float angle, float radius, float length, float resolution)
{
    m_fAngle = angle;
    m_fRadius = radius;
    m_fLength = length;
    m_fResolution = resolution;
    if (!PositiveFinite(radius) || !PositiveFinite(resolution) || !std::isfinite(length) || length < 0.0f ||
        !std::isfinite(angle)) {
        ClearRasters();
        return -1;
    }
    m_fEmpty = -(radius + length);
    const float fill = -2.0f * (radius + length);
    const float m = TurnedMargin;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    const float ys[2] = {-(radius + m), radius + m};
    const float zs[2] = {-(radius + m), length + m};
    float ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            // The corner's coordinates along the turned Y and Z axes. At a quarter turn, leaving
            // the margin aside, radius 5 and length 20 give y from -5 to 20 and z from -5 to 5.
            const float yr = ys[a] * ca + zs[b] * sa;
            const float zr = zs[b] * ca - ys[a] * sa;
            // The first corner seeds the limits, as starting from 0 could make the box too large.
            if (a + b == 0) {
                ymin = ymax = yr;
                zmin = zmax = zr;
            }
            ymin = std::min(ymin, yr);
            ymax = std::max(ymax, yr);
            zmin = std::min(zmin, zr);
            zmax = std::max(zmax, zr);
        }
    // One more sample than steps, so the last one lies on or beyond the far face.
    const double nxd = std::ceil(2.0f * (radius + m) / resolution) + 1.0f;
    const double nyd = std::ceil((ymax - ymin) / resolution) + 1.0f;
    const double nzd = std::ceil((zmax - zmin) / resolution) + 1.0f;
    if (nxd > 1e9 || nyd > 1e9 || nzd > 1e9) {
        ClearRasters();
        return -1;
    }
    // The box's low corner turned back into the cutter's frame, where IntersectRay works.
    m_fOX = -(radius + m);
    m_fOY = ymin * ca - zmin * sa;
    m_fOZ = zmin * ca + ymin * sa;
    if (SizeRasters(static_cast<int64_t>(nxd), static_cast<int64_t>(nyd), static_cast<int64_t>(nzd), fill) != 0)
        return -1;
    const float X[3] = {1.0f, 0.0f, 0.0f};
    const float Y[3] = {0.0f, ca, sa};
    const float Z[3] = {0.0f, -sa, ca};
    const float O[3] = {m_fOX, m_fOY, m_fOZ};
    ScanRaster(O, Y, Z, X, m_nY, m_nZ, m_vXEntry, m_vXExit);
    ScanRaster(O, X, Z, Y, m_nX, m_nZ, m_vYEntry, m_vYExit);
    ScanRaster(O, X, Y, Z, m_nX, m_nY, m_vZEntry, m_vZExit);
    return 0;
}

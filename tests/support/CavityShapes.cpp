/*
 * Describes a prepared cavity in a block analytically and samples it into clouds, meshes and
 * reference loops. Everything rests on a signed outline distance, negative inside: the height
 * follows from it, and the rim and floor border are its levels 0 and -WallWidth, found by
 * bisection along rays. All shape formulas work in the untilted frame, and the tilt is applied
 * last to finished points and normals. Loops and sampled surface therefore come from the same
 * formulas and can be compared directly.
 */
#include "support/CavityShapes.h"

#include <algorithm>
#include <cmath>

namespace orvena::test {

namespace {

constexpr float Pi = 3.14159265358979f;

// The point of the level set of the shape's outline distance = level on the
// ray from the origin at `angle` (the cavity is star-shaped about the origin).
void LevelPointAt(const CavityShape& shape, float angle, float level, float& x, float& y)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // The bisection needs the level to lie within 10 of the origin and the distance to cross it
    // once along the ray. If the level is not reached, the result ends up near 10; this happens
    // along the middle of the open slot, which ProximalLoop leaves out of its sweep.
    float lo = 0.0f, hi = 10.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (shape.CavityOutlineDistance(mid * c, mid * s) < level)
            lo = mid;
        else
            hi = mid;
    }
    x = 0.5f * (lo + hi) * c;
    y = 0.5f * (lo + hi) * s;
}

std::vector<CORVAPt> LevelLoop(const CavityShape& shape, float level, float step, bool onTop)
{
    const float perimeter = 2.0f * (2.0f * (CavityShape::HalfX - CavityShape::CornerRadius) +
                                    2.0f * (CavityShape::HalfY - CavityShape::CornerRadius)) +
                            2.0f * Pi * CavityShape::CornerRadius;
    // The count comes from the rim's perimeter even for the smaller floor loop. Points are spread
    // evenly by angle, so `step` is only a rough spacing, and at least 8 points are made.
    const int n = std::max(8, static_cast<int>(std::ceil(perimeter / step)));
    std::vector<CORVAPt> loop;
    loop.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        LevelPointAt(shape, 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n), level, p.x, p.y);
        // The floor stays flat at -Depth under a dip in the top; only the rim follows the dip.
        p.z = onTop ? shape.TopHeight(p.x, p.y) : -CavityShape::Depth;
        shape.Tilt(p.x, p.y, p.z);
        loop.push_back(p);
    }
    return loop;
}

// The closed polyline through the points resampled about `step` apart.
std::vector<CORVAPt> ResampleLoop(const std::vector<CORVAPt>& fine, float step)
{
    // at[i] is the arc length up to point i and at[n] the whole length including the closing
    // segment. The input must not be empty.
    std::vector<float> at(fine.size() + 1, 0.0f);
    const size_t n = fine.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = fine[i];
        const CORVAPt& b = fine[(i + 1) % n];
        at[i + 1] = at[i] +
                    std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    // Rounding up keeps the spacing along the curve at or below `step`. A length of 30.2 with step
    // 0.5 gives 61 points, while a length of 10 with step 3 is raised from 4 to 8.
    const int count = std::max(8, static_cast<int>(std::ceil(at[n] / step)));
    std::vector<CORVAPt> loop;
    loop.reserve(static_cast<size_t>(count));
    size_t segment = 0;
    for (int k = 0; k < count; ++k) {
        const float s = at[n] * static_cast<float>(k) / static_cast<float>(count);
        // The target length s only grows, so the segment index moves forward and the whole
        // resampling takes a single pass.
        while (segment + 1 < n && at[segment + 1] < s)
            ++segment;
        const CORVAPt& a = fine[segment];
        const CORVAPt& b = fine[(segment + 1) % n];
        const float length = at[segment + 1] - at[segment];
        // Coinciding neighbours give a segment of length zero, which would otherwise divide by
        // zero.
        const float t = length > 0.0f ? (s - at[segment]) / length : 0.0f;
        CORVAPt p;
        p.x = a.x + t * (b.x - a.x);
        p.y = a.y + t * (b.y - a.y);
        p.z = a.z + t * (b.z - a.z);
        loop.push_back(p);
    }
    return loop;
}

// The proximal box's line at `level` of the outline distance (0: the rim,
// -WallWidth: the floor's border), untilted: around the cavity
// counter-clockwise from the slot's +y side to its -y side where it leaves
// the outer side's top (rim) or reaches the ridge (floor), then down the -y
// wall's edge (rim only), along the ridge and up the +y wall's edge.
std::vector<CORVAPt> ProximalLoop(const CavityShape& shape, float level, float step)
{
    const float half = CavityShape::SlotHalfY + level;
    // The exact comparison with zero works because callers pass either the literal 0 or
    // -WallWidth.
    const float endX = level == 0.0f ? CavityShape::OuterHalfX : CavityShape::RidgeX;
    // Direction of the corner where the slot's wall line y = half meets x = endX. Sweeping from
    // this angle round to its mirror image leaves out the slot's open end, where the rays find no
    // outline.
    const float first = std::atan2(half, endX);
    std::vector<CORVAPt> fine;
    // Sampled far more finely than a usual step, because equal angles give uneven spacing;
    // ResampleLoop evens it out at the end.
    const int around = 4000;
    for (int i = 0; i <= around; ++i) {
        CORVAPt p;
        const float angle = first + (2.0f * Pi - 2.0f * first) * static_cast<float>(i) / static_cast<float>(around);
        LevelPointAt(shape, angle, level, p.x, p.y);
        p.z = level == 0.0f ? 0.0f : -CavityShape::Depth;
        fine.push_back(p);
    }
    // The edge where the wall (u = 1 at the rim, 0 at the floor) meets the
    // outer side, on the side `sign` of the slot.
    const auto wallEdge = [](float u, float sign) {
        CORVAPt p;
        // The same quadratic wall profile as in Height, with x solved from the outer side's slope.
        // At u = 1 the height is 0 and the point lies at OuterHalfX and SlotHalfY, where the sweep
        // ended.
        const float h = -CavityShape::Depth + CavityShape::Depth * u * u;
        p.x = CavityShape::OuterHalfX - h / CavityShape::OuterSlope;
        p.y = sign * (CavityShape::SlotHalfY - CavityShape::WallWidth * (1.0f - u));
        p.z = h;
        return p;
    };
    // Both wall loops skip their end points, since the sweep and the ridge already supply them.
    const int wall = 200;
    if (level == 0.0f)
        for (int i = 1; i < wall; ++i)
            fine.push_back(wallEdge(1.0f - static_cast<float>(i) / static_cast<float>(wall), -1.0f));
    const float ridgeHalf = CavityShape::SlotHalfY - CavityShape::WallWidth;
    for (int i = 0; i <= wall; ++i) {
        CORVAPt p;
        p.x = CavityShape::RidgeX;
        p.y = -ridgeHalf + 2.0f * ridgeHalf * static_cast<float>(i) / static_cast<float>(wall);
        p.z = -CavityShape::Depth;
        fine.push_back(p);
    }
    if (level == 0.0f)
        for (int i = 1; i < wall; ++i)
            fine.push_back(wallEdge(static_cast<float>(i) / static_cast<float>(wall), 1.0f));
    std::vector<CORVAPt> loop = ResampleLoop(fine, step);
    for (CORVAPt& p : loop)
        shape.Tilt(p.x, p.y, p.z);
    // Tilting after the resampling leaves the spacing unchanged, because the tilt is a pure
    // rotation.
    return loop;
}

void SurfaceNormal(const CavityShape& shape, float x, float y, float& nx, float& ny, float& nz)
{
    const float e = 1e-3f;
    const float hx = (shape.Height(x + e, y) - shape.Height(x - e, y)) / (2.0f * e);
    const float hy = (shape.Height(x, y + e) - shape.Height(x, y - e)) / (2.0f * e);
    const float length = std::sqrt(hx * hx + hy * hy + 1.0f);
    nx = -hx / length;
    ny = -hy / length;
    nz = 1.0f / length;
    shape.TiltDirection(nx, ny, nz);
}

}   // namespace

float CavityShape::OutlineDistance(float x, float y)
{
    const float qx = std::fabs(x) - (HalfX - CornerRadius);
    const float qy = std::fabs(y) - (HalfY - CornerRadius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // The first term acts outside the inner rectangle, the second inside it. At the origin the
    // corner radius cancels and the result is minus the smaller of HalfX and HalfY.
    return outside + std::min(std::max(qx, qy), 0.0f) - CornerRadius;
}

float CavityShape::CavityOutlineDistance(float x, float y) const
{
    const float box = OutlineDistance(x, y);
    if (!proximalBox)
        return box;
    // The slot is a strip from x = 0 toward +x without an end; Height closes it off with the
    // block's outer side. Taking the smaller distance below joins it to the box.
    const float qx = -x;
    const float qy = std::fabs(y) - SlotHalfY;
    const float slot = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    return std::min(box, slot);
}

float CavityShape::TopHeight(float x, float y) const
{
    // Leaves before the bisection and before dividing by dipWidth, so a shape without a dip needs
    // no valid width.
    if (dipDepth == 0.0f)
        return 0.0f;
    float cx = 0.0f, cy = 0.0f;
    // The dip is centred on the rim itself. It is dipDepth deep there and about 37 percent of that
    // at a distance of dipWidth. LevelPointAt uses only the outline distance, so there is no
    // recursion through the height.
    LevelPointAt(*this, dipAngle, 0.0f, cx, cy);
    const float r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (dipWidth * dipWidth);
    return -dipDepth * std::exp(-r2);
}

float CavityShape::Height(float x, float y) const
{
    const float top = proximalBox ? 0.0f : TopHeight(x, y);
    const float d = CavityOutlineDistance(x, y);
    float h = top;
    if (d <= -WallWidth) {
        h = -Depth;
    } else if (d < 0.0f) {
        // u runs from 0 at the floor to 1 at the rim. Squaring it makes the wall leave the floor
        // without a crease and reach the top at its steepest: halfway out, u = 0.5, it has climbed
        // only a quarter of the way.
        const float u = 1.0f + d / WallWidth;
        h = -Depth + (top + Depth) * u * u;
    }
    if (!proximalBox)
        return h;
    const float outside = std::hypot(std::max(std::fabs(x) - OuterHalfX, 0.0f),
                                     std::max(std::fabs(y) - OuterHalfY, 0.0f));
    // The lower surface wins, so the outer side cuts through the slot and opens it. The fall stops
    // at GroundDepth.
    return std::min(h, -std::min(GroundDepth, OuterSlope * outside));
}

void CavityShape::Tilt(float& x, float& y, float& z) const
{
    (void)x;
    if (tiltDegrees == 0.0f)
        return;
    const float a = tiltDegrees * Pi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // Rotation about the x axis. Both results need the old y and z, hence the temporaries.
    const float ny = c * y - s * z;
    const float nz = s * y + c * z;
    y = ny;
    z = nz;
}

// The rotation is about the origin and has no translation, so directions turn exactly as points
// do.
void CavityShape::TiltDirection(float& x, float& y, float& z) const { Tilt(x, y, z); }

std::vector<CORVAPt> CavityShape::Rim(float step) const
{
    return proximalBox ? ProximalLoop(*this, 0.0f, step) : LevelLoop(*this, 0.0f, step, true);
}

std::vector<CORVAPt> CavityShape::FloorBorder(float step) const
{
    return proximalBox ? ProximalLoop(*this, -WallWidth, step) : LevelLoop(*this, -WallWidth, step, false);
}

// Measures one way only, from the points to the closed loop's segments. Parts of the loop with no
// point nearby go unnoticed, and an empty point list gives 0.
float CavityShape::MaxDistanceToLoop(const std::vector<CORVAPt>& points, const std::vector<CORVAPt>& loop)
{
    float worst = 0.0f;
    const size_t n = loop.size();
    for (const CORVAPt& p : points) {
        float best = 1e30f;
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt& a = loop[i];
            const CORVAPt& b = loop[(i + 1) % n];
            const float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
            const float len2 = ex * ex + ey * ey + ez * ez;
            float t = len2 > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y, dz = a.z + t * ez - p.z;
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        worst = std::max(worst, std::sqrt(best));
    }
    return worst;
}

CObjTriMesh MakeCavityMesh(const CavityShape& shape, float step)
{
    const CObjPtCloud cloud = MakeCavityCloud(shape, step);
    CObjTriMesh mesh;
    mesh.m_vPoints = cloud.m_vPoints;
    // These counts must repeat the formulas in MakeCavityCloud, because the triangle indices
    // assume its point order, with y running fastest.
    const int nx = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfX / step - 0.37f)) + 1;
    const int ny = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfY / step - 0.21f)) + 1;
    const auto at = [ny](int i, int j) { return i * ny + j; };
    for (int i = 0; i + 1 < nx; ++i)
        for (int j = 0; j + 1 < ny; ++j) {
            // Both triangles run counter-clockwise seen from +z, so before any tilt they face
            // upward out of the cavity.
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeCavityCloud(const CavityShape& shape, float step)
{
    CObjPtCloud cloud;
    // The count keeps the last sample inside the block. If the width is 100 steps, floor(99.63) +
    // 1 gives 100 columns, the last one 99.37 steps from the near edge.
    const int nx = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfX / step - 0.37f)) + 1;
    const int ny = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfY / step - 0.21f)) + 1;
    cloud.m_vPoints.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int i = 0; i < nx; ++i) {
        const float x = -CavityShape::BlockHalfX + (static_cast<float>(i) + 0.37f) * step;
        for (int j = 0; j < ny; ++j) {
            const float y = -CavityShape::BlockHalfY + (static_cast<float>(j) + 0.21f) * step;
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = shape.Height(x, y);
            // Uses the loop's untilted x and y, since the height field is defined only in that
            // frame; the normal comes back already tilted.
            SurfaceNormal(shape, x, y, p.nx, p.ny, p.nz);
            shape.Tilt(p.x, p.y, p.z);
            cloud.m_vPoints.push_back(p);
        }
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test

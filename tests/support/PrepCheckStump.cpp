/*
 * Describes a stump as a chain of straight profile bands turned about the z axis, and derives from
 * it both the exact area shares per class and a triangle mesh. Both results read the same band
 * table, so a change there moves the expected shares and the mesh together. The profile runs from
 * the outer border inwards and up to the axis.
 */
#include "support/PrepCheckStump.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvena::test {
namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float DegreesToRadians = Pi / 180.0f;

std::vector<PrepCheckBand> MakeBands()
{
    // Each wall leans in by height times the tangent of its angle from the axis: 4 degrees over a
    // height of 4 takes 5 to about 4.72. Every band must start where the one before it ends, or
    // the mesh bridges the gap with faces the areas do not count.
    const float steepTop = 5.0f - 4.0f * std::tan(4.0f * DegreesToRadians);
    const float taperTop = steepTop - 3.0f * std::tan(12.0f * DegreesToRadians);
    const float chamferTop = taperTop - 1.5f * std::tan(30.0f * DegreesToRadians);
    return {
        {8.0f, 0.0f, 6.5f, 0.0f, 4, 5},
        {6.5f, 0.0f, 5.0f, 0.0f, 4, -1},
        {5.0f, 0.0f, 4.5f, 0.0f, 0, -1},
        {4.5f, 0.0f, 5.0f, 1.0f, 0, -1},
        {5.0f, 1.0f, steepTop, 5.0f, 1, -1},
        {steepTop, 5.0f, taperTop, 8.0f, 2, -1},
        {taperTop, 8.0f, chamferTop, 9.5f, 3, -1},
        {chamferTop, 9.5f, 0.0f, 9.5f, 4, -1},
    };
}

}   // namespace

// Lateral area of a cone frustum; with equal heights it becomes a flat ring, with r1 = 0 and equal
// heights a full disc.
float PrepCheckBand::Area() const { return Pi * (r0 + r1) * std::hypot(r1 - r0, z1 - z0); }

const std::vector<PrepCheckBand>& PrepCheckStumpBands()
{
    static const std::vector<PrepCheckBand> bands = MakeBands();
    return bands;
}

std::array<float, 6> PrepCheckStumpClasses()
{
    std::array<float, 6> classes{};
    float total = 0.0f;
    for (const PrepCheckBand& b : PrepCheckStumpBands()) {
        total += b.Area();
        classes[static_cast<size_t>(b.firstClass)] += b.Area();
        // A second class counts the band again but the total does not, so the six percentages add
        // up to about 115.
        if (b.secondClass >= 0)
            classes[static_cast<size_t>(b.secondClass)] += b.Area();
    }
    for (float& c : classes)
        c = c / total * 100.0f;
    return classes;
}

CObjTriMesh MakePrepCheckStump(int around, float step)
{
    // Profile rings from the border to the last ring before the axis.
    std::vector<std::pair<float, float>> profile;
    for (const PrepCheckBand& b : PrepCheckStumpBands()) {
        const float length = std::hypot(b.r1 - b.r0, b.z1 - b.z0);
        // The end of a band is left to the start of the next, and the last end to the apex, so no
        // ring is doubled. A length of 1.5 with step 0.5 gives radii 8, 7.5 and 7 on the first
        // band.
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            profile.emplace_back(b.r0 + t * (b.r1 - b.r0), b.z0 + t * (b.z1 - b.z0));
        }
    }
    CObjTriMesh mesh;
    const int rows = static_cast<int>(profile.size());
    for (int i = 0; i < around; ++i) {
        // The 0.37 offset keeps every column off the x and y axes.
        const float a = 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(around);
        for (const auto& [r, z] : profile) {
            CORVAPt p;
            p.x = r * std::cos(a);
            p.y = r * std::sin(a);
            p.z = z;
            mesh.m_vPoints.push_back(p);
        }
    }
    CORVAPt apex;
    apex.z = PrepCheckStumpBands().back().z1;
    const int top = static_cast<int>(mesh.m_vPoints.size());
    mesh.m_vPoints.push_back(apex);
    // The modulo joins the last column to the first without duplicate vertices.
    const auto at = [&](int i, int j) { return (i % around) * rows + j; };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j + 1 < rows; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
        mesh.m_vTriangles.emplace_back(at(i, rows - 1), at(i + 1, rows - 1), top);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test

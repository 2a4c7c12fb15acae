#pragma once
// Circular slices of a synthetic tooth stump about the z axis, as the
// preparation-line finder returns them, a scripted finder that hands them
// out, and the triangle cloud seen as an indexed mesh for CheckMesh.
//
// Slice i lies in the half-plane at angle 2π i / n (counter-clockwise about
// +z). Its contour runs from point 0 next to the axis at the top, across the
// flat-domed top to the rim at radius `radius`, then down the side wall to
// z = 0. Slices differ in their point counts (i mod 3 more points), so that
// neighbouring strips join contours of unequal spacing.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVAPt.h"
#include "mesh/meshing/SlicePrepLineFinder.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace orvena::test {

using SlicePoint = std::array<float, 3>;

struct StumpSlices {
    std::vector<std::vector<SlicePoint>> contours;
    // A wavy preparation line on the side wall.
    std::vector<int32_t> prepLine;
    float height = 0.0f;
};

inline StumpSlices MakeStumpSlices(int slices, int pointsPerSlice, float radius = 3.0f, float height = 6.0f)
{
    StumpSlices stump;
    stump.height = height;
    for (int i = 0; i < slices; ++i) {
        const double angle = 2.0 * M_PI * i / slices;
        const int m = pointsPerSlice + i % 3;
        const int topPoints = m / 3;
        std::vector<SlicePoint> contour;
        for (int k = 0; k < m; ++k) {
            double r, z;
            if (k < topPoints) {
                const double s = static_cast<double>(k) / topPoints;
                r = 0.1 + (radius - 0.1) * s;
                z = height - 0.5 * s * s;
            } else {
                const double s = static_cast<double>(k - topPoints) / (m - 1 - topPoints);
                r = radius + 0.3 * s;
                z = (height - 0.5) * (1.0 - s);
            }
            contour.push_back({static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)),
                               static_cast<float>(z)});
        }
        stump.contours.push_back(std::move(contour));
        stump.prepLine.push_back(m - 4 - static_cast<int32_t>((i * 7) % 5));
    }
    return stump;
}

// Hands out a fixed result and records what it was asked.
class ScriptedSliceFinder final : public orvena::mesh::ISlicePrepLineFinder {
public:
    struct Script {
        bool found = true;
        Result result;
        // Filled by the calls.
        int calls = 0;
        Parameters parameters;
        std::vector<Point> points;
    };
    explicit ScriptedSliceFinder(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    bool FindPrepLineAndSlices(const std::vector<Point>& points, const Parameters& parameters, Result& result) override
    {
        ++m_script->calls;
        m_script->parameters = parameters;
        m_script->points = points;
        result = m_script->result;
        return m_script->found;
    }

private:
    std::shared_ptr<Script> m_script;
};

inline std::shared_ptr<ScriptedSliceFinder::Script> StumpFinderScript(const StumpSlices& stump)
{
    auto script = std::make_shared<ScriptedSliceFinder::Script>();
    script->result.slices = stump.contours;
    script->result.prepLine = stump.prepLine;
    script->result.axisPoint = {0.0f, 0.0f, 0.0f};
    script->result.axisDirection = {0.0f, 0.0f, 1.0f};
    return script;
}

// Installs a factory of scripted finders for the life of the object.
class ScopedSliceFinder {
public:
    explicit ScopedSliceFinder(std::shared_ptr<ScriptedSliceFinder::Script> script)
        : m_previous(orvena::mesh::SetSlicePrepLineFinderFactory(
              [script] { return std::make_unique<ScriptedSliceFinder>(script); }))
    {
    }
    ~ScopedSliceFinder() { orvena::mesh::SetSlicePrepLineFinderFactory(std::move(m_previous)); }
    ScopedSliceFinder(const ScopedSliceFinder&) = delete;
    ScopedSliceFinder& operator=(const ScopedSliceFinder&) = delete;

private:
    orvena::mesh::SlicePrepLineFinderFactory m_previous;
};

// The triangle cloud as an indexed mesh: its points in list order as
// vertices, its triangles' corners (A, B, C) as index triples.
inline CObjTriMesh TriangCloudAsMesh(const CObjTriangCloud& cloud)
{
    CObjTriMesh mesh;
    std::unordered_map<const CSTLDuplexPoint*, int> index;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CSTLDuplexPoint* p = cloud.GetPoint(i);
        index.emplace(p, i);
        CORVAPt v;
        v.x = p->x;
        v.y = p->y;
        v.z = p->z;
        mesh.AddVertex(v);
    }
    for (int t = 0; t < cloud.GetNumTriangles(); ++t) {
        const CSTLDuplexTriangle* tri = cloud.GetTriangle(t);
        const auto at = [&](const CSTLDuplexPoint* p) {
            const auto it = index.find(p);
            return it == index.end() ? -1 : it->second;
        };
        mesh.m_vTriangles.emplace_back(at(tri->pA), at(tri->pB), at(tri->pC));
    }
    return mesh;
}

}   // namespace orvena::test

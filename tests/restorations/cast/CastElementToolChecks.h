#pragma once
// What the cast element tool tests check of a document and an element: grid
// coordinates for the boxes of MakeGridBox, the document's objects with
// their geometry (to see that Cancel or a refusal changed nothing), and the
// vertices of an element inside a solid.

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshFingerprint.h"
#include "support/SolidChecks.h"
#include "support/ToolTestSupport.h"

namespace orvena::test::cast {

// from, from + step, ... up to `to` (rounded to whole steps).
inline std::vector<float> GridSteps(float from, float to, float step)
{
    std::vector<float> v;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}

// Object by object: id, name, status and the geometry's fingerprint.
using DocumentSnapshot = std::vector<std::tuple<int, std::string, std::string, uint64_t>>;
inline DocumentSnapshot Snap(ToolDocument& td)
{
    DocumentSnapshot s;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        const auto* mesh = dynamic_cast<const CObjTriMesh*>(o);
        s.emplace_back(o->GetId(), o->GetName(), o->GetStatus(), mesh ? MeshFingerprint::Of(*mesh) : 0u);
    }
    return s;
}

// The vertices of `mesh` more than `depth` inside the closed `solid`.
inline int VerticesInside(CObjTriMesh& solid, const CObjTriMesh& mesh, float depth)
{
    int inside = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        inside += SignedDistanceTo(solid, {p.x, p.y, p.z}, 1.0f) < -depth ? 1 : 0;
    return inside;
}

}   // namespace orvena::test::cast

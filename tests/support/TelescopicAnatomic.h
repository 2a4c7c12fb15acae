#pragma once
// The anatomic path of the telescopic crown on the test stump, step by step
// as the wizard runs it: the zone lines, the inner crown, the area limit
// line and the minimum wall, the synthetic molar placed over it, and the
// anatomic crown joined from them. Every step's result is kept, with the
// construction object whose members (seam line, inner points, minimum wall)
// the later steps read. Shared by the tests and the benchmarks.

#include <array>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/TelescopicMolar.h"
#include "support/TelescopicStump.h"

namespace orvena::test::telescopic {

struct AnatomicSettings {
    float stumpSpacing = TelescopicStump::FastSpacing;
    Density molarDensity = Density::Fast;
    // Spacings of the inner crown: lateral, transitional, occlusal, added.
    float lateralSpacing = 0.0f;
    float transitionalSpacing = 0.03f;
    float occlusalSpacing = 0.06f;
    float additionalSpacing = 0.0f;
    // The minimum wall above and below the area limit line, and the limit's
    // height above the margin line on the inner crown.
    float generalThickness = 0.5f;
    float marginThickness = 0.3f;
    float limitHeight = 1.0f;
    // The molar scaled about its own origin to the stump's size, then lifted
    // off the xy plane: its central fossa then dips into the minimum wall
    // over the stump's top, so that the wall must be ensured.
    float molarScale = 0.8f;
    float molarLift = 2.0f;
};

struct AnatomicPath {
    // -1 while a step failed; the first failing step's name, else empty.
    int result = -1;
    const char* failedStep = "";
    std::unique_ptr<CCastTelCrown> construction = std::make_unique<CCastTelCrown>();
    TelescopicAreas areas;
    CObjTriMesh innerCrown;
    CObjTriMesh capDisplay;
    CObjPtCloud limitLine;
    std::vector<float> thickness;
    // The open minimum wall surface's rim ("WTPL") and the closed surface.
    CObjPtCloud borderLine;
    CObjTriMesh minWall;
    // The molar as placed over the stump, untrimmed.
    CObjTriMesh library;
    CObjTriMesh crown;
};

// Every step up to the minimum wall and the placed molar; with `join` the
// anatomic crown too (BuildAnatomicCrown).
AnatomicPath RunAnatomicPath(const AnatomicSettings& settings = {}, bool join = true);

// The part of an anatomic crown that may be reduced, as the wizard cuts it:
// every triangle with a vertex of a library region (tag above 1).
CObjTriMesh CrownRegion(const CObjTriMesh& crown);

// A copy of the object added to the document under the name.
template <class Object>
void AddNamedCopy(CORVADoc& doc, const Object& object, const char* name)
{
    auto* copy = new Object(object);
    copy->SetName(name);
    doc.AddObject(nullptr, copy, 0);
}
// The two surfaces the reduction offsets read by name: the closed minimum
// wall as "MinWallThickness" and the inner crown as "InnerCrown".
void AddReductionSurfaces(CORVADoc& doc, const AnatomicPath& path);

// Distance along the ray to the first triangle of the mesh (its grid built
// at one average edge length), -1 for none.
float RayDistance(CObjTriMesh& mesh, const float* start, const float* dir);

// The triangles of a mesh as a set of corner position triples, each triple
// turned to start at its least corner, so that two runs compare whatever
// their vertex and triangle order.
using TriangleCorner = std::tuple<float, float, float>;
std::set<std::array<TriangleCorner, 3>> TriangleSet(const CObjTriMesh& mesh);

}   // namespace orvena::test::telescopic

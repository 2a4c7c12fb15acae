// The refine and relax commands of CORVARefineMesh on the selected meshes.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

using orvena::document::AskEditParameters;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// The dialog's presets.
constexpr float RelativeEdgeLengthPreset = 1.5f;
// Passed on as the limit in millimetres itself, whereas the relative preset is a factor on an
// average edge length.
constexpr float AbsoluteEdgeLengthPreset = 0.5f;

// The cast yields null for a null entry as well as for an object of another type, so both are
// skipped; a selection without a mesh gives null.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& objects)
{
    for (CORVAObject* object : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            return mesh;
    return nullptr;
}

// Shared by both refine commands, so that their undo label, status texts and failure message stay
// the same; only the choice to keep the old data varies.
ObjectCommand RefineCommand(bool keepOldData)
{
    return ObjectCommand{.undoLabel = "Refine Mesh",
                         .statusText = "Refine...",
                         .resultStatus = "Refined",
                         .keepOldData = keepOldData,
                         .failureMessage = "Error in refining mesh %d",
                         .copiesDisplayMode = true};
}

}   // namespace

void CORVARefineMesh::OnRefineMesh(const std::vector<CORVAObject*>& objects)
{
    CObjTriMesh* first = FirstMesh(objects);
    // Tested before the dialog opens, since without a mesh there is no average length to scale by.
    if (!first)
        return;
    // The first mesh's spacing scales the value for every mesh.
    const float averageEdge = first->GetAverageEdgeLength();
    orvena::platform::SingleParamRequest request{"Refine Mesh", "Max Edge Length:", "* average edge length",
                                                 RelativeEdgeLengthPreset};
    if (!AskEditParameters(*this, request))
        return;
    const float value = request.value;
    // With the preset 1.5 and an average edge of 2 mm, edges longer than 3 mm count as long. For a
    // value of 0 or less the limit goes unused, because the callback then only relaxes.
    const float limit = value * averageEdge;
    RunObjectCommand<CObjTriMesh>(*this, RefineCommand(request.keepOldData == 1), objects,
                                  [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
                                      // The refinement and the relaxation read every
                                      // corner's point.
                                      if (!orvena::mesh::HasValidCorners(source))
                                          return nullptr;
                                      auto result = std::make_unique<CObjTriMesh>();
                                      // The test is on the entered value, not on the limit: a
                                      // positive value with an average length of 0 still goes to
                                      // the refinement, which refuses the limit 0 and returns -1.
                                      const int status = value > 0.0f
                                                             ? RefineToEdgeLength(source, *result, limit, nullptr)
                                                             : RelaxEdges(source, *result, Circumcircle);
                                      // On failure the result holds a mere copy of the source;
                                      // returning null discards it, so it does not pass for a
                                      // refined mesh.
                                      if (status != 0)
                                          return nullptr;
                                      return result;
                                  });
}

// Unlike the relative command, this one cuts each long edge in a single step and flips nothing: at
// a limit of 0.5 mm an inner edge of 1.2 mm becomes ceil(2.4) = 3 pieces of 0.4 mm.
void CORVARefineMesh::OnRefineMeshAbsolute(const std::vector<CORVAObject*>& objects)
{
    if (!FirstMesh(objects))
        return;
    orvena::platform::SingleParamRequest request{"Refine Mesh", "Max Edge Length:", "mm" + std::string(17, ' '),
                                                 AbsoluteEdgeLengthPreset};
    if (!AskEditParameters(*this, request))
        return;
    const float value = request.value;
    RunObjectCommand<CObjTriMesh>(*this, RefineCommand(request.keepOldData == 1), objects,
                                  [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
                                      // The splitting makes this check itself, but the relaxation
                                      // taken for values of 0 or less reports no error, so it has
                                      // to come before both.
                                      if (!orvena::mesh::HasValidCorners(source))
                                          return nullptr;
                                      auto result = std::make_unique<CObjTriMesh>();
                                      // Border edges get no new points.
                                      const int status = value > 0.0f
                                                             ? SplitLongEdgesParallel(source, *result, value, 1)
                                                             : RelaxEdges(source, *result, Circumcircle);
                                      // A polygon that cannot be triangulated leaves a result with
                                      // only part of the triangles, which must not replace the
                                      // source.
                                      if (status != 0)
                                          return nullptr;
                                      return result;
                                  });
}

// Flips by the smallest-angle criterion, while the refine commands relax by circumcircle when
// given 0 or less. The criterion stays set in this object, so a later refinement by edge length,
// which takes none of its own, uses it too.
void CORVARefineMesh::OnRelaxEdges(const std::vector<CORVAObject*>& objects)
{
    if (!FirstMesh(objects))
        return;
    orvena::platform::KeepOldDataRequest request{"Relax Edges"};
    if (!AskEditParameters(*this, request))
        return;
    // No failure message is set here, which is why the callback logs a rejected mesh by name
    // itself.
    const ObjectCommand command{.undoLabel = "Relax Edges",
                                .statusText = "Relax edges...",
                                .resultStatus = "Relaxed",
                                .keepOldData = request.keepOldData == 1,
                                .copiesDisplayMode = true};
    // The relaxation cannot fail; it reads every corner's point, so a mesh
    // with a corner outside its points is passed over (and logged).
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
        if (!orvena::mesh::HasValidCorners(source)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Relax Edges: a triangle corner of %s lies outside its points\n",
                                      source.GetName().c_str());
            return nullptr;
        }
        auto result = std::make_unique<CObjTriMesh>();
        // The return value can be ignored, as it is 0 in every case.
        RelaxEdges(source, *result, MinimumAngle);
        return result;
    });
}

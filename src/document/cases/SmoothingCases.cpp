// The smoothing, decimation and refinement commands. Each case hands the
// whole primary selection, in its order, to one command of an algorithm
// object made for this run with the dispatcher's document, and leaves, so
// that the views are redrawn. The commands ask for their parameters, check
// the kinds and report their failures themselves.

#include <vector>

#include "document/CaseRecords.h"
#include "document/cases/BuiltInCases.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

namespace {

constexpr const char* Table = "smoothing";

template <class Algorithm>
Case OnSelection(int id, const char* call, void (Algorithm::*command)(const std::vector<CORVAObject*>&))
{
    return {CallRecord(id, Table, call), SelectionCall<Algorithm>(command)};
}

}   // namespace

void AddSmoothingCases(CaseList& list)
{
    // Two "Reduce Mesh" commands: to a distance tolerance, and to a
    // triangle count.
    list.push_back(OnSelection(32874, "CReduceSTLFunc::OnReduceMesh", &CReduceSTLFunc::OnReduceMesh));
    list.push_back(OnSelection(33216, "CORVAMeshReducer::OnReduceMesh", &CORVAMeshReducer::OnReduceMesh));

    list.push_back(OnSelection(33136, "CORVASmoother::OnSmoothPolyline", &CORVASmoother::OnSmoothPolyline));
    list.push_back(OnSelection(33278, "CORVASmoother::OnSmoothCloud", &CORVASmoother::OnSmoothCloud));
    list.push_back(OnSelection(33316, "CORVASmoother::OnSmoothMesh", &CORVASmoother::OnSmoothMesh));
    list.push_back(OnSelection(33395, "CORVASmoother::OnSmoothMeshCurvature", &CORVASmoother::OnSmoothMeshCurvature));
    list.push_back(OnSelection(33441, "CORVASmoother::OnPyramidFilter", &CORVASmoother::OnPyramidFilter));
    list.push_back(OnSelection(33450, "CORVASmoother::OnReduceNoise", &CORVASmoother::OnReduceNoise));
    list.push_back(OnSelection(33452, "CORVASmoother::OnSmoothGeneral", &CORVASmoother::OnSmoothGeneral));

    // The edge length of 33248 is a multiple of each mesh's average edge
    // length, that of 33586 in millimetres.
    list.push_back(OnSelection(33248, "CORVARefineMesh::OnRefineMesh", &CORVARefineMesh::OnRefineMesh));
    list.push_back(OnSelection(33586, "CORVARefineMesh::OnRefineMeshAbsolute", &CORVARefineMesh::OnRefineMeshAbsolute));
    list.push_back(OnSelection(33343, "CORVARefineMesh::OnRelaxEdges", &CORVARefineMesh::OnRelaxEdges));
    list.push_back(
        OnSelection(33251, "CORVACollapseEdge::OnCollapseMeshEdges", &CORVACollapseEdge::OnCollapseMeshEdges));

    list.push_back(OnSelection(33454, "CORVAMeshSharpening::OnSharpenMesh", &CORVAMeshSharpening::OnSharpenMesh));
    list.push_back(OnSelection(33455, "CORVAMeshSharpening::OnFilterMesh", &CORVAMeshSharpening::OnFilterMesh));
}

}   // namespace orvena::document::cases

#include "analysis/curves/CurvatureCommands.h"

#include "analysis/curves/CORVACurvatures.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterCurvatureCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::CurvaturePlot, [](CORVADoc& doc) { CORVACurvatures().PlotCurvature(doc.m_Selection1); }, false);
    CORVADispatcher::Register(
        cmd::VertexHeights, [](CORVADoc& doc) { CORVACurvatures().ShowVertexHeights(doc.m_Selection1); }, false);
    orvena::mesh::SetVertexCurvatureFunction(
        [](CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius) {
            return CORVACurvatures().ComputeVertexCurvatures(mesh, values, maxValue, radius);
        });
}

}   // namespace orvena::analysis

#include "analysis/curves/EdgePathFinderRegistration.h"

#include <memory>

#include "analysis/curves/CORVACalcAStarEC.h"
#include "mesh/meshing/EdgePathFinder.h"

namespace orvena::analysis {

namespace {

class EdgeNodePathFinder : public orvena::mesh::IEdgePathFinder {
public:
    void Initialize(CObjTriMesh& mesh, int nodesPerEdge, bool verbose) override
    {
        m_search.Initialize(&mesh, nodesPerEdge, verbose ? 1 : 0);
    }
    int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint,
                 CObjPtCloud& curve) override
    {
        return m_search.FindPath(fromTriangle, fromPoint, toTriangle, toPoint, curve);
    }
    void ResetSearch() override { m_search.ResetSearch(); }

private:
    CORVACalcAStarEC m_search;
};

}   // namespace

void RegisterEdgePathFinder()
{
    orvena::mesh::SetEdgePathFinderFactory([] { return std::make_unique<EdgeNodePathFinder>(); });
}

}   // namespace orvena::analysis

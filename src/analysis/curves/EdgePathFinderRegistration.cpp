/*
 * Adapts the two A* searches to the path finder interfaces of the mesh library and installs a
 * factory for each. The library thus reaches the searches without depending on their classes. Each
 * adapter owns its search and forwards every call to it, turning bool flags into the 1 or 0 the
 * search takes.
 */
#include "analysis/curves/EdgePathFinderRegistration.h"

#include <memory>

#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CORVACalcAStarEC.h"
#include "mesh/meshing/EdgePathFinder.h"

namespace orvena::analysis {

namespace {

// FindPath is given no mesh, so Initialize has to come first. The search is a member, which lets
// its set-up serve several FindPath calls.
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

// Differs from the edge-node adapter in taking a cost type at set-up, a curvature sign picked from
// a triangle, and a choice per path of whether the cost counts.
class VertexPathFinder : public orvena::mesh::IVertexPathFinder {
public:
    void Initialize(CObjTriMesh& mesh, int costType, bool verbose) override
    {
        m_search.Initialize(&mesh, costType, verbose ? 1 : 0);
    }
    void SelectCurvatureSign(int triangle) override { m_search.SelectCurvatureSign(triangle); }
    int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint, CObjPtCloud& curve,
                 bool useCost) override
    {
        return m_search.FindPath(fromTriangle, fromPoint, toTriangle, toPoint, curve, useCost ? 1 : 0);
    }
    void ResetSearch() override { m_search.ResetSearch(); }

private:
    CORVACalcAStar m_search;
};

}   // namespace

void RegisterEdgePathFinder()
{
    // Every call of the factory makes a separate finder owned by the caller, so two users never
    // share search state.
    orvena::mesh::SetEdgePathFinderFactory([] { return std::make_unique<EdgeNodePathFinder>(); });
}

void RegisterVertexPathFinder()
{
    orvena::mesh::SetVertexPathFinderFactory([] { return std::make_unique<VertexPathFinder>(); });
}

}   // namespace orvena::analysis

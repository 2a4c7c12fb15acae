/*
 * Keeps two independent start-up slots, one for the edge path finder's factory and one for the
 * vertex path finder's, and makes finders from them on request.
 */
#include "mesh/meshing/EdgePathFinder.h"

#include <utility>

namespace orvena::mesh {

namespace {

EdgePathFinderFactory& Installed()
{
    static EdgePathFinderFactory factory;
    return factory;
}

VertexPathFinderFactory& InstalledVertexFinder()
{
    static VertexPathFinderFactory factory;
    return factory;
}

}   // namespace

EdgePathFinderFactory SetEdgePathFinderFactory(EdgePathFinderFactory factory)
{
    // The old factory is moved out before the slot is overwritten, so the caller can restore it.
    EdgePathFinderFactory previous = std::move(Installed());
    Installed() = std::move(factory);
    return previous;
}

std::unique_ptr<IEdgePathFinder> CreateEdgePathFinder()
{
    const EdgePathFinderFactory& factory = Installed();
    // An empty std::function would throw when called, so it is tested first and gives null.
    return factory ? factory() : nullptr;
}

VertexPathFinderFactory SetVertexPathFinderFactory(VertexPathFinderFactory factory)
{
    VertexPathFinderFactory previous = std::move(InstalledVertexFinder());
    InstalledVertexFinder() = std::move(factory);
    return previous;
}

std::unique_ptr<IVertexPathFinder> CreateVertexPathFinder()
{
    const VertexPathFinderFactory& factory = InstalledVertexFinder();
    return factory ? factory() : nullptr;
}

}   // namespace orvena::mesh

// The tray tests run with the program's curve-projection path finders, as the
// application installs them at start-up: the contour projection falls back on
// the edge-node search where no plane section joins two foot points, and the
// clip routines join curve points by the vertex search. A test of the
// finder-less path clears the factories itself and puts these back after it.

#include <gtest/gtest.h>

#include "analysis/curves/EdgePathFinderRegistration.h"
#include "mesh/meshing/EdgePathFinder.h"

namespace {

class ProgramPathFindersEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_edge = orvena::mesh::SetEdgePathFinderFactory({});
        m_vertex = orvena::mesh::SetVertexPathFinderFactory({});
        orvena::analysis::RegisterEdgePathFinder();
        orvena::analysis::RegisterVertexPathFinder();
    }
    void TearDown() override
    {
        orvena::mesh::SetEdgePathFinderFactory(std::move(m_edge));
        orvena::mesh::SetVertexPathFinderFactory(std::move(m_vertex));
    }

private:
    orvena::mesh::EdgePathFinderFactory m_edge;
    orvena::mesh::VertexPathFinderFactory m_vertex;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ProgramPathFindersEnvironment);

}   // namespace

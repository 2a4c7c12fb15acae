#pragma once
// The crown shapes of CrownShapes.h meshed by the crown module's own meshers:
// the shape cloud (tagged ring·65536 + meridian by the meshing), its mesh and,
// for stumps and pontics, the border cloud "ShapeBorder" keeps. For the test
// programs that link the restorations library.

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace orvena::test {

struct MeshedCrownShape {
    CObjPtCloud shape;
    CObjTriMesh mesh;
    CObjPtCloud border;
};

// 0, or -1 when the grid is too small for its pattern.
inline int MakeStumpMesh(MeshedCrownShape& out, int meridians, int rings, const CrownShape& crown = {})
{
    MakeStumpShape(out.shape, meridians, rings, crown);
    return CTovak_Tools().MeshStump(out.shape, out.mesh, out.border);
}

inline int MakePonticMesh(MeshedCrownShape& out, int meridians, int rings, const CrownShape& crown = {})
{
    MakePonticShape(out.shape, meridians, rings, crown);
    return CTovak_Tools().MeshPontic(out.shape, out.mesh, out.border);
}

// No border cloud for a connector.
inline int MakeConnectorMesh(MeshedCrownShape& out, int meridians, int rings, const ConnectorShape& tube = {})
{
    MakeConnectorShape(out.shape, meridians, rings, tube);
    return CTovak_Tools().MeshConnector(out.shape, out.mesh);
}

}   // namespace orvena::test

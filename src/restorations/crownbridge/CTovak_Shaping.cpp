/*
 * Construction, plus a one-point projection that borrows the ring class's code through a ring of
 * zero points.
 */
#include "restorations/crownbridge/CTovak_Shaping.h"

#include "objects/CObjTriMesh.h"

CTovak_Shaping::CTovak_Shaping() = default;
CTovak_Shaping::~CTovak_Shaping() = default;

int CTovak_Shaping::ProjectOntoMesh(CORVAPt& point, CObjTriMesh* mesh)
{
    const CRing ring(0, mesh);
    return ring.ProjectPointOntoMesh(point);
}

/*
 * Binds the mesh-shape command to CTovak_Tools::MeshShapes as a plain selection call, without a
 * request stage of its own.
 */
#include "restorations/crownbridge/CrownShapeCommands.h"

#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

void RegisterCrownShapeCommands()
{
    BindSelectionCall<CTovak_Tools>(cmd::MeshShape, CrownTable, "CTovak_Tools::MeshShapes", &CTovak_Tools::MeshShapes);
}

}   // namespace orvena::restorations

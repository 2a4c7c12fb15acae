#include "volume/booleans/VolumeCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/document/CORVADoc.h"
#include "volume/booleans/CORVAOffsetPolyline.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::volume {

void RegisterVolumeDispatch()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(cmd::Remeshing, [](CORVADoc& doc) { CORVADualContour().OnRemeshing(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::MeshCloudImplicit,
                              [](CORVADoc& doc) { CORVAMeshPoints().OnMeshCloudImplicit(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::OffsetPolyline,
                              [](CORVADoc& doc) { CORVAOffsetPolyline().OffsetPolylineCommand(doc.m_Selection1); });
}

}   // namespace orvena::volume

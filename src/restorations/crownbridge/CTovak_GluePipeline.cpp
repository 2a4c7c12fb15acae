// Bridge glue pipeline: neighbour test, crowns, unions, connectors, repair.
#include "restorations/crownbridge/CTovak_GlueTool.h"

int CTovak_GlueTool::GetGlueProgressTotal(const std::vector<int>& kinds)
{
    int connectors = 0;
    int cements = 0;
    for (int kind : kinds) {
        connectors += kind == TOVAKSHAPETYPE_CONNECTOR ? 1 : 0;
        cements += kind == TOVAKSHAPETYPE_CEMENT ? 1 : 0;
    }
    return 7 * connectors + cements + 2;
}

int CTovak_GlueTool::GlueBridge(std::vector<CObjTriMesh*>&, std::vector<int>&, float, CObjTriMesh&,
                                uint8_t& selfIntersects, GlueBridgeReport*)
{
    m_bCheckSelfIntersection = 1;
    selfIntersects = 0;
    return -1;
}

int CTovak_GlueTool::GlueCementToCoping(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&) { return -1; }

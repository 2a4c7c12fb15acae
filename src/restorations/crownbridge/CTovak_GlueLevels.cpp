// Connector correction levels: the two glue ladders and one glue attempt.
#include "restorations/crownbridge/CTovak_GlueTool.h"

int CTovak_GlueTool::GlueConnectorSeparated(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&, CObjTriMesh&, float,
                                            int& progress, int, int& level)
{
    progress += 6;
    level = -1;
    return -1;
}

int CTovak_GlueTool::GlueConnectorConnected(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&, CObjTriMesh&, float,
                                            int& progress, int, int& level)
{
    progress += 6;
    level = -1;
    return -1;
}

int CTovak_GlueTool::GlueConnectorAtLevel(CObjTriMesh&, CObjTriMesh&, CObjTriMesh*, CObjTriMesh*, uint8_t, int)
{
    return -1;
}

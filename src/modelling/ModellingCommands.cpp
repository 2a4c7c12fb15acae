#include "modelling/ModellingCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CORVA2DModelling.h"
#include "modelling/CORVA3DModelling.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::modelling {

bool StartModelling(CORVADoc& doc, int mode)
{
    CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
    auto* mesh = first && first->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(first) : nullptr;
    if (!mesh || mesh->GetNumTriangles() == 0)
        return false;
    if (mode == CORVA2DModelling::Mode) {
        CORVA2DModelling core;
        core.Start2DModelling(*mesh);
        return true;
    }
    if (mode == CORVA3DModelling::Mode) {
        CORVA3DModelling core;
        core.Start3DModelling(*mesh);
        return true;
    }
    return false;
}

void RegisterModellingCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::Start2DModelling, [](CORVADoc& doc) { StartModelling(doc, CORVA2DModelling::Mode); }, false);
    CORVADispatcher::Register(
        cmd::Start3DModelling, [](CORVADoc& doc) { StartModelling(doc, CORVA3DModelling::Mode); }, false);
}

}   // namespace orvena::modelling

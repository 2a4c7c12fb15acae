/*
 * Starts 2D or 3D modelling on the front object of the selection. RegisterModellingCommands binds
 * a lambda per command that carries its mode into StartModelling. That function checks the object
 * first and then builds the core for the mode and hands it the mesh, so no core is created for an
 * unsuitable selection.
 */
#include "modelling/ModellingCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "modelling/CORVA2DModelling.h"
#include "modelling/CORVA3DModelling.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::modelling {

bool StartModelling(CORVADoc& doc, int mode)
{
    // Only the front entry counts: a mesh selected second, behind some other object, is not looked
    // for.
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
    using orvena::document::CaseEnd;
    // The command opens its modeless parameter dialog and returns; the
    // dispatcher's view update follows while the dialog is open.
    const std::pair<int, const char*> starts[] = {{cmd::Start2DModelling, "CORVA2DModelling::Start2DModelling"},
                                                  {cmd::Start3DModelling, "CORVA3DModelling::Start3DModelling"}};
    for (const auto& [id, call] : starts) {
        const int mode = id == cmd::Start2DModelling ? CORVA2DModelling::Mode : CORVA3DModelling::Mode;
        // The mode is captured by value because the binding outlives the loop. The result of
        // StartModelling is dropped, so a refused selection also ends in Leave.
        CORVADispatcher::Bind(orvena::document::CallRecord(id, "modelling", call), [mode](CORVADoc& doc) {
            StartModelling(doc, mode);
            return CaseEnd::Leave;
        });
    }
}

}   // namespace orvena::modelling

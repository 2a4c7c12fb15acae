#include "restorations/cast/RemovePenetrationCommand.h"

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastFinalize.h"

namespace orvena::restorations {

void RegisterRemovePenetrationCommand()
{
    orvena::document::CommandCase record;
    record.id = cmd::RemovePenetration;
    record.table = "cast";
    record.pattern = orvena::document::CasePattern::Call;
    record.call = "CCastFinalize::RemovePenetration";
    record.ending = "leaves";
    CORVADispatcher::Bind(std::move(record), [](CORVADoc& doc) {
        CCastFinalize finalize;
        finalize.m_pDoc = &doc;
        // The antagonist is never selected: the first unlocked object of
        // that exact name. Without one there is nothing to subtract.
        auto* antagonist = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName(AntagonistName));
        if (!antagonist) {
            finalize.ShowTableMessage(CCastFinalize::RemovePenetrationFailedString, "Removing penetration failed!");
            return orvena::document::CaseEnd::Leave;
        }
        finalize.RemovePenetration(antagonist, doc.m_Selection1);
        return orvena::document::CaseEnd::Leave;
    });
}

}   // namespace orvena::restorations

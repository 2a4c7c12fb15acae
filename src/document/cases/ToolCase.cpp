#include "document/cases/ToolCase.h"

#include <utility>

#include "document/CaseRecords.h"

namespace orvena::document::cases {

CORVADispatcher::CaseHandler StagedTool(const CommandCase& record, CORVADispatcher::CaseHandler finalStage)
{
    // The frame's staged handler leaves at a stage without a request or a
    // final step; a tool case does nothing there, without the update.
    CORVADispatcher::CaseHandler staged = CORVADispatcher::Staged(record, std::move(finalStage));
    return [staged = std::move(staged)](CORVADoc& doc) {
        staged(doc);
        return CaseEnd::Return;
    };
}

}   // namespace orvena::document::cases

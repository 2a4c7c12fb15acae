#include "document/cases/ToolCase.h"

#include <utility>

#include "document/cases/SelectionCall.h"

namespace orvena::document::cases {

CommandCase ToolRecord(int id, std::string table, std::string toolClass, int toolTemplate)
{
    CommandCase record = CallRecord(id, std::move(table), std::move(toolClass));
    record.pattern = CasePattern::Tool;
    record.ending = "returns";
    record.toolTemplate = toolTemplate;
    return record;
}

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

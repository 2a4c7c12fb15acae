/*
 * Builds CommandCase values for the three case patterns and binds staged cases to the dispatcher.
 * The builders take their strings and lists by value, move them into the returned record and touch
 * no shared state; only BindStaged reaches CORVADispatcher.
 */
#include "document/CaseRecords.h"

#include <utility>

namespace orvena::document {

CommandCase CallRecord(int id, std::string table, std::string call, std::string ending)
{
    // Designated initialisers must keep the declaration order of CommandCase; fields left out keep
    // their defaults, here toolTemplate 0 and needs Selections.
    return {.id = id,
            .table = std::move(table),
            .pattern = CasePattern::Call,
            .requests = {},
            .call = std::move(call),
            .ending = std::move(ending)};
}

CaseRequest Request(int atStage, std::string prompt, std::vector<int> kinds, int mode, LeaveOut leaveOut)
{
    return {.atStage = atStage,
            .prompt = std::move(prompt),
            .kinds = std::move(kinds),
            .mode = mode,
            .leaveOut = leaveOut};
}

std::string RequestEnding(std::size_t requestCount)
{
    // Chosen by the count alone, without looking at atStage: one request gives the second text,
    // two give the first.
    return requestCount > 1 ? "returns at stages 1 and 2, leaves at every other stage"
                            : "returns at stage 1, leaves at every other stage";
}

CommandCase RequestRecord(int id, std::string table, std::vector<CaseRequest> requests, std::string call,
                          std::string ending, int toolTemplate)
{
    // Must come before the return below, which moves requests away and would leave no reliable
    // size to read.
    if (ending.empty())
        ending = RequestEnding(requests.size());
    return {.id = id,
            .table = std::move(table),
            .pattern = CasePattern::Request,
            .requests = std::move(requests),
            .call = std::move(call),
            .ending = std::move(ending),
            .toolTemplate = toolTemplate};
}

CommandCase ToolRecord(int id, std::string table, std::string toolClass, int toolTemplate, std::string ending)
{
    // The tool class goes into the call field; needs stays Selections, so a tool meant for an
    // empty document needs it changed on the returned record.
    return {.id = id,
            .table = std::move(table),
            .pattern = CasePattern::Tool,
            .requests = {},
            .call = std::move(toolClass),
            .ending = std::move(ending),
            .toolTemplate = toolTemplate};
}

void BindStaged(const CommandCase& record, CORVADispatcher::CaseHandler finalStage)
{
    // One record feeds both calls, so the staged handler and the binding describe the same
    // requests.
    CORVADispatcher::Bind(record, CORVADispatcher::Staged(record, std::move(finalStage)));
}

}   // namespace orvena::document

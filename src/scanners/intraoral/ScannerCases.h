#pragma once
// How the scan modules bind their dispatcher cases: each case's record beside
// its handler (CORVADispatcher::Bind). The module objects a handler uses are
// made for one run and given the dispatched document; none keeps state from
// one dispatch to the next. The intraoral folder holds these helpers because
// it is the lowest of the scan modules: the Velkor and out-of-core ones bind
// theirs with them too.

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/SelectionCall.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::scanners {

inline constexpr const char* IntraoralTable = "intraoral";
inline constexpr const char* VelkorTable = "velkor";
inline constexpr const char* OutOfCoreTable = "outofcore";

// A case that asks once, at stage 1, and runs at stage 2.
inline constexpr const char* AsksOnceEnding = "returns at stage 1, leaves at every other stage";

using SelectionList = std::vector<CORVAObject*>;

// Pattern (a): `method` of a module object made for the run, called with the
// primary selection; the case leaves.
template <class Module, class Owner>
void BindSelectionCall(int id, const char* table, std::string call, void (Owner::*method)(const SelectionList&))
{
    auto bound =
        orvena::document::cases::SelectionCall<Module>(orvena::document::cases::CallRecord(id, table, std::move(call)),
                                                       method);
    CORVADispatcher::Bind(std::move(bound.record), std::move(bound.handler));
}

// One request of a case.
inline orvena::document::CaseRequest Request(int atStage, std::string prompt, std::vector<int> kinds, int mode,
                                             orvena::document::LeaveOut leaveOut)
{
    return {.atStage = atStage,
            .prompt = std::move(prompt),
            .kinds = std::move(kinds),
            .mode = mode,
            .leaveOut = leaveOut};
}

// The record of a case that asks for further objects before its call.
inline orvena::document::CommandCase RequestRecord(int id, const char* table,
                                                   std::vector<orvena::document::CaseRequest> requests,
                                                   std::string call, std::string ending = AsksOnceEnding)
{
    return {.id = id,
            .table = table,
            .pattern = orvena::document::CasePattern::Request,
            .requests = std::move(requests),
            .call = std::move(call),
            .ending = std::move(ending)};
}

// The record of a case that opens a tool on the primary selection.
inline orvena::document::CommandCase ToolRecord(int id, const char* table, std::string tool, int toolTemplate)
{
    return {.id = id,
            .table = table,
            .pattern = orvena::document::CasePattern::Tool,
            .requests = {},
            .call = std::move(tool),
            .ending = "returns",
            .toolTemplate = toolTemplate};
}

// Binds a request case: it asks at each stage with a request, runs
// `finalStage` at the stage after the last and leaves at any other.
inline void BindStaged(const orvena::document::CommandCase& record, CORVADispatcher::CaseHandler finalStage)
{
    CORVADispatcher::Bind(record, CORVADispatcher::Staged(record, std::move(finalStage)));
}

// The final stage of most request cases: `method` with the primary and the
// secondary selection, then `end`.
template <class Module, class Owner>
CORVADispatcher::CaseHandler BothSelections(void (Owner::*method)(const SelectionList&, const SelectionList&),
                                            orvena::document::CaseEnd end = orvena::document::CaseEnd::Leave)
{
    return [method, end](CORVADoc& doc) {
        Module module;
        module.m_pDoc = &doc;
        (module.*method)(doc.m_Selection1, doc.m_Selection2);
        return end;
    };
}

}   // namespace orvena::scanners

#pragma once
// What the crown-and-bridge module's dispatcher cases are bound with: their
// records (command table "crown" for the shape and coping commands, "glue"
// for the bridge element glue commands), the requests for one further
// object, the first object of a selection as the methods take it, and the
// offset-table cases that never redraw the views.

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/SelectionCall.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::restorations {

inline constexpr const char* CrownTable = "crown";
inline constexpr const char* GlueTable = "glue";

// Pattern (a): `Algorithm`'s method on the primary selection, whole and in
// its order, on an algorithm object of this run's own; the case leaves.
template <class Algorithm>
void BindSelectionCall(int id, const char* table, const char* call,
                       void (Algorithm::*method)(const std::vector<CORVAObject*>&))
{
    orvena::document::cases::Case c =
        orvena::document::cases::SelectionCall<Algorithm>(orvena::document::cases::CallRecord(id, table, call), method);
    CORVADispatcher::Bind(std::move(c.record), std::move(c.handler));
}

// A request for a further group of type code `kind` made at `atStage`.
inline orvena::document::CaseRequest KindRequest(int atStage, std::string prompt, int kind, int mode,
                                                 orvena::document::LeaveOut leaveOut)
{
    return {.atStage = atStage, .prompt = std::move(prompt), .kinds = {kind}, .mode = mode, .leaveOut = leaveOut};
}

// Pattern (b): the requests in stage order, then `call` at the stage after
// the last.
inline orvena::document::CommandCase RequestRecord(int id, const char* table,
                                                   std::vector<orvena::document::CaseRequest> requests,
                                                   std::string call, std::string ending)
{
    return {.id = id,
            .table = table,
            .pattern = orvena::document::CasePattern::Request,
            .requests = std::move(requests),
            .call = std::move(call),
            .ending = std::move(ending)};
}

// The ending of a request case whose last stage leaves, in the records' words.
inline std::string RequestEnding(size_t requestCount)
{
    return requestCount > 1 ? "returns at stages 1 and 2, leaves at every other stage"
                            : "returns at stage 1, leaves at every other stage";
}

// Binds a request case: it asks at each stage that has a request and runs
// `finalStage` at the stage after the last.
inline void BindStaged(const orvena::document::CommandCase& record, CORVADispatcher::CaseHandler finalStage)
{
    CORVADispatcher::Bind(record, CORVADispatcher::Staged(record, std::move(finalStage)));
}

// The offset-table cases: their method has opened the display tool, which
// draws the offsets itself, so no stage updates the views.
inline CORVADispatcher::CaseHandler WithoutViewUpdate(CORVADispatcher::CaseHandler handler)
{
    return [handler = std::move(handler)](CORVADoc& doc) {
        handler(doc);
        return orvena::document::CaseEnd::Return;
    };
}

// The first object of a selection as `Object`, or null (none, or another
// kind); the methods read null as "not given".
template <class Object>
Object* FirstAs(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<Object*>(selection.front());
}

}   // namespace orvena::restorations

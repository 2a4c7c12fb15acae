#pragma once
// How every command table builds its case records and binds the cases that
// share a shape: the built-in table and the libraries above the document
// alike, so that a record of one shape reads the same wherever it is made.
//
// Records: a call (pattern (a), an algorithm call on the primary selection),
// a request case (pattern (b), further groups asked for before the call) and
// a tool (pattern (c), a modeless tool dialog). Binders: a call of a command
// method on an algorithm object made for one run, and a staged request case.
//
// User-interface thread only (the binders).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::document {

// Pattern (a) in `table`: `call` on the primary selection; the case leaves
// unless `ending` says otherwise.
CommandCase CallRecord(int id, std::string table, std::string call, std::string ending = "leaves");

// A request made at `atStage` for objects of the type codes `kinds`, in the
// order the request appends them; `mode` 0 asks for one or more objects, 1
// for exactly one.
CaseRequest Request(int atStage, std::string prompt, std::vector<int> kinds, int mode, LeaveOut leaveOut);

// The ending of a request case that returns at each stage with a request and
// leaves at every other: "returns at stage 1, leaves at every other stage",
// or with more than one request "returns at stages 1 and 2, ...".
std::string RequestEnding(std::size_t requestCount);

// Pattern (b) in `table`: `requests` in stage order, then `call` at the stage
// after the last. Without an `ending` the record takes RequestEnding of its
// request count. A case that ends in a tool names the tool's template.
CommandCase RequestRecord(int id, std::string table, std::vector<CaseRequest> requests, std::string call,
                          std::string ending = {}, int toolTemplate = 0);

// Pattern (c) in `table`: opens `toolClass` on `toolTemplate`; the case
// returns unless `ending` says otherwise.
CommandCase ToolRecord(int id, std::string table, std::string toolClass, int toolTemplate,
                       std::string ending = "returns");

// Runs `run` on an `Algorithm` made for this run only (its state never
// reaches a later dispatch, a nested dispatch has its own), given the
// dispatched document where the algorithm lets it be set; otherwise it takes
// the program's. Returns what `run` returns.
template <class Algorithm, class Run>
decltype(auto) WithAlgorithm(CORVADoc& doc, Run&& run)
{
    Algorithm algorithm;
    if constexpr (requires { algorithm.m_pDoc = &doc; })
        algorithm.m_pDoc = &doc;
    return std::forward<Run>(run)(algorithm);
}

// The handler of pattern (a): `method` of an `Algorithm` made for the run
// (WithAlgorithm), called with the primary selection, whole and in its
// order; the case leaves, so the view update follows. `Owner` is the class
// that declares the method (a base for shared commands); what the method
// returns is its own business (it reports failures itself).
template <class Algorithm, class Owner, class Result>
CORVADispatcher::CaseHandler SelectionCall(Result (Owner::*method)(const std::vector<CORVAObject*>&))
{
    return [method](CORVADoc& doc) {
        WithAlgorithm<Algorithm>(doc, [&doc, method](Algorithm& algorithm) { (algorithm.*method)(doc.m_Selection1); });
        return CaseEnd::Leave;
    };
}

// Binds pattern (a) with its CallRecord.
template <class Algorithm, class Owner, class Result>
void BindSelectionCall(int id, std::string table, std::string call,
                       Result (Owner::*method)(const std::vector<CORVAObject*>&))
{
    CORVADispatcher::Bind(CallRecord(id, std::move(table), std::move(call)), SelectionCall<Algorithm>(method));
}

// Binds a request case: it asks at each stage with a request, runs
// `finalStage` at the stage after the last and leaves at any other.
void BindStaged(const CommandCase& record, CORVADispatcher::CaseHandler finalStage);

}   // namespace orvena::document

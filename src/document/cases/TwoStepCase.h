#pragma once
// A case on two groups of objects: the primary selection is the first; at
// stage 1 the case asks for the second group (one request, one type code)
// and returns; at stage 2 it runs on both groups and leaves; at any other
// stage it only leaves. The built-in tables and the libraries that bind
// their own cases share it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"

class CORVADoc;
class CORVAObject;

namespace orvena::document::cases {

struct SecondGroup {
    std::string prompt;
    int kind = 0;
    int mode = 0;   // 0 one or more objects, 1 exactly one
    LeaveOut leaveOut = LeaveOut::None;
};

inline CommandCase TwoStepRecord(int id, std::string table, SecondGroup second, std::string call)
{
    return {.id = id,
            .table = std::move(table),
            .pattern = CasePattern::Request,
            .requests = {CaseRequest{.atStage = 1,
                                     .prompt = std::move(second.prompt),
                                     .kinds = {second.kind},
                                     .mode = second.mode,
                                     .leaveOut = second.leaveOut}},
            .call = std::move(call),
            .ending = "returns at stage 1, leaves at every other stage"};
}

inline CORVADispatcher::CaseHandler TwoStepHandler(const CommandCase& record, std::function<void(CORVADoc&)> run)
{
    return CORVADispatcher::Staged(record, [run = std::move(run)](CORVADoc& doc) {
        run(doc);
        return CaseEnd::Leave;
    });
}

// Binds such a case (for the libraries that bind their own).
inline void BindTwoStep(const CommandCase& record, std::function<void(CORVADoc&)> run)
{
    CORVADispatcher::Bind(record, TwoStepHandler(record, std::move(run)));
}

// Runs `run` on an algorithm object made for this call only, given the
// dispatched document where it lets it be set.
template <class Algorithm, class Run>
void WithAlgorithm(CORVADoc& doc, Run run)
{
    Algorithm algorithm;
    if constexpr (requires { algorithm.m_pDoc = &doc; })
        algorithm.m_pDoc = &doc;
    run(algorithm);
}

inline CORVAObject* FirstOf(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : selection.front();
}

}   // namespace orvena::document::cases

#pragma once
// The commonest built-in case: one command method of an algorithm object
// made for this run only (its state never reaches a later dispatch, a nested
// dispatch has its own), given the dispatched document and called with the
// primary selection, whole and in its order; the case leaves, so the view
// update follows.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "document/CommandCase.h"
#include "document/cases/BuiltInCases.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::document::cases {

// The record of such a case: pattern (a), ending "leaves".
inline CommandCase CallRecord(int id, std::string table, std::string call)
{
    CommandCase record;
    record.id = id;
    record.table = std::move(table);
    record.pattern = CasePattern::Call;
    record.call = std::move(call);
    record.ending = "leaves";
    return record;
}

// `Algorithm` is the object the method runs on; `Owner` the class that
// declares the method (a base for the shared fit commands).
template <class Algorithm, class Owner>
Case SelectionCall(CommandCase record, void (Owner::*method)(const std::vector<CORVAObject*>&))
{
    return {std::move(record), [method](CORVADoc& doc) {
                Algorithm algorithm;
                // The dispatched document, where the algorithm lets it be set;
                // otherwise it takes the program's.
                if constexpr (requires { algorithm.m_pDoc = &doc; })
                    algorithm.m_pDoc = &doc;
                (algorithm.*method)(doc.m_Selection1);
                return CaseEnd::Leave;
            }};
}

// Several such cases on one algorithm class, one row each.
template <class Algorithm>
struct SelectionCallRow {
    int id;
    const char* call;
    void (Algorithm::*method)(const std::vector<CORVAObject*>&);
};

template <class Algorithm>
void AddSelectionCalls(CaseList& list, const std::string& table,
                       std::initializer_list<SelectionCallRow<Algorithm>> rows)
{
    for (const SelectionCallRow<Algorithm>& row : rows)
        list.push_back(SelectionCall<Algorithm>(CallRecord(row.id, table, row.call), row.method));
}

}   // namespace orvena::document::cases

#pragma once
// A case on two groups of objects: the primary selection is the first; at
// stage 1 the case asks for the second group (its record's one request) and
// returns; at stage 2 it runs on both groups and leaves; at any other stage
// it only leaves. The built-in tables and the libraries that bind their own
// cases share it; the record is a RequestRecord with one request.

#include <functional>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/cases/BuiltInCases.h"

class CORVADoc;
class CORVAObject;

namespace orvena::document::cases {

inline CORVADispatcher::CaseHandler TwoStepHandler(const CommandCase& record, std::function<void(CORVADoc&)> run)
{
    return CORVADispatcher::Staged(record, [run = std::move(run)](CORVADoc& doc) {
        run(doc);
        return CaseEnd::Leave;
    });
}

// Such a case for the built-in table.
inline Case TwoStep(CommandCase record, std::function<void(CORVADoc&)> run)
{
    CORVADispatcher::CaseHandler handler = TwoStepHandler(record, std::move(run));
    return {std::move(record), std::move(handler)};
}

// Binds such a case (for the libraries that bind their own).
inline void BindTwoStep(const CommandCase& record, std::function<void(CORVADoc&)> run)
{
    CORVADispatcher::Bind(record, TwoStepHandler(record, std::move(run)));
}

inline CORVAObject* FirstOf(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : selection.front();
}

}   // namespace orvena::document::cases

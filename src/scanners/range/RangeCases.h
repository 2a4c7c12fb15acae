#pragma once
// The range-scan module's dispatcher cases, bound at start-up by the
// module's command files: each passes the primary selection on unchanged and
// checks nothing (the called operation reports what it cannot use). A call
// case runs one command method of an algorithm object made for that run and
// leaves, so the view update follows; a tool case opens its modeless tool on
// the primary selection and returns without the update.

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/SelectionCall.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::scanners {

constexpr const char* RangeTable = "range";

// `call` names the method as "Class::Method"; what the method returns is its
// own business (it reports failures itself).
template <class Algorithm, class Result>
void BindRangeCall(int id, const char* call, Result (Algorithm::*method)(const std::vector<CORVAObject*>&))
{
    CORVADispatcher::Bind(orvena::document::cases::CallRecord(id, RangeTable, call), [method](CORVADoc& doc) {
        Algorithm algorithm;
        algorithm.m_pDoc = &doc;
        (algorithm.*method)(doc.m_Selection1);
        return orvena::document::CaseEnd::Leave;
    });
}

// `open` constructs the tool, hands it the objects, creates and shows it.
template <class Open>
void BindRangeTool(int id, const char* tool, int toolTemplate, Open open)
{
    orvena::document::CommandCase record;
    record.id = id;
    record.table = RangeTable;
    record.pattern = orvena::document::CasePattern::Tool;
    record.call = tool;
    record.ending = "returns";
    record.toolTemplate = toolTemplate;
    CORVADispatcher::Bind(std::move(record), [open](CORVADoc& doc) {
        open(doc.m_Selection1);
        return orvena::document::CaseEnd::Return;
    });
}

}   // namespace orvena::scanners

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
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::scanners {

constexpr const char* RangeTable = "range";

// The calls bind with BindSelectionCall: what the method returns is its own
// business (it reports failures itself).
using orvena::document::BindSelectionCall;

// `open` constructs the tool, hands it the objects, creates and shows it.
template <class Open>
void BindRangeTool(int id, const char* tool, int toolTemplate, Open open)
{
    CORVADispatcher::Bind(orvena::document::ToolRecord(id, RangeTable, tool, toolTemplate), [open](CORVADoc& doc) {
        open(doc.m_Selection1);
        return orvena::document::CaseEnd::Return;
    });
}

}   // namespace orvena::scanners

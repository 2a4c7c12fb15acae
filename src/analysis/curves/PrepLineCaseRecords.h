#pragma once
// The records of the preparation-line, curve and stump commands' cases, as
// the libraries that own those commands bind them (CORVADispatcher::Bind).

#include <string>
#include <utility>

#include "document/CommandCase.h"

namespace orvena::analysis {

inline constexpr const char* PrepLineTable = "prepline";

// An algorithm call on the primary selection that leaves the switch.
inline orvena::document::CommandCase PrepLineCall(int id, std::string call)
{
    orvena::document::CommandCase record;
    record.id = id;
    record.table = PrepLineTable;
    record.call = std::move(call);
    record.ending = "leaves";
    return record;
}

// A case that opens a tool from `toolTemplate`.
inline orvena::document::CommandCase PrepLineTool(int id, std::string call, std::string ending, int toolTemplate)
{
    orvena::document::CommandCase record;
    record.id = id;
    record.table = PrepLineTable;
    record.pattern = orvena::document::CasePattern::Tool;
    record.call = std::move(call);
    record.ending = std::move(ending);
    record.toolTemplate = toolTemplate;
    return record;
}

}   // namespace orvena::analysis

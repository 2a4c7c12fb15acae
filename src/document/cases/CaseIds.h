#pragma once
// The ids that have a dispatcher case, by command table: what the start-up
// check and the tables' tests hold the bindings to.

#include <string>
#include <vector>

namespace orvena::document::cases {

struct CaseTable {
    std::string name;       // as in CommandCase::table
    std::vector<int> ids;   // ascending
};

// The nineteen command tables in the order of the dispatcher's documentation.
const std::vector<CaseTable>& CaseTables();
// Every id with a case, ascending.
std::vector<int> AllCaseIds();
// The table of that name, or null.
const CaseTable* FindCaseTable(const std::string& name);

}   // namespace orvena::document::cases

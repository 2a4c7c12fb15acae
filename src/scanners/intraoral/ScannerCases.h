#pragma once
// How the scan modules bind their dispatcher cases: each case's record beside
// its handler (CORVADispatcher::Bind). The module objects a handler uses are
// made for one run and given the dispatched document; none keeps state from
// one dispatch to the next. The intraoral folder holds these helpers because
// it is the lowest of the scan modules: the Velkor and out-of-core ones bind
// theirs with them too.

#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "objects/document/CORVADoc.h"

class CORVAObject;

namespace orvena::scanners {

inline constexpr const char* IntraoralTable = "intraoral";
inline constexpr const char* VelkorTable = "velkor";
inline constexpr const char* OutOfCoreTable = "outofcore";

using SelectionList = std::vector<CORVAObject*>;

// The records and binders every command table shares.
using orvena::document::BindSelectionCall;
using orvena::document::BindStaged;
using orvena::document::Request;
using orvena::document::RequestRecord;
using orvena::document::ToolRecord;

// The final stage of most request cases: `method` with the primary and the
// secondary selection, then `end`.
template <class Module, class Owner>
CORVADispatcher::CaseHandler BothSelections(void (Owner::*method)(const SelectionList&, const SelectionList&),
                                            orvena::document::CaseEnd end = orvena::document::CaseEnd::Leave)
{
    return [method, end](CORVADoc& doc) {
        orvena::document::WithAlgorithm<Module>(doc, [&doc, method](Module& module) {
            (module.*method)(doc.m_Selection1, doc.m_Selection2);
        });
        return end;
    };
}

}   // namespace orvena::scanners

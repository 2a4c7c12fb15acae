#pragma once
// A probe bound in the dispatcher's place of a command: the tests of the
// selection protocol see which selections reach the command, without any
// table case behind it.

#include <functional>
#include <utility>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"

class CORVADoc;

namespace orvena::test {

// Binds `run` for the id with a record of its id and ending only. The case
// leaves the switch (one view update) when `leaves`, else it returns.
inline void BindProbe(int id, std::function<void(CORVADoc&)> run, bool leaves = true)
{
    orvena::document::CommandCase record;
    record.id = id;
    record.ending = leaves ? "leaves" : "returns";
    CORVADispatcher::Bind(std::move(record), [run = std::move(run), leaves](CORVADoc& doc) {
        run(doc);
        return leaves ? orvena::document::CaseEnd::Leave : orvena::document::CaseEnd::Return;
    });
}

}   // namespace orvena::test

#pragma once
// The record of one dispatcher case, kept as data beside its binding: what
// the case asks for at each stage, what it calls and how it ends. The
// dispatcher runs a case's requests from its record (CORVADispatcher::Ask),
// applies the empty-selection rule from it, and the command tables' tests
// read it back.

#include <string>
#include <vector>

namespace orvena::document {

// How one run of a case ends: leaving the switch gives the dispatcher's one
// view update (hint 1), returning gives none.
enum class CaseEnd { Leave, Return };

// (a) an algorithm call on the primary selection, (b) a further group of
// objects asked for first, (c) a modeless tool dialog.
enum class CasePattern { Call, Request, Tool };

// The objects a request leaves out of its candidates. PrimaryAndSecondary is
// a temporary list, primary then secondary, made for the request only.
enum class LeaveOut { None, Primary, Secondary, PrimaryAndSecondary };

// A request for the next group of objects, made at `atStage` (1 asks for the
// secondary selection, 2 for the third).
struct CaseRequest {
    int atStage = 1;
    std::string prompt;
    std::vector<int> kinds;   // type codes, in the order the request appends them
    int mode = 0;             // 0 one or more objects, 1 exactly one
    LeaveOut leaveOut = LeaveOut::None;
};

// Which selections a case needs before it may do anything. Selections: the
// primary one at stage 1, and at a later stage every selection up to it (a
// request case at its final stage needs the groups it asked for). Nothing:
// the case runs on an empty document too (a tool without an object list).
enum class CaseNeeds { Selections, Nothing };

struct CommandCase {
    int id = 0;
    std::string table;   // the command table the case stands in ("display", "fit", ...)
    CasePattern pattern = CasePattern::Call;
    std::vector<CaseRequest> requests;
    std::string call;       // what the case calls ("CORVAMeshFunc::AlignNormalsCommand")
    std::string ending;     // how it ends, in words ("leaves", "returns", "leaves for a result >= 0")
    int toolTemplate = 0;   // tool cases: the template of the tool's window
    CaseNeeds needs = CaseNeeds::Selections;
};

}   // namespace orvena::document

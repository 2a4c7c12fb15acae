/*
 * Keeps one process-wide table from command id to case and runs the case a document has pending.
 * The table is filled with the built-in cases on first use, and Bind then adds or replaces
 * entries. Dispatch takes the id and stage from the document, drops stale selections, checks that
 * the needed ones hold something and calls the handler. A handler made by Staged either asks for
 * the next group, which leads back into Dispatch one stage later, or runs its final step.
 */
#include "document/CORVADispatcher.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "document/cases/BuiltInCases.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace {

using orvena::document::CaseEnd;
using orvena::document::CaseNeeds;
using orvena::document::CasePattern;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// One bound case: its record, its handler and how often its id was bound.
struct Entry {
    CommandCase record;
    CORVADispatcher::CaseHandler handler;
};

// Unregister erases from cases alone, so an id that is bound, unregistered and bound again has a
// count of 2.
struct Bindings {
    std::map<int, std::shared_ptr<const Entry>> cases;
    std::map<int, int> counts;
    std::map<int, int> builtIn;   // how often the built-in table binds each id
};

void Put(Bindings& bindings, CommandCase record, CORVADispatcher::CaseHandler handler)
{
    const int id = record.id;
    bindings.cases[id] = std::make_shared<const Entry>(Entry{std::move(record), std::move(handler)});
    ++bindings.counts[id];
}

Bindings& Table()
{
    // Filled through a list and Put rather than Bind: Bind calls Table and would re-enter this
    // static during its own initialisation.
    static Bindings bindings = [] {
        Bindings b;
        orvena::document::cases::CaseList list;
        orvena::document::cases::AddBuiltInCases(list);
        for (auto& c : list)
            Put(b, std::move(c.record), std::move(c.handler));
        b.builtIn = b.counts;
        return b;
    }();
    return bindings;
}

// The selections a case needs at the document's stage: the primary one, and
// for a request case every selection up to the stage it has reached.
bool HasNeededSelections(CORVADoc& doc, const CommandCase& record)
{
    if (record.needs == CaseNeeds::Nothing)
        return true;
    int needed = 1;
    if (record.pattern == CasePattern::Request) {
        const int last = static_cast<int>(record.requests.size()) + 1;
        // With two requests last is 3: stage 2 checks selections 1 and 2, a stage of 0 still
        // checks the first, and a stage of 7 stops at 3.
        needed = std::clamp(doc.m_nSelectionSlot, 1, std::max(1, last));
    }
    for (int slot = 1; slot <= needed; ++slot) {
        const std::vector<CORVAObject*>* selection = doc.GetSelection(slot);
        if (!selection || selection->empty())
            return false;
    }
    return true;
}

}   // namespace

void CORVADispatcher::Bind(CommandCase record, CaseHandler handler)
{
    // An empty handler unbinds the id; its count stays as it was.
    if (!handler) {
        Unregister(record.id);
        return;
    }
    Put(Table(), std::move(record), std::move(handler));
}

void CORVADispatcher::Unregister(int commandId) { Table().cases.erase(commandId); }

bool CORVADispatcher::IsRegistered(int commandId) { return Table().cases.count(commandId) != 0; }

// The pointer leads into the table's entry, so don't keep it across a Bind or Unregister of the
// same id.
const CommandCase* CORVADispatcher::Record(int commandId)
{
    const auto it = Table().cases.find(commandId);
    return it == Table().cases.end() ? nullptr : &it->second->record;
}

std::vector<int> CORVADispatcher::BoundIds()
{
    std::vector<int> ids;
    ids.reserve(Table().cases.size());
    for (const auto& [id, entry] : Table().cases)
        ids.push_back(id);
    return ids;
}

int CORVADispatcher::BindCount(int commandId)
{
    const auto it = Table().counts.find(commandId);
    return it == Table().counts.end() ? 0 : it->second;
}

// Only the counts go back; the cases stay bound. A library id counted once drops to 0 and returns
// to 1 when bound again. If it is not bound again, CheckBindings reports it as bound 0 times.
void CORVADispatcher::BeginStartUp() { Table().counts = Table().builtIn; }

std::vector<std::string> CORVADispatcher::CheckBindings(const std::vector<int>& ids)
{
    std::vector<std::string> problems;
    for (const int id : ids) {
        const bool bound = IsRegistered(id);
        const int count = BindCount(id);
        if (!bound)
            problems.push_back("Command " + std::to_string(id) + " is not bound");
        else if (count != 1)
            problems.push_back("Command " + std::to_string(id) + " is bound " + std::to_string(count) + " times");
    }
    return problems;
}

bool CORVADispatcher::Dispatch(CORVADoc& doc)
{
    const int id = doc.m_nCommandId;
    const auto& cases = Table().cases;
    const auto it = id >= FirstCommandId && id <= LastCommandId ? cases.find(id) : cases.end();
    if (it == cases.end()) {
        doc.UpdateAllViews(1);
        return false;
    }
    // Held: the case may rebind commands or gather a further selection
    // whose dispatch reaches this table again.
    const std::shared_ptr<const Entry> entry = it->second;
    // Has to come before the check below, which looks only at whether a selection is empty and not
    // at whether its objects still exist.
    doc.DropStaleSelections();
    if (!HasNeededSelections(doc, entry->record)) {
        GetMonitor()->Log("Command " + std::to_string(id) + ": nothing selected at stage " +
                          std::to_string(doc.m_nSelectionSlot) + "\n");
        doc.UpdateAllViews(1);
        return false;
    }
    if (entry->handler(doc) == CaseEnd::Leave)
        doc.UpdateAllViews(1);
    return true;
}

const orvena::document::CaseRequest* CORVADispatcher::RequestAt(const CommandCase& record, int stage)
{
    for (const auto& request : record.requests)
        if (request.atStage == stage)
            return &request;
    return nullptr;
}

CaseEnd CORVADispatcher::Ask(CORVADoc& doc, const CommandCase& record)
{
    const orvena::document::CaseRequest* request = RequestAt(record, doc.m_nSelectionSlot);
    if (!request)
        return CaseEnd::Return;
    // The objects to leave out, copied: the nested dispatch may store a
    // new selection while the gathering still reads them.
    std::vector<CORVAObject*> leaveOut;
    switch (request->leaveOut) {
    case LeaveOut::None:
        break;
    case LeaveOut::Primary:
        leaveOut = doc.m_Selection1;
        break;
    case LeaveOut::Secondary:
        leaveOut = doc.m_Selection2;
        break;
    case LeaveOut::PrimaryAndSecondary:
        leaveOut = doc.m_Selection1;
        leaveOut.insert(leaveOut.end(), doc.m_Selection2.begin(), doc.m_Selection2.end());
        break;
    }
    // The list is a local, which suffices because SelectObjectsAndRun reads it only while
    // collecting candidates, before any dispatch or dialog. Modes 2 and 3 collect by visibility
    // and ignore it.
    doc.SelectObjectsAndRun(request->prompt, request->kinds, record.id, request->atStage + 1, request->mode,
                            request->leaveOut == LeaveOut::None ? nullptr : &leaveOut);
    return CaseEnd::Return;
}

CORVADispatcher::CaseHandler CORVADispatcher::Staged(const CommandCase& record, CaseHandler finalStage)
{
    // Assumes the requests sit at stages 1, 2 and so on without gaps: two requests make stage 3
    // the final one, and none makes it stage 1.
    const int last = static_cast<int>(record.requests.size()) + 1;
    return [record, last, finalStage = std::move(finalStage)](CORVADoc& doc) {
        if (RequestAt(record, doc.m_nSelectionSlot))
            return Ask(doc, record);
        if (doc.m_nSelectionSlot == last)
            return finalStage(doc);
        return CaseEnd::Leave;
    };
}

void DispatchCommand(CORVADoc* doc)
{
    if (doc)
        CORVADispatcher::Dispatch(*doc);
}

#pragma once
// The frame that most commands on a selection share: an undo step, a status
// text, the wait cursor, the algorithm on every object of the kind the
// command takes, each result added to the document with its object as source
// (kept or replaced), a message for every object that failed, a redraw with
// hint 1 and "Ready" at the end. The command supplies only the algorithm and
// the texts.
//
// An edit command on the selection runs in this order:
//   SingleParamRequest request{"Split Clouds", "Search radius:", "* avg. ptdistance", 2.0f};
//   if (!AskEditParameters(*this, request)) return;   // Cancel: no change, no undo step
//   RunObjectCommand(*this, {.undoLabel = "Split Clouds", ..., .keepOldData = request.keepOldData != 0,
//                            .reportsUnhandledKinds = true, .copiesDisplayMode = true},
//                    objects, accepts, algorithm);
// Commands that make one result from several sources add it with the keep
// flag set and then take the sources out with TakeOutIntoUndo unless the
// user keeps them.
//
// It lives with the document, the lowest library that knows CORVADoc: nothing
// in it is particular to one kind of object, so the cloud, fitting and mesh
// libraries above can all use it.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/StandardDialogs.h"

class CORVABase;
class CORVADoc;
class CORVAObject;
class CORVAView;

namespace orvena::document {

struct ObjectCommand {
    // Name of the undo step (no step without a document).
    std::string undoLabel{};
    // Main status pane while the objects are worked on ("Ready" follows);
    // empty: the pane keeps its text until "Ready".
    std::string statusText{};
    // False: the command leaves the status bar as it is (statusText unused).
    // True with an empty statusText: no working text, only "Ready" at the end.
    bool showsStatus = true;
    // Status text of every added result ("Cleaned", "Filtered").
    std::string resultStatus{};
    // AddObject's keep flag: the source stays in the document next to its result.
    bool keepOldData = false;
    // Shown for every object the algorithm failed on; "%d" stands for the
    // object's place in the list, counted from 0, "%s" for its name. Empty:
    // failures pass without a message.
    std::string failureMessage{};
    // Logs "<label>: %.3f sec." for the whole loop; empty: not timed.
    std::string stopwatchLabel{};
    // Objects that the command does not take get the message "Error in
    // <undo label> Object <name>" (OK only) and no result; the run goes on.
    // False: they are passed over silently. Null entries are always passed over.
    bool reportsUnhandledKinds = false;
    // Every result takes its source's display mode (AddObject copies it only
    // between objects of one kind).
    bool copiesDisplayMode = false;
    // Called with every result once it is in the document with its status,
    // for the attributes AddObject would otherwise take from the source
    // (colour, display mode, draw flags, point size). Empty: nothing more.
    std::function<void(CORVAObject& result)> finishResult{};
};

// The preset of every "Keep old data" check: 1 when the application's
// setting "KOD" (section "Settings") is 1, else 0.
int KeepOldDataPreset(const CORVABase& owner);

// The parameter step of an edit command: presets the request's keep flag
// with KeepOldDataPreset and runs the dialog. True when the user pressed OK
// (the request then holds the answers); on any other answer the command ends
// before it changes anything or begins an undo step.
bool AskEditParameters(const CORVABase& owner, orvena::platform::KeepOldDataRequest& request);
bool AskEditParameters(const CORVABase& owner, orvena::platform::SingleParamRequest& request);

// Takes an object that is still in the document's list out of it into the
// undo step (the document's undo sink when one is set), as AddObject does
// with a source it does not keep. Null and objects no longer listed are
// passed over, so a source met twice leaves once.
void TakeOutIntoUndo(CORVADoc& doc, CORVAObject* object);

// Per object of an accepted kind: its result, or null when the algorithm failed.
using ObjectAlgorithm = std::function<std::unique_ptr<CORVAObject>(CORVAObject& source)>;
using ObjectFilter = std::function<bool(const CORVAObject& object)>;

// Runs the command on the objects `accepts` takes, with the document,
// application and monitor of `owner` (the command's algorithm object); null
// entries and other objects are passed over without a message. Without a
// document only the status texts and the wait cursor are shown: there is
// nowhere to put a result, so no object is worked on.
void RunObjectCommand(const CORVABase& owner, const ObjectCommand& command, const std::vector<CORVAObject*>& objects,
                      const ObjectFilter& accepts, const ObjectAlgorithm& algorithm);

// The same on the objects of class Source (CObjTriMesh, CObjPtCloud, ...);
// the algorithm takes a Source& and returns a std::unique_ptr to any object.
template <class Source, class Algorithm>
void RunObjectCommand(const CORVABase& owner, const ObjectCommand& command, const std::vector<CORVAObject*>& objects,
                      Algorithm&& algorithm)
{
    const auto accepts = [](const CORVAObject& object) { return dynamic_cast<const Source*>(&object) != nullptr; };
    const auto run = [&algorithm](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
        return algorithm(dynamic_cast<Source&>(object));
    };
    RunObjectCommand(owner, command, objects, accepts, run);
}

// The view a command works in: the document's active view, else the
// owner's own view (null when it has neither).
CORVAView* ActiveViewOf(const CORVABase& owner);

// Shows the wait cursor in a view (none when null) while it lives, and the
// default arrow again on every path out.
class ScopedViewWaitCursor {
public:
    static constexpr int WaitCursorMode = 2;

    explicit ScopedViewWaitCursor(CORVAView* view);
    ~ScopedViewWaitCursor();
    ScopedViewWaitCursor(const ScopedViewWaitCursor&) = delete;
    ScopedViewWaitCursor& operator=(const ScopedViewWaitCursor&) = delete;

private:
    CORVAView* m_pView;
};

}   // namespace orvena::document

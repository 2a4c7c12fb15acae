/*
 * Runs a command over a list of objects and puts its results into the document as one undo step,
 * with helpers for the steps around it. A command usually asks for its parameters first, so that
 * Cancel leaves before an undo step begins, and then calls RunObjectCommand. That function filters
 * the objects, hands each accepted one to the algorithm and passes ownership of the result to the
 * document. Failures are reported per object and do not stop the loop.
 */
#include "objects/document/ObjectCommand.h"

#include <optional>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace orvena::document {

namespace {

// The message with its "%d" replaced by the place and its "%s" by the
// object's name: the text is never used as a printf format.
std::string FailureText(std::string message, size_t place, const std::string& name)
{
    // Only the first "%d" and the first "%s" are replaced. The name goes in last, so a "%d" inside
    // an object's name stays as it is. "No. %d: %s" with place 2 and name "Scan" gives "No. 2:
    // Scan".
    const size_t at = message.find("%d");
    if (at != std::string::npos)
        message.replace(at, 2, std::to_string(place));
    const size_t named = message.find("%s");
    if (named != std::string::npos)
        message.replace(named, 2, name);
    return message;
}

// "Error in <label> Object <name>": the names are inserted as text, never
// read as a format.
std::string UnhandledKindText(const std::string& label, const std::string& name)
{
    return "Error in " + label + " Object " + name;
}

}   // namespace

int KeepOldDataPreset(const CORVABase& owner)
{
    // The owner's own application wins over the current one. With neither, or with any setting
    // other than 1, the preset is 0.
    const CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    return app && app->m_Settings.m_nKOD == 1 ? 1 : 0;
}

bool AskEditParameters(const CORVABase& owner, orvena::platform::KeepOldDataRequest& request)
{
    // Overwrites whatever keep flag the caller put in the request, so setting it beforehand has no
    // effect.
    request.keepOldData = KeepOldDataPreset(owner);
    return orvena::platform::AskKeepOldData(request);
}

bool AskEditParameters(const CORVABase& owner, orvena::platform::SingleParamRequest& request)
{
    request.keepOldData = KeepOldDataPreset(owner);
    return orvena::platform::AskSingleParam(request);
}

void TakeOutIntoUndo(CORVADoc& doc, CORVAObject* object)
{
    // Comparing pointers, not just ids, keeps a different listed object with the same id from
    // being removed.
    if (!object || doc.m_Objects.FindById(object->GetId()) != object)
        return;
    CORVAObject* removed = doc.m_Objects.RemoveById(object->GetId());
    if (!removed)
        return;
    // The removed object goes to exactly one receiver: the sink if one is set, otherwise the
    // document's own undo.
    if (CORVAUndoSink* sink = doc.GetUndoSink())
        sink->PushRemovedObject(removed);
    else
        doc.m_Undo.AddRemovedObject(removed);
}

void RunObjectCommand(const CORVABase& owner, const ObjectCommand& command, const std::vector<CORVAObject*>& objects,
                      const ObjectFilter& accepts, const ObjectAlgorithm& algorithm)
{
    CORVADoc* doc = owner.m_pDoc;
    CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    // Begun once before the loop, so all results of the run belong to the same undo step, even if
    // no object turns out to be accepted.
    if (doc)
        doc->BeginUndoStep(command.undoLabel);
    if (command.showsStatus && !command.statusText.empty())
        app->SetStatusText(command.statusText, 0);
    orvena::platform::WaitCursor wait;
    std::optional<ScopedStopwatch> stopwatch;
    if (!command.stopwatchLabel.empty())
        stopwatch.emplace(owner.m_pMonitor, command.stopwatchLabel);
    // The index counts skipped entries too. In a list of null, A, B, a failure on B is reported as
    // place 2.
    for (size_t i = 0; doc && i < objects.size(); ++i) {
        CORVAObject* source = objects[i];
        if (!source)
            continue;
        if (!accepts(*source)) {
            if (command.reportsUnhandledKinds)
                orvena::platform::Ui().Message(UnhandledKindText(command.undoLabel, source->GetName()));
            continue;
        }
        std::unique_ptr<CORVAObject> result = algorithm(*source);
        if (!result) {
            if (!command.failureMessage.empty())
                orvena::platform::Ui().Message(FailureText(command.failureMessage, i, source->GetName()));
            continue;
        }
        // The document takes the raw pointer over, so the unique_ptr must let go of it before the
        // object is added.
        CORVAObject* added = result.release();
        doc->AddObject(source, added, command.keepOldData ? 1 : 0);
        // Status, display mode and finishResult follow AddObject so that they override what it
        // takes from the source. finishResult comes last and has the final say.
        added->SetStatus(command.resultStatus);
        if (command.copiesDisplayMode)
            added->SetDisplayMode(source->GetDisplayMode());
        if (command.finishResult)
            command.finishResult(*added);
    }
    // Stopped before the redraw, so the logged time covers the loop without the views' update.
    if (stopwatch)
        stopwatch->Stop();
    if (doc)
        doc->UpdateAllViews(1);
    if (command.showsStatus)
        app->SetStatusText("Ready", 0);
}

CORVAView* ActiveViewOf(const CORVABase& owner)
{
    // A missing document, view set or active view each falls through to the owner's view.
    if (owner.m_pDoc)
        if (CORVAViewSet* views = owner.m_pDoc->GetViewSet())
            if (CORVAView* view = views->GetActiveView())
                return view;
    return owner.m_pView;
}

ScopedViewWaitCursor::ScopedViewWaitCursor(CORVAView* view) : m_pView(view)
{
    if (m_pView)
        m_pView->SetCursorMode(WaitCursorMode);
}

ScopedViewWaitCursor::~ScopedViewWaitCursor()
{
    // The view is used again here through a plain pointer, so it must outlive this guard.
    if (m_pView)
        m_pView->SetCursorMode(0);
}

}   // namespace orvena::document

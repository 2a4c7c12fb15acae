// Selection gathering: a command names the object kinds it accepts, the
// document gathers the candidates and hands a single one straight to the
// dispatcher, or several through the modeless object selection dialog
// (CObjectSelectionDlg), whose OK stores the choice and runs the dispatcher
// once the dialog is gone.

#include <algorithm>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandTable.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/Services.h"

namespace {

namespace dlg = orvena::document::dlg;
using orvena::platform::ObjectChoice;
using orvena::platform::ObjectSelectionRequest;

ObjectChoice ToChoice(const CORVAObject& object)
{
    ObjectChoice choice;
    choice.id = object.GetId();
    choice.kind = object.GetKind();
    choice.displayName = object.GetDisplayName();
    choice.visible = object.GetVisible() != 0;
    choice.locked = object.m_nLockFlag != 0;
    return choice;
}

// Ids chosen in a dialog, back to objects. An id whose object has left the
// document meanwhile is dropped rather than stored as a null entry.
std::vector<CORVAObject*> LookUp(const CORVADataStructure& list, const std::vector<int>& ids)
{
    std::vector<CORVAObject*> objects;
    objects.reserve(ids.size());
    for (const int id : ids)
        if (CORVAObject* p = list.FindById(id))
            objects.push_back(p);
    return objects;
}

// Steps 2 to 6 of the gathering, common to every variant.
void RunSelection(CORVADoc& doc, const std::string& title, const std::vector<CORVAObject*>& candidates, int commandId,
                  int slot, int mode)
{
    if (candidates.empty())
        return;
    doc.m_nCommandId = commandId;
    doc.m_nSelectionSlot = slot;
    if (candidates.size() == 1 && doc.GetForceObjSel() == 0) {
        doc.StoreSelection(candidates);
        DispatchCommand(&doc);
        return;
    }
    // The dialog stores the choice and runs the dispatcher once it is gone.
    CObjectSelectionDlg* dialog = mode == 1 ? new CObjectSelectionSinDlg : new CObjectSelectionDlg;
    dialog->title = title;
    dialog->selectionType = mode;
    dialog->SetCandidates(candidates);
    dialog->Create(mode == 1 ? dlg::ObjectSelectionSinTemplate : dlg::ObjectSelectionTemplate);
    dialog->ShowWindow();
}

}   // namespace

void CORVADoc::SelectObjectsAndRun(const std::string& title, const std::vector<int>& kinds, int commandId, int slot,
                                   int mode, const std::vector<CORVAObject*>* exclusion)
{
    std::vector<CORVAObject*> candidates;
    switch (mode) {
    case 2:
        CollectObjectsByVisibility(kinds, candidates, 0);
        break;
    case 3:
        CollectObjectsByVisibility(kinds, candidates, 1);
        break;
    default:
        CollectObjects(kinds, candidates, exclusion);
        break;
    }
    RunSelection(*this, title, candidates, commandId, slot, mode);
}

void CORVADoc::SelectObjectsByDisplayMode(const std::string& title, const std::vector<int>& kinds, int commandId,
                                          int displayMode)
{
    std::vector<CORVAObject*> candidates;
    CollectObjectsByDisplayMode(kinds, candidates, displayMode);
    RunSelection(*this, title, candidates, commandId, 1, 0);
}

void CORVADoc::SelectObjectsByStatus(const std::string& title, const std::string& status, int commandId, int mode)
{
    std::vector<CORVAObject*> candidates;
    m_Objects.CollectByStatus(status, candidates);
    RunSelection(*this, title, candidates, commandId, 1, mode);
}

void CORVADoc::SelectObjectsWithParamsByStatus(const std::string& title, const std::string& status, int commandId,
                                               int mode)
{
    std::vector<CORVAObject*> candidates;
    m_Objects.CollectByStatus(status, candidates);
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const CORVAObject* p) { return p->m_ParamRecord.m_nType == -1; }),
                     candidates.end());
    RunSelection(*this, title, candidates, commandId, 1, mode);
}

int CORVADoc::ChooseObjectsModal(const std::string& title, const std::vector<int>& kinds,
                                 std::vector<CORVAObject*>& out)
{
    // The chooser's own filter: kind equality, or every object for -1
    // (locked ones included).
    const bool all = std::find(kinds.begin(), kinds.end(), -1) != kinds.end();
    std::vector<CORVAObject*> offered;
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (all || std::find(kinds.begin(), kinds.end(), p->GetKind()) != kinds.end())
            offered.push_back(p);
    if (offered.empty())
        return 0;
    if (offered.size() == 1 && GetForceObjSel() == 0) {
        out.push_back(offered.front());
        return 1;
    }
    ObjectSelectionRequest request;
    request.templateId = dlg::ChooseObjTemplate;
    request.title = title;
    request.candidates.reserve(offered.size());
    for (const CORVAObject* p : offered)
        request.candidates.push_back(ToChoice(*p));
    std::vector<int> ids;
    if (!orvena::platform::Ui().ChooseObjects(request, ids))
        return 0;
    const std::vector<CORVAObject*> chosen = LookUp(m_Objects, ids);
    out.insert(out.end(), chosen.begin(), chosen.end());
    UpdateAllViews(1);
    return static_cast<int>(chosen.size());
}

void CORVADoc::EnableIfObjectsOfKinds(const std::vector<int>& kinds, orvena::document::CmdUI& ui) const
{
    if (m_nBusy == 1) {
        ui.Enable(false);
        return;
    }
    ui.Enable(HasUnlockedObjectsOfKinds(kinds));
}

#include "registration/tools/RegistrationToolCommands.h"

#include <functional>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/CRegSinglePickDlg.h"

namespace orvena::registration {
namespace {

// Stage 1 gathers the nominal objects into selection 2 and runs the command
// again at stage 2, which opens the tool.
void RegisterTwoStage(int commandId, const std::string& title, std::vector<int> kinds,
                      std::function<void(CORVADoc&)> open)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, title, kinds, open](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(title, kinds, commandId, 2, 0, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                open(doc);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace

void RegisterRegistrationTools()
{
    namespace cmd = orvena::document::cmd;
    RegisterTwoStage(cmd::BestFitRegistration, "Select Nominal", {kindPointCloud, kindPtCloud, kindTriMesh},
                     [](CORVADoc& doc) {
                         auto* tool = new CBestFitDlg;
                         tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                         tool->Create(CBestFitDlg::IDD);
                         tool->ShowWindow();
                     });
    RegisterTwoStage(cmd::SinglePickRegistration, "Select Nominals", {kindTriMesh, kindPointCloud, kindPtCloud},
                     [](CORVADoc& doc) {
                         auto* tool = new CRegSinglePickDlg;
                         tool->SetObjectList(doc.m_Selection1);
                         tool->Create(CInteractionDlg::EmptyTemplate);
                         tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                     });
    RegisterTwoStage(cmd::Inspection, "Select Nominal Objects", {kindTriMesh, kindPointCloud, kindPtCloud},
                     [](CORVADoc& doc) {
                         auto* tool = new CInspectionMetaDlg;
                         tool->Create(CInspectionMetaDlg::IDD);
                         tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                         tool->ShowWindow();
                     });
}

}   // namespace orvena::registration

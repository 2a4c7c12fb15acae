#include "registration/tools/RegistrationToolCommands.h"

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/CRegSinglePickDlg.h"

namespace orvena::registration {
namespace {

using orvena::document::CaseEnd;
using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// Stage 1 asks for the nominal objects, leaving out the measured ones (the
// primary selection); stage 2 opens the tool on both groups.
CommandCase NominalsRecord(int id, std::string prompt, std::vector<int> kinds, std::string tool, int toolTemplate,
                           std::string ending)
{
    return {.id = id,
            .table = "registration",
            .pattern = CasePattern::Request,
            .requests = {CaseRequest{.atStage = 1,
                                     .prompt = std::move(prompt),
                                     .kinds = std::move(kinds),
                                     .mode = 0,
                                     .leaveOut = LeaveOut::Primary}},
            .call = std::move(tool),
            .ending = std::move(ending),
            .toolTemplate = toolTemplate};
}

// A case whose tool works on without the views redrawn for it: no view
// update at any stage.
CORVADispatcher::CaseHandler NeverUpdating(CORVADispatcher::CaseHandler staged)
{
    return [staged = std::move(staged)](CORVADoc& doc) {
        staged(doc);
        return CaseEnd::Return;
    };
}

}   // namespace

void RegisterRegistrationTools()
{
    namespace cmd = orvena::document::cmd;

    const CommandCase bestFit = NominalsRecord(cmd::BestFitRegistration, "Select Nominal",
                                               {kindPointCloud, kindPtCloud, kindTriMesh}, "CBestFitDlg",
                                               CBestFitDlg::IDD, "returns at stage 1, leaves at every other stage");
    CORVADispatcher::Bind(bestFit, CORVADispatcher::Staged(bestFit, [](CORVADoc& doc) {
                              auto* tool = new CBestFitDlg;
                              tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                              tool->Create(CBestFitDlg::IDD);
                              tool->ShowWindow();
                              return CaseEnd::Leave;
                          }));

    const CommandCase singlePick = NominalsRecord(cmd::SinglePickRegistration, "Select Nominals",
                                                  {kindTriMesh, kindPointCloud, kindPtCloud}, "CRegSinglePickDlg",
                                                  CInteractionDlg::EmptyTemplate, "returns");
    CORVADispatcher::Bind(singlePick, NeverUpdating(CORVADispatcher::Staged(singlePick, [](CORVADoc& doc) {
                              auto* tool = new CRegSinglePickDlg;
                              tool->SetObjectList(doc.m_Selection1);
                              tool->Create(CInteractionDlg::EmptyTemplate);
                              tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                              return CaseEnd::Return;
                          })));

    const CommandCase inspection = NominalsRecord(cmd::Inspection, "Select Nominal Objects",
                                                  {kindTriMesh, kindPointCloud, kindPtCloud}, "CInspectionMetaDlg",
                                                  CInspectionMetaDlg::IDD, "returns");
    CORVADispatcher::Bind(inspection, NeverUpdating(CORVADispatcher::Staged(inspection, [](CORVADoc& doc) {
                              auto* tool = new CInspectionMetaDlg;
                              tool->Create(CInspectionMetaDlg::IDD);
                              tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                              tool->ShowWindow();
                              return CaseEnd::Return;
                          })));
}

}   // namespace orvena::registration

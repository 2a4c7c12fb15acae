/*
 * Connects three registration commands to their tools through one kind of staged request: the
 * primary selection supplies the measured objects, the user is asked for the nominal ones, and the
 * bound lambda then creates the tool. In all three, m_Selection2 is passed as the nominals and
 * m_Selection1 as the measured objects. The tools are created with new and are not deleted here.
 */
#include "registration/tools/RegistrationToolCommands.h"

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/CRegSinglePickDlg.h"

namespace orvena::registration {
namespace {

using orvena::document::CaseEnd;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// Stage 1 asks for the nominal objects, leaving out the measured ones (the
// primary selection); stage 2 opens the tool on both groups.
CommandCase NominalsRecord(int id, std::string prompt, std::vector<int> kinds, std::string tool, int toolTemplate,
                           std::string ending)
{
    // The ending text goes on ahead of the template number, the reverse of this function's own
    // parameter order. Strings and kinds are taken by value and moved on.
    return orvena::document::RequestRecord(id, "registration",
                                           {orvena::document::Request(1, std::move(prompt), std::move(kinds), 0,
                                                                      LeaveOut::Primary)},
                                           std::move(tool), std::move(ending), toolTemplate);
}

}   // namespace

void RegisterRegistrationTools()
{
    namespace cmd = orvena::document::cmd;

    const CommandCase bestFit = NominalsRecord(cmd::BestFitRegistration, "Select Nominal",
                                               {kindPointCloud, kindPtCloud, kindTriMesh}, "CBestFitDlg",
                                               CBestFitDlg::IDD, "returns at stage 1, leaves at every other stage");
    orvena::document::BindStaged(bestFit, [](CORVADoc& doc) {
        auto* tool = new CBestFitDlg;
        // This tool gets its lists before Create, whereas the two below get theirs after it.
        // Nominals come first; swapping the selections would exchange the fixed and the moved
        // side.
        tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
        tool->Create(CBestFitDlg::IDD);
        tool->ShowWindow();
        // Ends with Leave where the other two commands end with Return, in line with the ending
        // text of its record.
        return CaseEnd::Leave;
    });

    const CommandCase singlePick = NominalsRecord(cmd::SinglePickRegistration, "Select Nominals",
                                                  {kindTriMesh, kindPointCloud, kindPtCloud}, "CRegSinglePickDlg",
                                                  CInteractionDlg::EmptyTemplate, "returns");
    CORVADispatcher::Bind(singlePick, orvena::document::cases::StagedTool(singlePick, [](CORVADoc& doc) {
                              auto* tool = new CRegSinglePickDlg;
                              // The first pick is made on a measured object, so the base class
                              // gets that list here; the tool changes to the nominals after that
                              // pick. SetObjectLists would not do this, since it fills just the
                              // tool's own two members.
                              tool->SetObjectList(doc.m_Selection1);
                              tool->Create(CInteractionDlg::EmptyTemplate);
                              tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                              return CaseEnd::Return;
                          }));

    const CommandCase inspection = NominalsRecord(cmd::Inspection, "Select Nominal Objects",
                                                  {kindTriMesh, kindPointCloud, kindPtCloud}, "CInspectionMetaDlg",
                                                  CInspectionMetaDlg::IDD, "returns");
    CORVADispatcher::Bind(inspection, orvena::document::cases::StagedTool(inspection, [](CORVADoc& doc) {
                              auto* tool = new CInspectionMetaDlg;
                              tool->Create(CInspectionMetaDlg::IDD);
                              // The lists are in place before the window is shown, so a button
                              // press finds them filled. No list for picking is set here, because
                              // OnPreRegistration sets it when picking starts.
                              tool->SetObjectLists(doc.m_Selection2, doc.m_Selection1);
                              tool->ShowWindow();
                              return CaseEnd::Return;
                          }));
}

}   // namespace orvena::registration

/*
 * Builds the record of the nominal-compare command, turns it together with a lambda into a staged
 * handler and binds both in the dispatcher. The record carries the object request, while the
 * lambda does the work once both selections exist. It runs the radius dialog first and creates the
 * tool only after OK.
 */
#include "analysis/compare/CompareCommands.h"

#include <utility>
#include <vector>

#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CCompareSRadDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {
namespace {

constexpr float kProposedRadius = 5.0f;

}   // namespace

void RegisterCompareCommands()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    using orvena::document::cases::CreateAndShow;
    orvena::document::CommandCase record =
        orvena::document::RequestRecord(cmd::CompareWithNominal, "tools",
                                        {orvena::document::Request(1, "Select Nominal Surfaces",
                                                                   {kindTriMesh, kindCylinder, kindSphere, kindPtCloud,
                                                                    kindQuadric, kindPlane},
                                                                   0, orvena::document::LeaveOut::Primary)},
                                        "CCompareNewDlg", "returns", CCompareNewDlg::IDD);
    // The measured objects are the stage-1 ones, the nominal ones those of
    // stage 2. A cancelled distance leaves no tool and no update.
    auto compare = [](CORVADoc& doc) {
        CCompareSRadDlg radius;
        radius.m_fSearchRadius = kProposedRadius;
        if (radius.DoModal() != CCompareSRadDlg::IDOK)
            return CaseEnd::Return;
        auto* tool = new CCompareNewDlg;
        // The radius and both lists go in before CreateAndShow, so the tool already has its whole
        // input when its window comes up.
        tool->SetSearchRadius(radius.m_fSearchRadius);
        tool->SetNominalList(doc.m_Selection2);
        tool->SetObjectList(doc.m_Selection1);
        return CreateAndShow(*tool, CCompareNewDlg::IDD);
    };
    // StagedTool reads the record before the next line moves it away. With the two lines swapped
    // it would get a moved-from record.
    CORVADispatcher::CaseHandler handler = orvena::document::cases::StagedTool(record, compare);
    CORVADispatcher::Bind(std::move(record), std::move(handler));
}

}   // namespace orvena::analysis

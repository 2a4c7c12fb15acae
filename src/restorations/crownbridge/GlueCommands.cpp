/*
 * Binds the glue tool's commands to dispatcher ids, so that each runs one CTovak_GlueTool method
 * on selections held by the document. RegisterGlueCommands picks a helper by how many inputs a
 * method needs: BindSelectionCall for the primary selection alone, BindTwo for one further mesh,
 * BindThree for two. The staged helpers describe their requests in a record, and their last stage
 * passes m_Selection1 to m_Selection3 to Run in the order they were asked for.
 * CheckMutualIntersections is bound directly because it needs a size test first.
 */
#include "restorations/crownbridge/GlueCommands.h"

#include <vector>

#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

namespace {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

using Selection = std::vector<CORVAObject*>;
using OneInput = void (CTovak_GlueTool::*)(const Selection&);
using TwoInputs = void (CTovak_GlueTool::*)(const Selection&, const Selection&);
using ThreeInputs = void (CTovak_GlueTool::*)(const Selection&, const Selection&, const Selection&);

// The commands run on a glue tool of their own; the methods take the first
// object of each selection.
template <class Method, class... Selections>
CaseEnd Run(CORVADoc& doc, Method method, const Selections&... selections)
{
    // The tool lives for one command only, so nothing kept in its members reaches the next one;
    // what must last has to go through the document set here before the call.
    CTovak_GlueTool tool;
    tool.m_pDoc = &doc;
    (tool.*method)(selections...);
    // The bound methods return void, so the case ends with Leave whatever the method did.
    return CaseEnd::Leave;
}

// Stage 1 asks for the second input (one mesh, the first left out); stage 2
// runs.
void BindTwo(int commandId, const char* call, TwoInputs method, const char* prompt)
{
    const auto record = RequestRecord(commandId, GlueTable, {Request(1, prompt, {kindTriMesh}, 1, LeaveOut::Primary)},
                                      call);
    // The method pointer is captured by value because the lambda runs when the command is issued,
    // long after this function has returned.
    BindStaged(record, [method](CORVADoc& doc) { return Run(doc, method, doc.m_Selection1, doc.m_Selection2); });
}

// Stage 1 asks for the pre element (the connector part left out), stage 2
// for the post element (connector part and pre element left out, as one
// list made for the request); stage 3 runs.
void BindThree(int commandId, const char* call, ThreeInputs method)
{
    const auto record =
        RequestRecord(commandId, GlueTable,
                      {Request(1, SelectPreElementPrompt, {kindTriMesh}, 1, LeaveOut::Primary),
                       Request(2, SelectPostElementPrompt, {kindTriMesh}, 1, LeaveOut::PrimaryAndSecondary)},
                      call);
    BindStaged(record, [method](CORVADoc& doc) {
        // All three parameters have the same type, so the compiler does not notice a swapped
        // order: connector part, pre element, post element.
        return Run(doc, method, doc.m_Selection1, doc.m_Selection2, doc.m_Selection3);
    });
}

}   // namespace

// A method whose parameters do not fit the helper's pointer type is refused by the compiler, but a
// wrong id, call string or prompt is not, so check those by hand when adding a command.
void RegisterGlueCommands()
{
    BindTwo(cmd::GlueCrown, "CTovak_GlueTool::GlueCrown", &CTovak_GlueTool::GlueCrown, SelectCopingLayerPrompt);
    BindTwo(cmd::ConnectElements, "CTovak_GlueTool::ConnectElements", &CTovak_GlueTool::ConnectElements,
            SelectConnectorPrompt);
    BindSelectionCall<CTovak_GlueTool>(cmd::CheckSelfIntersections, GlueTable,
                                       "CTovak_GlueTool::CheckSelfIntersections",
                                       &CTovak_GlueTool::CheckSelfIntersections);
    // Fewer than two objects: nothing to pair, not even the view update.
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::CheckMutualIntersections, GlueTable,
                                                       "CTovak_GlueTool::CheckMutualIntersections",
                                                       "returns with fewer than two objects, else leaves"),
                          [](CORVADoc& doc) {
                              // One selected object gives size 1 and ends here with Return, before
                              // a tool is created; two objects go on to Run and end with Leave.
                              if (doc.m_Selection1.size() < 2)
                                  return CaseEnd::Return;
                              return Run(doc, &CTovak_GlueTool::CheckMutualIntersections, doc.m_Selection1);
                          });
    BindTwo(cmd::AddClawRing, "CTovak_GlueTool::AddClawRing", &CTovak_GlueTool::AddClawRing, SelectElementPrompt);
    BindTwo(cmd::IntersectionCurves, "CTovak_GlueTool::IntersectionCurves", &CTovak_GlueTool::IntersectionCurves,
            SelectMesh2Prompt);
    BindSelectionCall<CTovak_GlueTool>(cmd::RemoveSelfIntersections, GlueTable,
                                       "CTovak_GlueTool::RemoveSelfIntersections",
                                       &CTovak_GlueTool::RemoveSelfIntersections);
    BindSelectionCall<CTovak_GlueTool>(cmd::CloseConnector, GlueTable, "CTovak_GlueTool::CloseConnector",
                                       &CTovak_GlueTool::CloseConnector);
    BindSelectionCall<CTovak_GlueTool>(cmd::RecalcConnector, GlueTable, "CTovak_GlueTool::RecalcConnector",
                                       &CTovak_GlueTool::RecalcConnector);
    BindTwo(cmd::AddCrown, "CTovak_GlueTool::AddCrown", &CTovak_GlueTool::AddCrown, SelectCrownPrompt);
    BindThree(cmd::BuildCylinderConnector, "CTovak_GlueTool::BuildCylinderConnector",
              &CTovak_GlueTool::BuildCylinderConnector);
    BindThree(cmd::ConnectEntryCurves, "CTovak_GlueTool::ConnectEntryCurves", &CTovak_GlueTool::ConnectEntryCurves);
    BindSelectionCall<CTovak_GlueTool>(cmd::RefillConnector, GlueTable, "CTovak_GlueTool::RefillConnector",
                                       &CTovak_GlueTool::RefillConnector);
    // Both extrusion commands ask for the same inputs with the same prompts and differ only in the
    // method called.
    BindThree(cmd::LocalExtrusion, "CTovak_GlueTool::LocalExtrusion", &CTovak_GlueTool::LocalExtrusion);
    BindThree(cmd::LocalExtrusionConnected, "CTovak_GlueTool::LocalExtrusionConnected",
              &CTovak_GlueTool::LocalExtrusionConnected);
}

}   // namespace orvena::restorations

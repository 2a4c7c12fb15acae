#include "restorations/crownbridge/GlueCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace orvena::restorations {

namespace {

using Selection = std::vector<CORVAObject*>;
using OneInput = void (CTovak_GlueTool::*)(const Selection&);
using TwoInputs = void (CTovak_GlueTool::*)(const Selection&, const Selection&);
using ThreeInputs = void (CTovak_GlueTool::*)(const Selection&, const Selection&, const Selection&);

// The commands run on a glue tool of their own; the views are updated after
// every stage except one that asks for more objects.
template <class Method, class... Selections>
void Run(CORVADoc& doc, Method method, const Selections&... selections)
{
    CTovak_GlueTool tool;
    tool.m_pDoc = &doc;
    (tool.*method)(selections...);
}

void RegisterOne(int commandId, OneInput method)
{
    CORVADispatcher::Register(
        commandId,
        [method](CORVADoc& doc) {
            Run(doc, method, doc.m_Selection1);
            doc.UpdateAllViews(1);
        },
        false);
}

// Stage 1 asks for the second input (one mesh, the first left out).
void RegisterTwo(int commandId, TwoInputs method, const char* prompt)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, method, prompt](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(prompt, {kindTriMesh}, commandId, 2, 1, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                Run(doc, method, doc.m_Selection1, doc.m_Selection2);
            doc.UpdateAllViews(1);
        },
        false);
}

// Stage 1 asks for the pre element, stage 2 for the post element (neither
// input chosen before offered again); stage 3 runs.
void RegisterThree(int commandId, ThreeInputs method)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, method](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectPreElementPrompt, {kindTriMesh}, commandId, 2, 1, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2) {
                Selection chosen = doc.m_Selection1;
                chosen.insert(chosen.end(), doc.m_Selection2.begin(), doc.m_Selection2.end());
                doc.SelectObjectsAndRun(SelectPostElementPrompt, {kindTriMesh}, commandId, 3, 1, &chosen);
                return;
            }
            if (doc.m_nSelectionSlot == 3)
                Run(doc, method, doc.m_Selection1, doc.m_Selection2, doc.m_Selection3);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace

void RegisterGlueCommands()
{
    RegisterTwo(cmd::GlueCrown, &CTovak_GlueTool::GlueCrown, SelectCopingLayerPrompt);
    RegisterTwo(cmd::ConnectElements, &CTovak_GlueTool::ConnectElements, SelectConnectorPrompt);
    RegisterOne(cmd::CheckSelfIntersections, &CTovak_GlueTool::CheckSelfIntersections);
    // Fewer than two objects: nothing to pair, not even the view update.
    CORVADispatcher::Register(
        cmd::CheckMutualIntersections,
        [](CORVADoc& doc) {
            if (doc.m_Selection1.size() < 2)
                return;
            Run(doc, &CTovak_GlueTool::CheckMutualIntersections, doc.m_Selection1);
            doc.UpdateAllViews(1);
        },
        false);
    RegisterTwo(cmd::AddClawRing, &CTovak_GlueTool::AddClawRing, SelectElementPrompt);
    RegisterTwo(cmd::IntersectionCurves, &CTovak_GlueTool::IntersectionCurves, SelectMesh2Prompt);
    RegisterOne(cmd::RemoveSelfIntersections, &CTovak_GlueTool::RemoveSelfIntersections);
    RegisterOne(cmd::CloseConnector, &CTovak_GlueTool::CloseConnector);
    RegisterOne(cmd::RecalcConnector, &CTovak_GlueTool::RecalcConnector);
    RegisterTwo(cmd::AddCrown, &CTovak_GlueTool::AddCrown, SelectCrownPrompt);
    RegisterThree(cmd::BuildCylinderConnector, &CTovak_GlueTool::BuildCylinderConnector);
    RegisterThree(cmd::ConnectEntryCurves, &CTovak_GlueTool::ConnectEntryCurves);
    RegisterOne(cmd::RefillConnector, &CTovak_GlueTool::RefillConnector);
    RegisterThree(cmd::LocalExtrusion, &CTovak_GlueTool::LocalExtrusion);
    RegisterThree(cmd::LocalExtrusionConnected, &CTovak_GlueTool::LocalExtrusionConnected);
}

}   // namespace orvena::restorations

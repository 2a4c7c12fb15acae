/*
 * Binds the coping reduction and offset-table commands to the dispatcher, mostly from one table of
 * cases. BindCopingCase turns a table row into a command record and a run function, which reads
 * the selections the row names, casts their first objects and hands them to the row's handler. The
 * handlers share one signature, so a row can combine a method with its own mix of coping and
 * curve. Each handler builds a fresh tool object and gives it the document before calling it, so
 * no tool state carries over between commands.
 */
#include "restorations/crownbridge/CopingCommands.h"

#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

namespace {

using orvena::document::CaseEnd;
using orvena::document::CaseRequest;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// The shape, the offset coping (null: no wall-thickness limit) and, for the
// partly reduced tables, the transition curve.
using Handler = void (*)(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud* curve);

// One reduction method of CTovak_Main on the shape and the coping.
template <void (CTovak_Main::*Method)(CObjTriMesh*, CObjTriMesh*)>
void RunMain(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud*)
{
    // The method is a template argument, so each instantiation is a plain function that fits the
    // Handler pointer; the curve argument is ignored.
    CTovak_Main main;
    main.m_pDoc = &doc;
    (main.*Method)(shape, coping);
}

void ShowWallThickness(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud*)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowWallThickness(shape, coping);
}

// 0 asks for the reduction values and shows the offsets, 1 asks nothing and
// shows the region numbers.
template <int SectorFlag>
void ShowFullReduction(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud*)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowFullReductionOffsets(shape, coping, SectorFlag);
}

void ShowPartialReduction(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud* curve)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowOffsetTable(shape, coping, curve);
}

// Where the case finds the offset coping and the transition curve: the
// selection of that stage (0: not asked for).
struct Inputs {
    int copingStage;
    int curveStage;
};

// The stage is fixed at 1, which fills selection 2, so a row that asks for a coping must have
// copingStage 2.
CaseRequest CopingRequest() { return Request(1, SelectOffsetCopingPrompt, {kindTriMesh}, 1, LeaveOut::Primary); }

// A request at stage n fills selection n + 1: a curve read from selection 3 is asked for at stage
// 2, one read from selection 2 at stage 1.
CaseRequest CurveRequest(int atStage)
{
    return Request(atStage, SelectTransitionCurvePrompt, {kindPtCloud}, 1, LeaveOut::None);
}

struct CopingCase {
    int id;
    // Only text for the record; the handler makes the real call, so the two must be changed
    // together.
    const char* call;
    Handler handler;
    Inputs inputs;
    bool offsetTable;   // returns at every stage
};

const std::vector<CORVAObject*>* SelectionOf(CORVADoc& doc, int stage)
{
    return stage > 0 ? doc.GetSelection(stage) : nullptr;
}

void BindCopingCase(const CopingCase& c)
{
    // The coping goes in before the curve so that the requests stand in stage order, 1 and then 2.
    std::vector<CaseRequest> requests;
    if (c.inputs.copingStage)
        requests.push_back(CopingRequest());
    if (c.inputs.curveStage)
        requests.push_back(CurveRequest(c.inputs.curveStage - 1));
    const size_t requestCount = requests.size();
    CommandCase record = requestCount == 0 ? orvena::document::CallRecord(c.id, CrownTable, c.call)
                                           : RequestRecord(c.id, CrownTable, std::move(requests), c.call);
    // The record's ending and the WithoutViewUpdate wrapper below hang on the same flag, so the
    // record describes what the bound function returns.
    if (c.offsetTable)
        record.ending = "returns";
    // Copied out of the row because the lambda outlives it: the table is a local array of
    // RegisterCopingCommands.
    const Handler handler = c.handler;
    const Inputs inputs = c.inputs;
    CORVADispatcher::CaseHandler run = [handler, inputs](CORVADoc& doc) {
        const std::vector<CORVAObject*>* coping = SelectionOf(doc, inputs.copingStage);
        const std::vector<CORVAObject*>* curve = SelectionOf(doc, inputs.curveStage);
        // An input that was not asked for and one whose first object has another type both reach
        // the handler as null.
        handler(doc, FirstAs<CObjTriMesh>(doc.m_Selection1), coping ? FirstAs<CObjTriMesh>(*coping) : nullptr,
                curve ? FirstAs<CObjPtCloud>(*curve) : nullptr);
        return CaseEnd::Leave;
    };
    // Staged reads the record, so this must come before the record is moved into Bind.
    if (record.pattern == orvena::document::CasePattern::Request)
        run = CORVADispatcher::Staged(record, std::move(run));
    // Wrapped outside Staged, so the Return result also covers the stages that only ask for a
    // selection, not just the final call.
    if (c.offsetTable)
        run = WithoutViewUpdate(std::move(run));
    CORVADispatcher::Bind(std::move(record), std::move(run));
}

}   // namespace

void RegisterCopingCommands()
{
    BindSelectionCall<CTovak_Main>(cmd::ExportShape, CrownTable, "CTovak_Main::ExportShapes",
                                   &CTovak_Main::ExportShapes);

    constexpr Inputs shapeOnly{0, 0};
    // Gives one request at stage 1; the coping is then read from selection 2 and the curve is
    // null.
    constexpr Inputs withCoping{2, 0};
    const CopingCase cases[] = {
        {cmd::FullyReducedCoping, "CTovak_Main::ReducedCoping", RunMain<&CTovak_Main::ReducedCoping>, withCoping,
         false},
        {cmd::CheckAnatomicCoping, "CTovak_Main::CheckAnatomic", RunMain<&CTovak_Main::CheckAnatomic>, withCoping,
         false},
        {cmd::CheckAnatomicCopingTable, "CTovak_OffsetTable::ShowWallThickness", ShowWallThickness, withCoping, true},
        {cmd::FullyReducedCopingTable, "CTovak_OffsetTable::ShowFullReductionOffsets", ShowFullReduction<0>, withCoping,
         true},
        // The transition curve comes from the third selection, after the coping.
        {cmd::PartlyReducedCopingTable, "CTovak_OffsetTable::ShowOffsetTable", ShowPartialReduction, {2, 3}, true},
        {cmd::FullyReducedCopingTablePontic, "CTovak_OffsetTable::ShowFullReductionOffsets", ShowFullReduction<0>,
         shapeOnly, true},
        // Without a coping the curve is the secondary selection.
        {cmd::PartlyReducedCopingTablePontic,
         "CTovak_OffsetTable::ShowOffsetTable",
         ShowPartialReduction,
         {0, 2},
         true},
        {cmd::FullyReducedCopingPontic, "CTovak_Main::ReducedCoping", RunMain<&CTovak_Main::ReducedCoping>, shapeOnly,
         false},
        {cmd::PartlyReducedCopingFront, "CTovak_Main::ReduceFront", RunMain<&CTovak_Main::ReduceFront>, withCoping,
         false},
        {cmd::PartlyReducedCopingMolar, "CTovak_Main::ReduceMolar", RunMain<&CTovak_Main::ReduceMolar>, withCoping,
         false},
        {cmd::PartlyReducedCopingPonticMolar, "CTovak_Main::ReduceMolar", RunMain<&CTovak_Main::ReduceMolar>, shapeOnly,
         false},
        {cmd::PartlyReducedCopingPonticFront, "CTovak_Main::ReduceFront", RunMain<&CTovak_Main::ReduceFront>, shapeOnly,
         false},
        {cmd::FindFullyReducingAreas, "CTovak_OffsetTable::ShowFullReductionOffsets", ShowFullReduction<1>, shapeOnly,
         true},
    };
    for (const CopingCase& c : cases)
        BindCopingCase(c);
}

}   // namespace orvena::restorations

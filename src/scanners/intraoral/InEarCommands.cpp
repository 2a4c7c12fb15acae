#include "scanners/intraoral/InEarCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAInEarAlign.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "scanners/intraoral/CORVAInEarTools.h"

namespace orvena::scanners {

namespace {

// A command on the first selection by a function object of class Func.
template <class Func, class Method>
void RegisterOnSelection(int id, Method method)
{
    CORVADispatcher::Register(id, [method](CORVADoc& doc) {
        Func func;
        func.m_pDoc = &doc;
        (func.*method)(doc.m_Selection1);
    });
}

}   // namespace

void RegisterInEarCommands()
{
    RegisterOnSelection<CORVAInEarFunc>(cmd::PreprocessInEar, &CORVAInEarFunc::PreprocessInEar);
    RegisterOnSelection<CORVAInEarTools>(cmd::SplitPolylines, &CORVAInEarTools::SplitPolylines);
    RegisterOnSelection<CORVAInEarTools>(cmd::FilterPolylines, &CORVAInEarTools::FilterPolylines);
    RegisterOnSelection<CORVAInEarTools>(cmd::MeshPolylines, &CORVAInEarTools::MeshPolylines);
    RegisterOnSelection<CORVAInEarAlign>(cmd::MetaAlignInEarScans, &CORVAInEarAlign::MetaAlignInEarScans);
    RegisterOnSelection<CORVAInEarAlign>(cmd::BestFitMatchingInEar, &CORVAInEarAlign::BestFitMatching);
    // Stage 1 holds the scan and gathers the reference meshes (all but the
    // scan) into selection 2; stage 2 aligns.
    CORVADispatcher::Register(
        cmd::AlignInEarScan,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                if (doc.m_Selection1.empty())
                    return;
                doc.SelectObjectsAndRun("Select Aligneds", {kindTriMesh}, cmd::AlignInEarScan, 2, 0, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2 || doc.m_Selection1.empty())
                return;
            CORVAInEarAlign align;
            align.m_pDoc = &doc;
            align.AlignInEarScan(doc.m_Selection1.front(), doc.m_Selection2);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace orvena::scanners

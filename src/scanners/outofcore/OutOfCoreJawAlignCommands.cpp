#include "scanners/outofcore/OutOfCoreJawAlignCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_JawAlign.h"

namespace orvena::scanners {

namespace {

std::vector<CObjPtCloud*> CloudsOf(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : objects)
        if (object && object->GetKind() == kindPtCloud)
            clouds.push_back(static_cast<CObjPtCloud*>(object));
    return clouds;
}

}   // namespace

void RegisterOutOfCoreJawAlignCommands()
{
    // Stage 1 holds the jaw scans and gathers the stump scans (the jaw scans
    // left out); stage 2 aligns.
    CORVADispatcher::Register(
        cmd::JawAlignStumpScans,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectStumpScansPrompt, {kindPtCloud}, cmd::JawAlignStumpScans, 2, 0,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2) {
                CWU_JawAlign align;
                align.m_pDoc = &doc;
                align.JawAlignment(CloudsOf(doc.m_Selection1), CloudsOf(doc.m_Selection2));
            }
            doc.UpdateAllViews(0);
        },
        false);
}

}   // namespace orvena::scanners

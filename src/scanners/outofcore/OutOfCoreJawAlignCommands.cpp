/*
 * Binds the jaw alignment as a command in two stages: the stump scans are requested first, then
 * both selections are reduced to point clouds and passed to a new CWU_JawAlign.
 */
#include "scanners/outofcore/OutOfCoreJawAlignCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_JawAlign.h"

namespace orvena::scanners {

namespace {

// Keeps the order and drops null entries and other kinds, so the list can come out empty. The
// pointers still belong to the document.
std::vector<CObjPtCloud*> CloudsOf(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjPtCloud*> clouds;
    // The kind test is what makes the static_cast below valid.
    for (CORVAObject* object : objects)
        if (object && object->GetKind() == kindPtCloud)
            clouds.push_back(static_cast<CObjPtCloud*>(object));
    return clouds;
}

}   // namespace

void RegisterOutOfCoreJawAlignCommands()
{
    // The primary selection holds the jaw scans; the stump scans are asked
    // for among the other clouds.
    BindStaged(RequestRecord(cmd::JawAlignStumpScans, OutOfCoreTable,
                             {Request(1, SelectStumpScansPrompt, {kindPtCloud}, 0,
                                      orvena::document::LeaveOut::Primary)},
                             "CWU_JawAlign::JawAlignment"),
               [](CORVADoc& doc) {
                   CWU_JawAlign align;
                   align.m_pDoc = &doc;
                   align.JawAlignment(CloudsOf(doc.m_Selection1), CloudsOf(doc.m_Selection2));
                   return orvena::document::CaseEnd::Leave;
               });
}

}   // namespace orvena::scanners

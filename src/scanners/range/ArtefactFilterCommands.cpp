#include "scanners/range/ArtefactFilterCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXFilterArtefacts.h"

namespace orvena::scanners {

namespace {

using Entry = void (CQRXFilterArtefacts::*)(const std::vector<CORVAObject*>&);

void Bind(int commandId, Entry entry)
{
    CORVADispatcher::Register(commandId, [entry](CORVADoc& doc) {
        CQRXFilterArtefacts filter;
        filter.m_pDoc = &doc;
        (filter.*entry)(doc.m_Selection1);
    });
}

}   // namespace

void RegisterArtefactFilterCommands()
{
    Bind(cmd::FilterRangeArtefacts, &CQRXFilterArtefacts::FilterArtefacts);
    Bind(cmd::SmoothRangeNormals, &CQRXFilterArtefacts::SmoothNormals);
    Bind(cmd::QuadricFilterRange, &CQRXFilterArtefacts::QuadricFilter);
    Bind(cmd::QuadricFilterRangeLimited, &CQRXFilterArtefacts::QuadricFilterLimited);
    Bind(cmd::RemoveRangeOutliers, &CQRXFilterArtefacts::RemoveOutliers);
    Bind(cmd::SmoothRangeBorderpoints, &CQRXFilterArtefacts::SmoothBorderpoints);
}

}   // namespace orvena::scanners

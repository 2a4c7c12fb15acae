#include "tray/core/EquatorCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVACalcEquator.h"

namespace orvena::tray {

namespace {

void Run(CORVADoc& doc, int debug)
{
    CORVACalcEquator equator;
    equator.m_pDoc = &doc;
    equator.CalcEquator(doc.m_Selection1, debug);
}

}   // namespace

void RegisterEquatorCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(cmd::CalcEquator, [](CORVADoc& doc) { Run(doc, 0); });
    // The viewer takes the view; no redraw of the document is due.
    CORVADispatcher::Register(
        cmd::CalcEquatorDebug, [](CORVADoc& doc) { Run(doc, 1); }, false);
}

}   // namespace orvena::tray

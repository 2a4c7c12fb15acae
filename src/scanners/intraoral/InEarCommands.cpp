#include "scanners/intraoral/InEarCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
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
}

}   // namespace orvena::scanners

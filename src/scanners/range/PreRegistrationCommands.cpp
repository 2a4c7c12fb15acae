#include "scanners/range/PreRegistrationCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXTools.h"

namespace orvena::scanners {

void RegisterPreRegistrationCommands()
{
    for (const int id : {cmd::PreRegisterFromFile, cmd::PreRegisterScans}) {
        CORVADispatcher::Register(id, [](CORVADoc& doc) {
            CQRXTools tools;
            tools.m_pDoc = &doc;
            tools.PreRegistration(doc.m_Selection1);
        });
    }
}

}   // namespace orvena::scanners

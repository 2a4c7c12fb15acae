#include "registration/alignment/AlignmentToolCommand.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CAlignInteractiveDlg.h"

namespace orvena::registration {

void RegisterInteractiveTransformation()
{
    CORVADispatcher::Register(
        orvena::document::cmd::InteractiveTransformation,
        [](CORVADoc& doc) { CAlignInteractiveDlg::OpenForSelection(doc.m_Selection1); }, false);
}

}   // namespace orvena::registration

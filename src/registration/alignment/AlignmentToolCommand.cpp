/*
 * Binds the interactive transformation command to a handler that opens the alignment tool on the
 * current document's primary selection and then ends the command with Return.
 */
#include "registration/alignment/AlignmentToolCommand.h"

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CAlignInteractiveDlg.h"

namespace orvena::registration {

void RegisterInteractiveTransformation()
{
    // The selection is read when the command runs, not at registration.
    CORVADispatcher::Bind(orvena::document::ToolRecord(orvena::document::cmd::InteractiveTransformation, "registration",
                                                       "CAlignInteractiveDlg", CAlignInteractiveDlg::IDD),
                          [](CORVADoc& doc) {
                              CAlignInteractiveDlg::OpenForSelection(doc.m_Selection1);
                              return orvena::document::CaseEnd::Return;
                          });
}

}   // namespace orvena::registration

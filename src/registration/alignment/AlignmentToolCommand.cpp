#include "registration/alignment/AlignmentToolCommand.h"

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CAlignInteractiveDlg.h"

namespace orvena::registration {

void RegisterInteractiveTransformation()
{
    CORVADispatcher::Bind({.id = orvena::document::cmd::InteractiveTransformation,
                           .table = "registration",
                           .pattern = orvena::document::CasePattern::Tool,
                           .requests = {},
                           .call = "CAlignInteractiveDlg",
                           .ending = "returns",
                           .toolTemplate = CAlignInteractiveDlg::IDD},
                          [](CORVADoc& doc) {
                              CAlignInteractiveDlg::OpenForSelection(doc.m_Selection1);
                              return orvena::document::CaseEnd::Return;
                          });
}

}   // namespace orvena::registration

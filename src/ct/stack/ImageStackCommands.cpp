/*
 * Connects the image stack to the command dispatcher and to two dialogs through callbacks. Each
 * stepping command looks up the selected stack when it runs, calls one member function on it and
 * turns the result into a case end. The dialog callbacks instead receive an object and act only if
 * it is an image stack. RegisterImageStackDispatch installs all of them and has to run before the
 * commands and dialogs can reach the stack.
 */
#include "ct/stack/ImageStackCommands.h"

#include <string>

#include "analysis/inspection/CEditPointInfoDlg.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

namespace {

// Only the first selected object counts; a stack further down the selection is ignored. Returns
// null for an empty selection or another kind of object.
CObjCTImageStack* FirstSelectedStack(CORVADoc& doc)
{
    if (doc.m_Selection1.empty() || !doc.m_Selection1.front() ||
        doc.m_Selection1.front()->GetKind() != kindCTImageStack)
        return nullptr;
    return dynamic_cast<CObjCTImageStack*>(doc.m_Selection1.front());
}

// Moving through the images redraws only when the stack took the step
// (a result of 0 or more; -1 at either end, cancelled or out of range).
void BindStep(int command, const char* name, int (CObjCTImageStack::*step)())
{
    CORVADispatcher::Bind(orvena::document::CallRecord(command, "registration",
                                                       std::string("CObjCTImageStack::") + name,
                                                       "leaves for a result >= 0, else returns"),
                          [step](CORVADoc& doc) {
                              CObjCTImageStack* stack = FirstSelectedStack(doc);
                              // Without a selected stack the step is not called, and the command
                              // ends like a failed step.
                              return stack && (stack->*step)() >= 0 ? orvena::document::CaseEnd::Leave
                                                                    : orvena::document::CaseEnd::Return;
                          });
}

}   // namespace

void RegisterImageStackDispatch()
{
    namespace cmd = orvena::document::cmd;
    BindStep(cmd::ShowNextStackImage, "ShowNextImage", &CObjCTImageStack::ShowNextImage);
    BindStep(cmd::ShowPreviousStackImage, "ShowPreviousImage", &CObjCTImageStack::ShowPreviousImage);
    BindStep(cmd::GotoStackImage, "GoToImage", &CObjCTImageStack::GoToImage);

    CEditPointInfoDlg::SetStackReadout(
        [](const CORVAObject& object, int column, int row, float& greyValue, int& absoluteValue) {
            // The cast is needed because the stack's readout methods are not const.
            auto* stack = dynamic_cast<CObjCTImageStack*>(const_cast<CORVAObject*>(&object));
            if (!stack)
                return false;
            const CORVACTImage* image = stack->GetCurrentImage(stack->UnprocessedFlag());
            // Checked here because GetGreyValue answers 0 outside the image, which would look like
            // a black pixel. On false both outputs stay untouched.
            if (!image || column < 0 || row < 0 || column >= image->m_nColumns || row >= image->m_nRows)
                return false;
            greyValue = stack->GetGreyValue(column, row);
            absoluteValue = stack->GetAbsoluteValue(column, row);
            return true;
        });
    CEditOneIntersectDlg::SetGreyValueProfile(
        [](CORVAObject& object, const float first[3], const float second[3], const float direction[3]) {
            // Objects of other types are passed over without a message.
            if (auto* stack = dynamic_cast<CObjCTImageStack*>(&object))
                stack->ShowGreyValueProfile(first, second, direction);
        });
}

}   // namespace orvena::ct

#include "ct/stack/ImageStackCommands.h"

#include "analysis/inspection/CEditPointInfoDlg.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

namespace {

CObjCTImageStack* FirstSelectedStack(CORVADoc& doc)
{
    if (doc.m_Selection1.empty() || !doc.m_Selection1.front() ||
        doc.m_Selection1.front()->GetKind() != kindCTImageStack)
        return nullptr;
    return dynamic_cast<CObjCTImageStack*>(doc.m_Selection1.front());
}

void BindStep(int command, int (CObjCTImageStack::*step)())
{
    CORVADispatcher::Register(
        command,
        [step](CORVADoc& doc) {
            CObjCTImageStack* stack = FirstSelectedStack(doc);
            if (stack && (stack->*step)() == 0)
                doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace

void RegisterImageStackDispatch()
{
    namespace cmd = orvena::document::cmd;
    BindStep(cmd::ShowNextStackImage, &CObjCTImageStack::ShowNextImage);
    BindStep(cmd::ShowPreviousStackImage, &CObjCTImageStack::ShowPreviousImage);
    BindStep(cmd::GotoStackImage, &CObjCTImageStack::GoToImage);

    CEditPointInfoDlg::SetStackReadout(
        [](const CORVAObject& object, int column, int row, float& greyValue, int& absoluteValue) {
            auto* stack = dynamic_cast<CObjCTImageStack*>(const_cast<CORVAObject*>(&object));
            if (!stack)
                return false;
            const CORVACTImage* image = stack->GetCurrentImage(stack->UnprocessedFlag());
            if (!image || column < 0 || row < 0 || column >= image->m_nColumns || row >= image->m_nRows)
                return false;
            greyValue = stack->GetGreyValue(column, row);
            absoluteValue = stack->GetAbsoluteValue(column, row);
            return true;
        });
    CEditOneIntersectDlg::SetGreyValueProfile(
        [](CORVAObject& object, const float first[3], const float second[3], const float direction[3]) {
            if (auto* stack = dynamic_cast<CObjCTImageStack*>(&object))
                stack->ShowGreyValueProfile(first, second, direction);
        });
}

}   // namespace orvena::ct

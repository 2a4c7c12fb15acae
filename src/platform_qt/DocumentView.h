#pragma once
// A view widget that shows a document. Tool windows of the platform layer
// reach the document through the active view (DialogBase::ActiveView) with a
// dynamic_cast, without linking the document library: they only hand the
// pointer on to the core's document hooks (busy flag).

class CORVADoc;

namespace orvena::ui {

class DocumentView {
public:
    virtual ~DocumentView() = default;
    // The document the view draws; null when it has none.
    virtual CORVADoc* GetViewDocument() const = 0;
};

}   // namespace orvena::ui

#pragma once
// Tool cases: the dispatcher's cases that open a modeless tool dialog and
// return without the view update. The tool is constructed first (which
// makes it the views' current element and sets the document's busy flag),
// then the case writes its settings, hands over the primary selection as the
// tool's object list where its row says so, creates the window from the
// template and shows it, except on the empty template 357, whose tools work
// through the views alone. A few tools take one more setting after showing.
//
// Used by the built-in table and by the libraries above the document that
// bind their own tools; the template in the record is the one the case
// creates the tool from.
//
// User-interface thread only.

#include <string>
#include <utility>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

// A tool case's settings that it does not have.
struct NoSettings {
    void operator()(CInteractionDlg&) const {}
};

// Creates the constructed tool from `templateId`, shows it unless the
// template is the empty one, then writes `afterShow`. Returns without the
// view update.
template <class Tool, class AfterShow = NoSettings>
CaseEnd CreateAndShow(Tool& tool, int templateId, AfterShow afterShow = {})
{
    tool.Create(templateId);
    if (templateId != CInteractionDlg::EmptyTemplate)
        tool.ShowWindow();
    afterShow(tool);
    return CaseEnd::Return;
}

// The handler of a tool on the primary selection: constructed, `settings`
// written, the primary selection as its object list, created and shown,
// `afterShow` written.
template <class Tool, class Settings = NoSettings, class AfterShow = NoSettings>
CORVADispatcher::CaseHandler ListTool(int templateId, Settings settings = {}, AfterShow afterShow = {})
{
    return [templateId, settings = std::move(settings), afterShow = std::move(afterShow)](CORVADoc& doc) {
        auto* tool = new Tool;
        settings(*tool);
        tool->SetObjectList(doc.m_Selection1);
        return CreateAndShow(*tool, templateId, afterShow);
    };
}

// Binds `id` of the "tools" table to ListTool<Tool> with its record.
template <class Tool, class Settings = NoSettings, class AfterShow = NoSettings>
void BindListTool(int id, const char* toolClass, int templateId, Settings settings = {}, AfterShow afterShow = {})
{
    CORVADispatcher::Bind(ToolRecord(id, "tools", toolClass, templateId),
                          ListTool<Tool>(templateId, std::move(settings), std::move(afterShow)));
}

// The handler of a request case that ends in a tool: it asks at its
// requests' stages and runs `finalStage` at the stage after the last one,
// and returns at every stage, so that it never gives the view update (the
// nested dispatch of a single candidate gives none either).
CORVADispatcher::CaseHandler StagedTool(const CommandCase& record, CORVADispatcher::CaseHandler finalStage);

}   // namespace orvena::document::cases

/*
 * Keeps the text and life of a modeless report apart from its window. Text collects in one string
 * and goes whole to the window, if there is one; the window comes from a replaceable factory
 * shared by the reports. The constructor enters a report in a shared list and the destructor
 * removes it. Creating a report switches the active view's labels on; closing it ends the window,
 * toggles the objects' visibility, switches the labels off and deletes the report.
 */
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"

#include <algorithm>

#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"

namespace {

constexpr const char* Title = "Align Parts Evaluation";
constexpr const char* RetentionOffsetName = "RetentionOffset";

// Built on first use, so a factory can be installed even from another file's static
// initialisation.
CORVAAlignPartsEvalDlg::WindowFactory& Factory()
{
    static CORVAAlignPartsEvalDlg::WindowFactory factory;
    return factory;
}

std::vector<CORVAAlignPartsEvalDlg*>& Open()
{
    static std::vector<CORVAAlignPartsEvalDlg*> open;
    return open;
}

// The document's "Toggle Show/Hide": every object but "RetentionOffset"
// changes its visibility.
void ToggleShowHide(CORVADoc& doc)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() != RetentionOffsetName)
            o->SetVisible(o->GetVisible() != 1 ? 1 : 0);
    doc.UpdateAllViews(1);
}

}   // namespace

CORVAAlignPartsEvalDlg::CORVAAlignPartsEvalDlg(void* parent) : m_pParent(parent) { Open().push_back(this); }

CORVAAlignPartsEvalDlg::~CORVAAlignPartsEvalDlg()
{
    auto& open = Open();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (m_pWindow)
        m_pWindow->Destroy();
}

CORVAAlignPartsEvalDlg::WindowFactory CORVAAlignPartsEvalDlg::SetWindowFactory(WindowFactory factory)
{
    WindowFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

const std::vector<CORVAAlignPartsEvalDlg*>& CORVAAlignPartsEvalDlg::OpenReports() { return Open(); }

// Without a factory the result is false, yet the labels are on and the report collects text, so
// false does not mean it is unusable.
bool CORVAAlignPartsEvalDlg::Create(int templateId)
{
    (void)templateId;   // the report has one template
    if (Factory() && !m_pWindow)
        m_pWindow = Factory()(*this, m_pParent);
    OnInitDialog();
    return m_pWindow != nullptr;
}

void CORVAAlignPartsEvalDlg::Show()
{
    if (m_pWindow)
        m_pWindow->Show();
}

void CORVAAlignPartsEvalDlg::OnInitDialog()
{
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        view->SetLabelMode(true);
        view->Redraw();
    }
    if (m_pWindow)
        m_pWindow->SetTitle(Title);
}

void CORVAAlignPartsEvalDlg::AppendText(const std::string& text)
{
    m_strReport += text;
    if (m_pWindow)
        m_pWindow->SetText(m_strReport);
}

// An empty line in the middle is kept, but a final line feed opens no further line: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> CORVAAlignPartsEvalDlg::GetLines() const
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < m_strReport.size()) {
        const size_t end = m_strReport.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(m_strReport.substr(begin));
            break;
        }
        lines.push_back(m_strReport.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

void CORVAAlignPartsEvalDlg::OnCancel()
{
    // A second close arriving while the first one runs must stop here, or the report would be
    // deleted twice.
    if (m_bClosing)
        return;
    m_bClosing = true;
    if (m_pWindow) {
        m_pWindow->Destroy();
        m_pWindow.reset();
    }
    PostNcDestroy();
}

void CORVAAlignPartsEvalDlg::PostNcDestroy()
{
    if (m_pDoc)
        ToggleShowHide(*m_pDoc);
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        view->SetLabelMode(false);
        view->Redraw();
    }
    delete this;
}

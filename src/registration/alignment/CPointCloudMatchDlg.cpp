/*
 * Collects point clouds of the document into an ordered sequence, checks four numeric fields and
 * passes everything to a replaceable matcher function. OnInitDialog must run first, because
 * OnCloudChosen indexes the list it fills. The first and third choice unlock further controls, and
 * OnOK parses and checks the fields before it runs the matcher. The matcher sits in one
 * mutex-guarded slot shared by all dialogs. PostNcDestroy comes last and removes the highlight
 * that the choices left in the views.
 */
#include "registration/alignment/CPointCloudMatchDlg.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "core/CORVAApp.h"
#include "core/Hooks.h"
#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace {

struct MatcherSlot {
    std::mutex mutex;
    CPointCloudMatchDlg::Matcher matcher;
};

// A function-local static is built on first use, so SetMatcher works even during static
// initialisation.
MatcherSlot& Slot()
{
    static MatcherSlot slot;
    return slot;
}

std::string RangeMessage(double minimum, double maximum)
{
    char text[128];
    std::snprintf(text, sizeof text, orvena::platform::RangeMessageFormat, minimum, maximum);
    return text;
}

void Message(const std::string& text) { orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok); }

}   // namespace

CPointCloudMatchDlg::Matcher CPointCloudMatchDlg::SetMatcher(Matcher matcher)
{
    // The swap leaves the previous matcher in the parameter, which is then returned. Passing an
    // empty function uninstalls the matcher.
    std::lock_guard lock(Slot().mutex);
    std::swap(Slot().matcher, matcher);
    return matcher;
}

CPointCloudMatchDlg::CPointCloudMatchDlg() = default;

CPointCloudMatchDlg::~CPointCloudMatchDlg() = default;

void CPointCloudMatchDlg::OnInitDialog()
{
    m_vClouds.clear();
    m_vSequence.clear();
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindPointCloud)
                m_vClouds.push_back({o->GetDisplayName(), static_cast<int32_t>(o->GetId())});
    m_nCircular = 0;
    m_bCircularEnabled = false;
    m_bFieldsEnabled = false;
}

void CPointCloudMatchDlg::OnCloudChosen(int index)
{
    // An index outside the list, such as -1 for no selection, changes nothing.
    if (index < 0 || index >= static_cast<int>(m_vClouds.size()))
        return;
    const Entry& chosen = m_vClouds[static_cast<size_t>(index)];
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetSelectedObjects({static_cast<uint32_t>(chosen.id)});
    char text[512];
    // The label carries the position in the sequence: the third choice of a cloud "Scan" reads
    // "(3): Scan". Choosing the same cloud again appends it again.
    std::snprintf(text, sizeof text, "(%d): %s", static_cast<int>(m_vSequence.size()) + 1, chosen.text.c_str());
    m_vSequence.push_back({text, chosen.id});
    // Tested for exactly one entry, so later choices do not overwrite what the user has typed
    // since.
    if (m_vSequence.size() == 1) {
        m_bFieldsEnabled = true;
        m_strSamples = NumericLocale::Format("%d", 500);
        m_strHoppe = NumericLocale::Format("%f", 4.5);
        m_strSearch = NumericLocale::Format("%f", 10.0);
        m_strPlanes = NumericLocale::Format("%d", 5);
    }
    // Likewise only the third choice switches this on; a fourth leaves the user's setting alone.
    if (m_vSequence.size() == 3) {
        m_nCircular = 1;
        m_bCircularEnabled = true;
    }
}

bool CPointCloudMatchDlg::OnOK()
{
    int samples = 0, planes = 0;
    float hoppe = 0.0f, search = 0.0f;
    if (!NumericLocale::ParseInt(m_strSamples, samples) || !NumericLocale::ParseFloat(m_strHoppe, hoppe) ||
        !NumericLocale::ParseFloat(m_strSearch, search) || !NumericLocale::ParseInt(m_strPlanes, planes)) {
        Message(orvena::platform::NotNumericMessage);
        return false;
    }
    struct Bound {
        double value, minimum, maximum;
    };
    for (const Bound& b : {Bound{double(hoppe), 0.0, 1e8}, Bound{double(search), 0.0, 1e8},
                           Bound{double(samples), 10.0, 99999999.0}, Bound{double(planes), 1.0, 100.0}})
        if (!(b.value >= b.minimum && b.value <= b.maximum)) {
            Message(RangeMessage(b.minimum, b.maximum));
            return false;
        }
    std::vector<int32_t> ids;
    for (const Entry& e : m_vSequence)
        ids.push_back(e.id);
    // Copied under the lock but called after its release, so a long run does not block SetMatcher,
    // and a matcher that calls SetMatcher cannot deadlock.
    Matcher matcher;
    {
        std::lock_guard lock(Slot().mutex);
        matcher = Slot().matcher;
    }
    if (matcher)
        m_nResult = matcher(ids, samples, hoppe, search, m_nCircular == 1, planes);
    else
        orvena::hooks::ReportNotInstalled("Older cloud matcher");
    // The dialog closes whether or not a matcher was installed; without one m_nResult keeps its
    // earlier value.
    m_bClosed = true;
    return true;
}

void CPointCloudMatchDlg::OnCancel() { m_bClosed = true; }

void CPointCloudMatchDlg::PostNcDestroy()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

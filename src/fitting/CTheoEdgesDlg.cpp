/*
 * Runs the tolerance request and copies the answer back only on OK, so Cancel keeps the caller's
 * preset.
 */
#include "fitting/CTheoEdgesDlg.h"

#include "platform/FitCurveDialogs.h"

CTheoEdgesDlg::CTheoEdgesDlg() {}

CTheoEdgesDlg::~CTheoEdgesDlg() {}

bool CTheoEdgesDlg::DoModal()
{
    orvena::platform::TheoEdgesRequest request;
    request.tolerance = m_dTolerance;
    if (!orvena::platform::AskTheoEdges(request))
        return false;
    m_dTolerance = request.tolerance;
    return true;
}

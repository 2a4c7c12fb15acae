#include "analysis/compare/CompareCommands.h"

#include <vector>

#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CCompareSRadDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {
namespace {

constexpr float kProposedRadius = 5.0f;

}   // namespace

void RegisterCompareCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::CompareWithNominal,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Nominal Surfaces",
                                        {kindTriMesh, kindCylinder, kindSphere, kindPtCloud, kindQuadric, kindPlane},
                                        cmd::CompareWithNominal, 2, 0, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CCompareSRadDlg radius;
            radius.m_fSearchRadius = kProposedRadius;
            if (radius.DoModal() != CCompareSRadDlg::IDOK) {
                doc.UpdateAllViews(1);
                return;
            }
            auto* tool = new CCompareNewDlg;
            tool->SetSearchRadius(radius.m_fSearchRadius);
            tool->SetNominalList(doc.m_Selection2);
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CCompareNewDlg::IDD);
            tool->ShowWindow();
        },
        false);
}

}   // namespace orvena::analysis

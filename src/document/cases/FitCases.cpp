/*
 * Builds the fitting commands by appending pairs to the caller's list: a record that describes the
 * command and a handler that carries it out on the document. Nothing is fitted while the list is
 * built; the work starts when a handler is called. The direct fits name a class and one of its
 * methods, whereas the detection commands open a tool window that carries on after the handler has
 * returned. Detection with nominal cylinders first gathers a secondary selection and opens its
 * tool afterwards.
 */
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/ToolCase.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitCone.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/CCalcFitSphere.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCone.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/CCalcMinMaxLine.h"
#include "fitting/CCalcMinMaxLine3D.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "fitting/CORVAFitElements.h"
#include "fitting/CORVASplineFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CObjCylinder.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

namespace {

// The unnamed namespace keeps this constant local to the file; the mesh, meshing and repair cases
// define their own Table in the same outer namespace, and the names would clash without it.
constexpr const char* Table = "fit";

// Serves the cases that run without a tool window. The detection cases use ToolRecord and
// RequestRecord instead, because their records also carry a dialog id.
CommandCase Record(int id, const char* call) { return CallRecord(id, Table, call); }

// Detection at a picked point: the tool takes its mode before its window
// exists, since the window chooses the caption and the initial search radius.
Case PickTool(int id, int mode, const char* call)
{
    // The mode is captured by value because the handler runs after PickTool has returned, when the
    // parameter no longer exists. The dialog id appears in the record and again in Create, and
    // both have to name the same window.
    return {ToolRecord(id, Table, call, CFitDetectCylPickDlg::IDD), [mode](CORVADoc& doc) {
                // Allocated on the heap because the window has to outlive this handler. The
                // pointer is not stored, so the case cannot reach the tool again once it is shown.
                auto* tool = new CFitDetectCylPickDlg;
                tool->SetObjectList(doc.m_Selection1);
                tool->SetMode(mode);
                tool->Create(CFitDetectCylPickDlg::IDD);
                tool->ShowWindow();
                // Return skips the view update that Leave brings. At this point the window has
                // just opened and no point has been picked, so there is no result to draw.
                return CaseEnd::Return;
            }};
}

// The measured data are the primary selection, the nominal cylinders the
// secondary. The tool works through the views, so no stage of this case
// updates them: not the request, not the tool, not a stray stage.
Case NominalCylinder()
{
    // The word "returns" is plain text describing how the handler ends. It is not derived from the
    // CaseEnd values below and has to be changed along with them.
    CommandCase record = RequestRecord(cmd::NominalCylinder, Table,
                                       {Request(1, "Select Nominal Cylinders", {kindCylinder}, 0, LeaveOut::None)},
                                       "CFitDetectCylNominalDlg", "returns", CFitDetectCylNominalDlg::IDD);
    // The staged handler is made from the record while the record is still whole. The return
    // statement moves the record away, so this step has to stay ahead of it.
    CORVADispatcher::CaseHandler handler = StagedTool(record, [](CORVADoc& doc) {
        // The request gathered cylinders only.
        std::vector<CObjCylinder*> nominals;
        // The size of the secondary selection is an upper bound: a null entry or an object of
        // another kind fails the cast and is dropped. With five entries, one of them null, room
        // for five is reserved and four pointers are kept, in selection order.
        nominals.reserve(doc.m_Selection2.size());
        for (CORVAObject* object : doc.m_Selection2)
            if (auto* cylinder = dynamic_cast<CObjCylinder*>(object))
                nominals.push_back(cylinder);
        auto* tool = new CFitDetectCylNominalDlg;
        // Both groups are set before Create, so the window does not come into being without its
        // data. The two calls draw on different selections, and exchanging them would compare the
        // wrong sides.
        tool->SetObjectList(doc.m_Selection1);
        tool->SetNominalCylinders(nominals);
        tool->Create(CFitDetectCylNominalDlg::IDD);
        tool->ShowWindow();
        return CaseEnd::Return;
    });
    return {std::move(record), std::move(handler)};
}

}   // namespace

void AddFitCases(CaseList& list)
{
    // The least-squares fits: the fit object decides the primitive, its
    // dialog and its result.
    list.push_back({Record(cmd::FitCylinder, "CCalcFitCylinder::FitObjects"),
                    SelectionCall<CCalcFitCylinder>(&CORVAFitBase::FitObjects)});
    // The class has to be spelled out as the template argument because the member pointer names
    // the common base alone and cannot tell a sphere from a cone. Id, text and class are three
    // independent values: a mismatch still compiles, and the command would then fit another
    // primitive than its record says.
    list.push_back({Record(cmd::FitSphere, "CCalcFitSphere::FitObjects"),
                    SelectionCall<CCalcFitSphere>(&CORVAFitBase::FitObjects)});
    list.push_back({Record(cmd::FitCircle, "CCalcFitCircle::FitObjects"),
                    SelectionCall<CCalcFitCircle>(&CORVAFitBase::FitObjects)});
    list.push_back(
        {Record(cmd::FitCone, "CCalcFitCone::FitObjects"), SelectionCall<CCalcFitCone>(&CORVAFitBase::FitObjects)});

    // Here the method, not the class, distinguishes the commands, so one template argument serves
    // the whole table. In each row the text must match the pointer beside it, since nothing checks
    // one against the other.
    AddSelectionCalls<CORVAFitElements>(
        list, Table,
        {{cmd::FitPlane, "CORVAFitElements::FitPlane", &CORVAFitElements::FitPlane},
         {cmd::FitLine, "CORVAFitElements::FitLine", &CORVAFitElements::FitLine},
         {cmd::FitBSplineCurve, "CORVAFitElements::FitBSplineCurve", &CORVAFitElements::FitBSplineCurve},
         {cmd::FitSmoothBSplineCurve, "CORVAFitElements::FitSmoothBSplineCurve",
          &CORVAFitElements::FitSmoothBSplineCurve},
         {cmd::FitPolyline, "CORVAFitElements::FitPolyline", &CORVAFitElements::FitPolyline},
         {cmd::FitBSplineSurface, "CORVAFitElements::FitBSplineSurface", &CORVAFitElements::FitBSplineSurface},
         {cmd::FitBezierPatch, "CORVAFitElements::FitBezierPatch", &CORVAFitElements::FitBezierPatch},
         {cmd::InterpolateBSplineCurve, "CORVAFitElements::InterpolateBSplineCurve",
          &CORVAFitElements::InterpolateBSplineCurve},
         {cmd::FitInnerCircle, "CORVAFitElements::FitInnerCircle", &CORVAFitElements::FitInnerCircle},
         {cmd::FitOuterCircle, "CORVAFitElements::FitOuterCircle", &CORVAFitElements::FitOuterCircle},
         {cmd::FitEnclosingBox, "CORVAFitElements::FitEnclosingBox", &CORVAFitElements::FitEnclosingBox},
         {cmd::FitQuadric, "CORVAFitElements::FitQuadric", &CORVAFitElements::FitQuadric}});

    // Stands apart from the table above because its method belongs to CORVASplineFunc, while that
    // table takes pointers to members of CORVAFitElements.
    list.push_back({Record(cmd::FitToleranceSplineCurve, "CORVASplineFunc::FitSplineCurve"),
                    SelectionCall<CORVASplineFunc>(&CORVASplineFunc::FitSplineCurve)});

    list.push_back(NominalCylinder());
    // The three picking commands differ in id, mode and text alone. The mode number in the text is
    // typed by hand, not taken from the constant beside it.
    list.push_back(PickTool(cmd::PickCylinder, CFitDetectCylPickDlg::ModeCylinder, "CFitDetectCylPickDlg mode 1"));
    list.push_back(PickTool(cmd::PickPlane, CFitDetectCylPickDlg::ModePlane, "CFitDetectCylPickDlg mode 2"));
    list.push_back(PickTool(cmd::PickSphere, CFitDetectCylPickDlg::ModeSphere, "CFitDetectCylPickDlg mode 3"));

    // The min-max fits: the fit object decides the primitive and its results;
    // dialog, log lines and messages are shared.
    list.push_back({Record(cmd::MinMaxCircle, "CCalcMinMaxCircle::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxCircle>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    // The same pattern as the least-squares fits with another base class: each entry passes the
    // same base method, and the template argument alone decides which primitive is fitted.
    list.push_back({Record(cmd::MinMaxCylinder, "CCalcMinMaxCylinder::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxCylinder>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    list.push_back({Record(cmd::MinMaxLine, "CCalcMinMaxLine::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxLine>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    list.push_back({Record(cmd::MinMaxPlane, "CCalcMinMaxPlane::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxPlane>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    list.push_back({Record(cmd::MinMaxSphere, "CCalcMinMaxSphere::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxSphere>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    list.push_back({Record(cmd::MinMaxCone, "CCalcMinMaxCone::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxCone>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
    list.push_back({Record(cmd::MinMaxLine3D, "CCalcMinMaxLine3D::MinMaxFitObjects"),
                    SelectionCall<CCalcMinMaxLine3D>(&CORVAMinMaxFitBase::MinMaxFitObjects)});
}

}   // namespace orvena::document::cases

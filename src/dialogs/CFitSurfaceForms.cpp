/*
 * Two modal Qt forms let the user enter the whole numbers for a B-spline surface fit and a Bezier
 * patch fit. Each constructor lays out the labels and edits and binds the edits to the form's
 * public members. RegisterFitSurfaceForms() installs one handler per template: it copies the
 * model's values into a form, runs DoModal() and writes the members back after OK. A cancelled
 * form leaves the model as it was.
 */
#include "dialogs/CFitSurfaceForms.h"

#include <algorithm>
#include <climits>

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

namespace {

// Reads a model field as a non-negative int. The clamp has to come before the cast, because
// converting a double outside the int range is undefined in C++. The cast then cuts the fraction:
// 3.9 gives 3, -2.0 gives 0 and 3e9 gives INT_MAX.
int Whole(const platform::DialogModel& m, int id)
{
    return static_cast<int>(std::clamp(m.GetFloat(id), 0.0, static_cast<double>(INT_MAX)));
}

}   // namespace

CFitBSplineSurfForm::CFitBSplineSurfForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fitting Surface..."));
    AddControls({
        {0, Ctl::Static, "Degree u:", 0, 0},
        {dlg::FitBSplineSurfDegreeU, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Degree v:", 1, 0},
        {dlg::FitBSplineSurfDegreeV, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Number of control points u:", 2, 0},
        {dlg::FitBSplineSurfControlPointsU, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Number of control points v:", 3, 0},
        {dlg::FitBSplineSurfControlPointsV, Ctl::Edit, "", 3, 1},
    });
    AddOkCancel();
    // The lower bound is 0, not 1, for degrees and control point counts alike, so a zero passes
    // the form and reaches the model.
    BindInt(dlg::FitBSplineSurfDegreeU, degreeU, 0, INT_MAX);
    BindInt(dlg::FitBSplineSurfDegreeV, degreeV, 0, INT_MAX);
    BindInt(dlg::FitBSplineSurfControlPointsU, controlPointsU, 0, INT_MAX);
    BindInt(dlg::FitBSplineSurfControlPointsV, controlPointsV, 0, INT_MAX);
}

CFitBezierForm::CFitBezierForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fit Bezier Patch..."));
    AddControls({
        {0, Ctl::Static, "Degree u:", 0, 0},
        {dlg::FitBezierDegreeU, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Degree v:", 1, 0},
        {dlg::FitBezierDegreeV, Ctl::Edit, "", 1, 1},
    });
    AddOkCancel();
    BindInt(dlg::FitBezierDegreeU, degreeU, 0, INT_MAX);
    BindInt(dlg::FitBezierDegreeV, degreeV, 0, INT_MAX);
}

void RegisterFitSurfaceForms()
{
    orvena::ui::RegisterDialog(dlg::FitBSplineSurfTemplate, [](platform::DialogModel& m, QWidget* parent) {
        // The form is built anew on every call, so nothing carries over from an earlier run except
        // through the model.
        CFitBSplineSurfForm d(parent);
        d.degreeU = Whole(m, dlg::FitBSplineSurfDegreeU);
        d.degreeV = Whole(m, dlg::FitBSplineSurfDegreeV);
        d.controlPointsU = Whole(m, dlg::FitBSplineSurfControlPointsU);
        d.controlPointsV = Whole(m, dlg::FitBSplineSurfControlPointsV);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(dlg::FitBSplineSurfDegreeU, d.degreeU);
        m.SetInt(dlg::FitBSplineSurfDegreeV, d.degreeV);
        m.SetInt(dlg::FitBSplineSurfControlPointsU, d.controlPointsU);
        m.SetInt(dlg::FitBSplineSurfControlPointsV, d.controlPointsV);
        return true;
    });
    orvena::ui::RegisterDialog(dlg::FitBezierTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CFitBezierForm d(parent);
        d.degreeU = Whole(m, dlg::FitBezierDegreeU);
        d.degreeV = Whole(m, dlg::FitBezierDegreeV);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(dlg::FitBezierDegreeU, d.degreeU);
        m.SetInt(dlg::FitBezierDegreeV, d.degreeV);
        return true;
    });
}

}   // namespace orvena::dialogs

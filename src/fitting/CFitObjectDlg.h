#pragma once
// "Fit Object" (template 384), the dialog of the min-max fit commands: the
// fit type, five constraint rows (position, direction 1, direction 2,
// radius, half angle) each with the choice N (no constraint), S (start
// value) or F (fixed), and the probe radius.
//
// The dialog's logic lives here without widgets: the control state (which
// radio button is checked, which control is enabled) is kept by control id,
// and the handlers run when the user clicks a button. DoModal hands a
// DialogModel to the platform UI (see platform/FitObjectDialogs.h); a click
// reaches the model field's onChange, which runs the handler and writes the
// new state back into the model. The object kind (1 2-D line, 2 3-D line,
// 3 plane, 4 circle, 5 cylinder, 6 sphere, 7 cone) picks the caption, the
// rows and the fit types offered.
//
// User-interface thread only.

#include <map>
#include <string>

#include "platform/DialogModel.h"
#include "platform/FitObjectDialogs.h"

class CFitObjectDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::FitObjectTemplate;
    // Rows in the order of the constraint-kind array.
    enum Row { rowPosition = 0, rowDirection1 = 1, rowDirection2 = 2, rowRadius = 3, rowAngle = 4, rowCount = 5 };

    CFitObjectDlg();
    virtual ~CFitObjectDlg();

    // Runs the dialog through the platform UI; true for OK (values and kinds
    // then hold what the user chose).
    bool DoModal();

    // ---- handlers ---------------------------------------------------------------

    // Caption, offered rows and fit types by the object kind; every row N,
    // the refresh, then "Chebyshev" with its handler.
    void OnInitDialog();
    void OnChebyshev();
    // Fit types 1 and 2.
    void OnCircumscribing();
    void OnInscribing();
    void OnTangential();
    // One of the fifteen N, S, F buttons clicked: it becomes its row's choice.
    void OnConstraintButton(int id);
    // The kinds from the rows' choices and the edit fields' enabled states;
    // the cone with fit type 1 or 2 gets position F unless position or half
    // angle is F.
    void RefreshConstraints();

    // ---- model exchange ----------------------------------------------------------

    orvena::platform::DialogModel MakeModel() const;
    // Control state into an open model (checked and enabled flags).
    void WriteState(orvena::platform::DialogModel& model) const;
    // Values and choices after OK; the kinds follow from the choices.
    void ReadModel(const orvena::platform::DialogModel& model);

    // ---- control state -------------------------------------------------------------

    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    // N, S, F button ids of a row; the edit field ids (up to three, 0 after
    // the last) and the label ids (up to two, 0 after the last).
    static const int* RowButtons(int row);
    static const int* RowEdits(int row);
    static const int* RowLabels(int row);
    static const char* CaptionOf(int objectKind);

    // ---- data the caller sets and reads -------------------------------------------

    std::string m_strCaption = "Fit Object";
    int m_nObjectKind = 4;
    int m_nFitType = 0;
    int m_nKinds[rowCount] = {0, 0, 0, 0, 0};
    double m_dHalfAngle = 0.0;   // degrees
    double m_dPosition[3] = {0.0, 0.0, 0.0};
    double m_dDirection1[3] = {0.0, 0.0, 1.0};
    double m_dDirection2[3] = {1.0, 0.0, 0.0};
    double m_dRadius = 1.0;
    double m_dProbeRadius = 0.0;

private:
    void Enable(int id, bool enable) { m_enabled[id] = enable; }
    void EnableButtons(int row, bool enable);
    void EnableLabels(int row, bool enable);
    void EnableEdits(int row, bool enable);
    // Checks one button of a row (or of the type group) and clears the others.
    void Select(int row, int choice);
    void SelectType(int type);
    int Choice(int row) const;

    std::map<int, bool> m_enabled;
    std::map<int, bool> m_checked;
};

#pragma once
// The tolerance of the theoretical edges of the older curve fits, asked on
// the "Fitting curve..." form (template 149) through its request in
// platform/FitCurveDialogs.h: only the edit "Tolerance:" is exchanged (a
// double, 0.1 by default); the form's "Fixed Ends" is neither preset nor
// read. The caller presets m_dTolerance, runs DoModal and reads it after OK.
//
// User-interface thread only.

class CTheoEdgesDlg {
public:
    CTheoEdgesDlg();
    virtual ~CTheoEdgesDlg();

    // True for OK (m_dTolerance then holds the answer); Cancel leaves it.
    bool DoModal();

    double m_dTolerance = 0.1;
};

#pragma once
// "Smooth Polyline" (template 351), the parameters of the polyline
// smoothing: "Arithmetic" or "Median" mean, the mask size in points, the
// iterations (0 to 100000; a value outside is refused and the dialog stays
// open), "Closed", "Keep old data" and, for the arithmetic mean only, a
// limit in millimetres switched by "On". The dialog always opens on
// "Arithmetic" with "On" clear and the limit field empty and disabled. The
// limit comes back -1 (no limit) for the median, with "On" clear or with
// the field empty; otherwise it is the number in the field. Every member is
// 0 after construction but the mask size (3); the command presets the rest,
// runs DoModal and reads them back after OK.
//
// The control logic lives here without widgets so that the form and a
// scripted answer give the same result: the On... handlers change the
// controls' states (Controls) as the buttons and the field do.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"

class CSmoothPolylineDlg {
public:
    static constexpr int IDD = 351;
    static constexpr int IDC_LIMIT = 1357;
    static constexpr int IDC_LIMIT_ON = 1006;
    static constexpr int IDC_MEDIAN = 1035;
    static constexpr int IDC_ARITHMETIC = 1033;
    static constexpr int IDC_MASK_SIZE = 1358;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_CLOSED = 1005;
    static constexpr int IDC_ITERATIONS = 1359;
    static constexpr const char* Title = "Smooth Polyline";
    static constexpr int MinIterations = 0;
    static constexpr int MaxIterations = 100000;
    enum Type { ArithmeticMean = 0, MedianMean = 1 };

    // What the dialog's controls show while it is open.
    struct Controls {
        bool arithmetic = true;
        bool median = false;
        bool on = false;
        bool onEnabled = true;
        bool limitEnabled = false;
        std::string limitText;
    };

    CSmoothPolylineDlg();
    virtual ~CSmoothPolylineDlg();

    // The presets of the polyline smoothing: 10 iterations; "Keep old data"
    // as given (the keep-old-data setting).
    void Preset(int keepOldData);

    // The handlers. Each keeps m_nType and m_fLimit in step with the controls.
    void OnInitDialog();
    void OnCheckOn(bool checked);
    void OnArithmetic();
    void OnMedian();
    void OnChangeLimit(const std::string& text);
    // The limit the controls give: -1 unless "Arithmetic" and "On" are set
    // and the field holds text; false (limit untouched) when that text is
    // not a number.
    static bool LimitFromControls(const Controls& controls, float& limit);

    orvena::platform::DialogModel MakeModel() const;
    // False when the limit's text is not a number (the members then hold the
    // other answers and the limit is unchanged).
    bool ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with the iterations out of range or a limit that is not a
    // number, leaves them.
    bool DoModal();

    int32_t m_nMaskSize = 3;   // points
    int32_t m_nKeepOldData = 0;
    int32_t m_nClosed = 0;
    int32_t m_nIterations = 0;
    int32_t m_nType = 0;     // Type
    float m_fLimit = 0.0f;   // mm; -1 no limit
    Controls m_Controls;
};

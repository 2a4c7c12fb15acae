/*
 * Derives the mean type and the limit in two ways that share LimitFromControls: the handlers
 * update m_Controls, m_nType and m_fLimit event by event, while DoModal runs a whole model and
 * ReadModel evaluates its fields at the end. OnInitDialog resets the state the other handlers
 * build on, so it runs before them. The model route leaves m_Controls alone.
 */
#include "mesh/dialogs/CSmoothPolylineDlg.h"

#include "core/NumericLocale.h"
#include "platform/Services.h"

CSmoothPolylineDlg::CSmoothPolylineDlg() {}

CSmoothPolylineDlg::~CSmoothPolylineDlg() {}

// Type, limit, mask size and "Closed" are not touched: a new object keeps its mask size of 3, a
// reused one its last answers.
void CSmoothPolylineDlg::Preset(int keepOldData)
{
    m_nIterations = 10;
    m_nKeepOldData = keepOldData;
}

void CSmoothPolylineDlg::OnInitDialog()
{
    m_Controls = Controls{};
    m_nType = ArithmeticMean;
    m_fLimit = -1.0f;
}

void CSmoothPolylineDlg::OnCheckOn(bool checked)
{
    m_Controls.on = checked;
    m_Controls.limitEnabled = checked;
    if (checked) {
        // The field's text is the limit again once it is switched on.
        float limit = -1.0f;
        // Empty text succeeds with -1, while text that does not parse leaves m_fLimit as it was.
        // With "2" in the field, clearing "On" gives -1 and setting it again gives 2.
        if (LimitFromControls(m_Controls, limit))
            m_fLimit = limit;
    } else {
        m_fLimit = -1.0f;
    }
}

void CSmoothPolylineDlg::OnArithmetic()
{
    m_Controls.arithmetic = true;
    m_Controls.median = false;
    // "On" can be ticked again but stays clear after a median, so the limit remains -1 until
    // OnCheckOn(true).
    m_Controls.onEnabled = true;
    m_nType = ArithmeticMean;
}

void CSmoothPolylineDlg::OnMedian()
{
    m_Controls.arithmetic = false;
    m_Controls.median = true;
    // The limit text is kept, so returning to "Arithmetic" and ticking "On" brings the typed limit
    // back.
    m_Controls.on = false;
    m_Controls.onEnabled = false;
    m_Controls.limitEnabled = false;
    m_nType = MedianMean;
    m_fLimit = -1.0f;
}

void CSmoothPolylineDlg::OnChangeLimit(const std::string& text)
{
    m_Controls.limitText = text;
    float limit = -1.0f;
    if (text.empty())
        m_fLimit = -1.0f;
    else if (m_Controls.on && LimitFromControls(m_Controls, limit))
        m_fLimit = limit;
}

bool CSmoothPolylineDlg::LimitFromControls(const Controls& controls, float& limit)
{
    // These cases return before the parse, so leftover text that is not a number cannot make an
    // answer fail while the limit is off.
    if (controls.median || !controls.on || controls.limitText.empty()) {
        limit = -1.0f;
        return true;
    }
    float value = 0.0f;
    if (!NumericLocale::ParseFloat(controls.limitText, value))
        return false;
    limit = value;
    return true;
}

orvena::platform::DialogModel CSmoothPolylineDlg::MakeModel() const
{
    // The dialog opens as OnInitDialog leaves it, whatever type and limit
    // the members hold.
    const Controls start;
    orvena::platform::DialogModel model(IDD, Title);
    model.AddChoice(IDC_ARITHMETIC, "", {"Arithmetic", "Median"}, ArithmeticMean);
    model.AddBool(IDC_LIMIT_ON, "On", start.on);
    model.AddText(IDC_LIMIT, "Limit:", start.limitText).enabled = start.limitEnabled;
    model.AddInt(IDC_MASK_SIZE, "Mask size:", m_nMaskSize);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterations, MinIterations, MaxIterations);
    model.AddBool(IDC_CLOSED, "Closed", m_nClosed != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

bool CSmoothPolylineDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    Controls controls;
    controls.median = model.GetChoice(IDC_ARITHMETIC) == MedianMean;
    controls.arithmetic = !controls.median;
    // The model's "On" field may still be ticked under "Median"; masking it here matches what
    // OnMedian does to the controls.
    controls.on = !controls.median && model.GetBool(IDC_LIMIT_ON);
    controls.limitText = model.GetText(IDC_LIMIT);
    m_nType = controls.median ? MedianMean : ArithmeticMean;
    m_nMaskSize = model.GetInt(IDC_MASK_SIZE);
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    m_nClosed = model.GetBool(IDC_CLOSED) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    return LimitFromControls(controls, m_fLimit);
}

bool CSmoothPolylineDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    // The dialog kit keeps itself open on a value out of range; a model
    // answered without it is held to the same range.
    if (model.FirstOutOfRange())
        return false;
    // ReadModel has already written the other answers when the limit's text fails to parse, so it
    // works on a copy that replaces this object only on success.
    CSmoothPolylineDlg answer = *this;
    if (!answer.ReadModel(model))
        return false;
    *this = answer;
    return true;
}

/*
 * Lets the user choose one of three precision levels and turns a level into grid resolution and
 * sample distance. One table supplies the numbers and the combo entries, and its length bounds a
 * valid level. DoModal builds the model from the current level, runs it and takes the choice back
 * only after OK, so Cancel leaves the level as it was.
 */
#include "cam/CORVACAMOptionsDlg.h"

#include <string>
#include <vector>

#include "cam/CAMTexts.h"
#include "platform/Services.h"

namespace {

struct PrecisionRow {
    int textId;
    const char* text;
    float resolution;
    float sampleDistance;
};

// The position in the table is the level: index 2 is High, whose cells are about half as wide as
// those of Low.
constexpr PrecisionRow PrecisionTable[CORVACAMOptionsDlg::PrecisionCount] = {
    {orvena::cam::IDS_CAM_PRECISION_LOW, "Low", 0.15139f, 0.06f},
    {orvena::cam::IDS_CAM_PRECISION_MIDDLE, "Middle", 0.13139f, 0.05f},
    {orvena::cam::IDS_CAM_PRECISION_HIGH, "High", 0.075139f, 0.03f},
};

}   // namespace

void GetCAMPrecision(int precision, float& resolution, float& sampleDistance)
{
    if (precision < 0 || precision >= CORVACAMOptionsDlg::PrecisionCount)
        return;
    resolution = PrecisionTable[precision].resolution;
    sampleDistance = PrecisionTable[precision].sampleDistance;
}

CORVACAMOptionsDlg::CORVACAMOptionsDlg(void* parent) : m_pParent(parent) {}

CORVACAMOptionsDlg::~CORVACAMOptionsDlg() {}

const char* CORVACAMOptionsDlg::PrecisionText(int index)
{
    return index >= 0 && index < PrecisionCount ? PrecisionTable[index].text : "";
}

int CORVACAMOptionsDlg::ItemData(int index) { return index >= 0 && index < PrecisionCount ? index : -1; }

orvena::platform::DialogModel CORVACAMOptionsDlg::OnInitDialog() const
{
    using orvena::cam::CamText;
    orvena::platform::DialogModel model(IDD, CamText(orvena::cam::IDS_CAM_OPTIONS, Caption));
    std::vector<std::string> texts;
    for (const PrecisionRow& row : PrecisionTable)
        texts.push_back(CamText(row.textId, row.text));
    // A stored level outside the table, such as 5, opens the dialog with no entry selected.
    const int selected = m_nPrecision >= 0 && m_nPrecision < PrecisionCount ? m_nPrecision : -1;
    model.AddChoice(IDC_PRECISION, CamText(orvena::cam::IDS_CAM_PRECISION, "Precision:"), std::move(texts), selected);
    return model;
}

void CORVACAMOptionsDlg::OnSelectPrecision(int index)
{
    // An index of -1, nothing selected, keeps the previous level.
    if (index >= 0 && index < PrecisionCount)
        m_nPrecision = ItemData(index);
}

void CORVACAMOptionsDlg::DoDataExchange(const orvena::platform::DialogModel& model)
{
    OnSelectPrecision(model.GetChoice(IDC_PRECISION));
}

bool CORVACAMOptionsDlg::DoModal()
{
    orvena::platform::DialogModel model = OnInitDialog();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    DoDataExchange(model);
    return true;
}

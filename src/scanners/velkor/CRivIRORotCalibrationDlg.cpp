#include "scanners/velkor/CRivIRORotCalibrationDlg.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

CRivIRORotCalibrationDlg::CRivIRORotCalibrationDlg(void* parent) : CInteractionDlg(IDD), m_pParent(parent)
{
    for (int i = 0; i <= LastIndex; ++i)
        m_vDescriptions.push_back(CRivIRORotCalibration::SlotDescription(i));
    m_Calibration.SetScanCount(CRivIRORotCalibration::StandardScanCount);
}

CRivIRORotCalibrationDlg::~CRivIRORotCalibrationDlg() = default;

bool CRivIRORotCalibrationDlg::OnInitDialog()
{
    CToolWindow* window = GetWindow();
    if (window == nullptr)
        return false;
    window->SetCaption(Caption);
    ShowDescription();
    window->EnableControl(IDC_LOAD, true);
    window->EnableControl(IDC_CALIBRATE, false);
    window->EnableControl(IDC_NEXT, false);
    return true;
}

void CRivIRORotCalibrationDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    if (id == IDC_LOAD)
        OnLoad();
    else if (id == IDC_NEXT)
        OnNext();
    else if (id == IDC_CALIBRATE)
        OnOK();
    else if (id == IDC_CANCEL)
        OnCancel();
}

std::string CRivIRORotCalibrationDlg::LoadTitle() const
{
    char title[64];
    std::snprintf(title, sizeof title, LoadTitleFormat, m_nIndex + 1);
    return title;
}

void CRivIRORotCalibrationDlg::OnLoad()
{
    orvena::platform::FileDialogRequest request;
    request.title = LoadTitle();
    request.filters = {{RawDataFilter, "*.dat"}, {AllFilesFilter, "*.*"}};
    request.defaultExtension = "dat";
    request.pathMustExist = true;
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    LoadFile(paths.front().string());
}

int CRivIRORotCalibrationDlg::LoadFile(const std::string& path)
{
    if (m_Calibration.ImportCalibrationScan(path, m_nIndex) != 0)
        return -1;
    if (CToolWindow* window = GetWindow()) {
        const bool last = m_nIndex >= LastIndex;
        window->EnableControl(IDC_NEXT, !last);
        window->EnableControl(IDC_CALIBRATE, last);
    }
    return 0;
}

void CRivIRORotCalibrationDlg::OnNext()
{
    if (m_nIndex >= LastIndex)
        return;
    ++m_nIndex;
    ShowDescription();
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IDC_NEXT, false);
}

void CRivIRORotCalibrationDlg::OnOK()
{
    m_Calibration.Calibrate();
    CInteractionDlg::OnOK();
}

void CRivIRORotCalibrationDlg::OnCancel() { CInteractionDlg::OnCancel(); }

void CRivIRORotCalibrationDlg::PostNcDestroy()
{
    m_Calibration.CloseCompareTool();
    DetachIfAttached();
    if (m_pDoc)
        m_pDoc->m_nBusy = 0;
    CInteractionDlg::PostNcDestroy();
}

void CRivIRORotCalibrationDlg::Redock() {}

void CRivIRORotCalibrationDlg::ShowDescription()
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IDC_DESCRIPTION, m_vDescriptions[static_cast<size_t>(m_nIndex)]);
}

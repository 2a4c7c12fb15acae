#include "scanners/velkor/CRivIROCalibrationDlg.h"

#include <filesystem>
#include <vector>

#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "platform/Services.h"

CRivIROCalibrationDlg::CRivIROCalibrationDlg(void* parent)
    : CInteractionDlg(IDD),
      m_pParent(parent),
      m_vDescriptions(std::begin(CRivIROCalibration::DataSetDescriptions),
                      std::end(CRivIROCalibration::DataSetDescriptions))
{
}

CRivIROCalibrationDlg::~CRivIROCalibrationDlg() = default;

bool CRivIROCalibrationDlg::OnInitDialog()
{
    // No docking at the view: the panel places itself at the main window's
    // bottom right and the compare tool takes the view's top right.
    if (CToolWindow* window = GetWindow())
        window->SetCaption(Caption);
    ShowDescription();
    if (CToolWindow* window = GetWindow()) {
        window->EnableControl(IDC_LOAD, true);
        window->EnableControl(IDC_CALIBRATE, false);
        window->EnableControl(IDC_NEXT, false);
    }
    return true;
}

void CRivIROCalibrationDlg::Redock() {}

void CRivIROCalibrationDlg::ShowDescription()
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IDC_DESCRIPTION, m_vDescriptions[static_cast<size_t>(m_nIndex)]);
}

void CRivIROCalibrationDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    if (id == IDC_LOAD)
        OnLoad();
    else if (id == IDC_NEXT)
        OnNext();
}

std::string CRivIROCalibrationDlg::LoadTitle() const { return StrPrintf(LoadTitleFormat, m_nIndex); }

void CRivIROCalibrationDlg::OnLoad()
{
    orvena::platform::FileDialogRequest request;
    request.title = LoadTitle();
    // The application keeps no scan folder of its own; the data folder is
    // where the scans are read from elsewhere.
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.filters = {{RawDataFilter, "*.dat"}, {AllFilesFilter, "*.*"}};
    request.defaultExtension = "dat";
    request.pathMustExist = true;
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    LoadFile(paths.front().string());
}

int CRivIROCalibrationDlg::LoadFile(const std::string& path)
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

void CRivIROCalibrationDlg::OnNext()
{
    // "&Weiter" is disabled at the last data set; a stray click stays there.
    if (m_nIndex >= LastIndex)
        return;
    ++m_nIndex;
    ShowDescription();
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IDC_NEXT, false);
}

void CRivIROCalibrationDlg::OnOK()
{
    {
        orvena::platform::WaitCursor wait;
        m_Calibration.Calibrate();
    }
    DestroyWindow();
}

void CRivIROCalibrationDlg::OnCancel() { DestroyWindow(); }

void CRivIROCalibrationDlg::PostNcDestroy()
{
    m_Calibration.CloseCompareTool();
    CInteractionDlg::PostNcDestroy();
}

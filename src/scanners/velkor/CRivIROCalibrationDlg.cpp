/*
 * Steps the user through a list of scans, one file each, and starts the calibration after the
 * last. CRivIROCalibrationWalk holds the current index and switches the buttons; it reaches the
 * calibration only through ImportScan, RunCalibration and CloseCompareTool, which
 * CRivIROCalibrationDlg passes on to its own calibration object. Every way of closing ends in
 * PostNcDestroy, which cleans up.
 */
#include "scanners/velkor/CRivIROCalibrationDlg.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

CRivIROCalibrationWalk::CRivIROCalibrationWalk(void* parent, std::vector<std::string> descriptions, int firstNumber)
    : CInteractionDlg(IDD), m_pParent(parent), m_vDescriptions(std::move(descriptions)), m_nFirstNumber(firstNumber)
{
}

CRivIROCalibrationWalk::~CRivIROCalibrationWalk() = default;

bool CRivIROCalibrationWalk::OnInitDialog()
{
    CToolWindow* window = GetWindow();
    // An empty list is refused because ShowDescription indexes it unchecked.
    if (!window || m_vDescriptions.empty())
        return false;
    window->SetCaption(Caption);
    ShowDescription();
    window->EnableControl(IDC_LOAD, true);
    window->EnableControl(IDC_CALIBRATE, false);
    window->EnableControl(IDC_NEXT, false);
    return true;
}

void CRivIROCalibrationWalk::Redock() {}

void CRivIROCalibrationWalk::ShowDescription()
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IDC_DESCRIPTION, m_vDescriptions[static_cast<size_t>(m_nIndex)]);
}

void CRivIROCalibrationWalk::OnCommand(int id, int notifyCode)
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

// The first number shifts only the number shown: index 2 with first number 0 reads "Import
// Kalibrations-Scan 2".
std::string CRivIROCalibrationWalk::LoadTitle() const { return StrPrintf(LoadTitleFormat, m_nIndex + m_nFirstNumber); }

void CRivIROCalibrationWalk::OnLoad()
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

int CRivIROCalibrationWalk::LoadFile(const std::string& path)
{
    // A failed import returns before any button changes, so the user can load again.
    if (ImportScan(path, m_nIndex) != 0)
        return -1;
    if (CToolWindow* window = GetWindow()) {
        const bool last = m_nIndex >= GetLastDataSet();
        window->EnableControl(IDC_NEXT, !last);
        window->EnableControl(IDC_CALIBRATE, last);
    }
    return 0;
}

void CRivIROCalibrationWalk::OnNext()
{
    // "&Weiter" is disabled at the last data set; a stray click stays there.
    if (m_nIndex >= GetLastDataSet())
        return;
    ++m_nIndex;
    ShowDescription();
    // Locked again until the new data set has loaded, so none can be skipped.
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IDC_NEXT, false);
}

void CRivIROCalibrationWalk::OnOK()
{
    // Runs while the window still exists, because destroying it leads to the clean-up.
    RunCalibration();
    DestroyWindow();
}

void CRivIROCalibrationWalk::OnCancel() { DestroyWindow(); }

void CRivIROCalibrationWalk::PostNcDestroy()
{
    // Done here and not in the base destructor, where the derived class and its calibration would
    // already be gone.
    CloseCompareTool();
    DetachIfAttached();
    if (m_pDoc)
        m_pDoc->m_nBusy = 0;
    // Must come last: the base deletes the dialog, so no member may be used afterwards.
    CInteractionDlg::PostNcDestroy();
}

// The descriptions are in slot order, so the walk's index doubles as the calibration's slot
// number.
CRivIROCalibrationDlg::CRivIROCalibrationDlg(void* parent)
    : CRivIROCalibrationWalk(parent,
                             std::vector<std::string>(std::begin(CRivIROCalibration::DataSetDescriptions),
                                                      std::end(CRivIROCalibration::DataSetDescriptions)),
                             0)
{
}

CRivIROCalibrationDlg::~CRivIROCalibrationDlg() = default;

int CRivIROCalibrationDlg::ImportScan(const std::string& path, int index)
{
    return m_Calibration.ImportCalibrationScan(path, index);
}

void CRivIROCalibrationDlg::RunCalibration()
{
    orvena::platform::WaitCursor wait;
    // The result is not needed, since Calibrate shows its own message on failure.
    m_Calibration.Calibrate();
}

void CRivIROCalibrationDlg::CloseCompareTool() { m_Calibration.CloseCompareTool(); }

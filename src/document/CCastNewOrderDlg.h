#pragma once
// The Create Order tool (template 492) without widgets: takes the job data
// of a new order and imports up to three scans for it (working model,
// antagonist, wax-up). The docked panel (app/CCastNewOrderPanel.h) shows the
// fields kept here and calls the handlers as the user acts; tests call them
// directly. No command of the program opens it: the tray wizard's first step
// does this job.
//
// User-interface thread only.

#include <string>

class CObjTriMesh;
class CORVADoc;

class CCastNewOrderDlg {
public:
    static constexpr int IDD = 492;
    static constexpr int IDC_JOB_ID = 1017;
    static constexpr int IDC_PATIENT = 1018;
    static constexpr int IDC_TECHNICIAN = 1019;
    static constexpr int IDC_DATE = 1020;
    static constexpr int IDC_DENTIST = 1021;
    static constexpr int IDC_COMMENT = 1022;
    static constexpr int IDC_IMPORT_WORKING_MODEL = 1626;
    static constexpr int IDC_IMPORT_ANTAGONIST = 1627;
    static constexpr int IDC_IMPORT_WAX_UP = 1628;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    CCastNewOrderDlg();
    virtual ~CCastNewOrderDlg();

    // Job id from the job counter ("%.5d", disabled), technician from the
    // user name, today's date as dd.mm.yyyy (disabled); OK disabled.
    void OnInitDialog();
    void OnImportWorkingModel();
    void OnImportAntagonist();
    void OnImportWaxUp();
    // The fields into the order record (trimmed), state 1, the job counter
    // raised, antagonist and wax-up hidden, the document marked changed.
    void OnOK();
    // Deletes every object of the document and clears the order record.
    void OnCancel();

    // ---- fields and control state --------------------------------------------------
    std::string m_strJobId, m_strPatient, m_strDentist, m_strTechnician, m_strDate, m_strComment;
    bool m_bJobIdEnabled = true;
    bool m_bDateEnabled = true;
    bool m_bOkEnabled = true;
    // Set by OK and Cancel: the panel destroys its window then.
    int m_nEndResult = 0;

protected:
    // The scan choice and import (CCastIO::SelectScanFile, CCastIO::ImportScan);
    // tests replace them.
    virtual bool SelectScanFile(const std::string& title, std::string& path);
    virtual int ImportScan(const std::string& path, CObjTriMesh& mesh, bool fillHoles);

private:
    // One of the three import buttons: title string, object name, hole filling.
    bool ImportScanAs(int titleId, const char* title, const char* objectName, bool fillHoles);
    CORVADoc* Doc() const;
};

/*
 * Passes the dialog template to CInteractionDlg and defines the default destructor.
 */
#include "tray/CKerbixBiteRimDlg.h"

CKerbixBiteRimDlg::CKerbixBiteRimDlg() : CInteractionDlg(Template) {}

CKerbixBiteRimDlg::~CKerbixBiteRimDlg() = default;

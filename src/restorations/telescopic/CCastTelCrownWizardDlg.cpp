// The wizard's step machine: construction, Next and Back, the discard
// cascade, Cancel and the closing.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

CCastTelCrownWizardDlg::CCastTelCrownWizardDlg() : CInteractionDlg(TemplateId) {}

CCastTelCrownWizardDlg::~CCastTelCrownWizardDlg() = default;

bool CCastTelCrownWizardDlg::OnInitDialog() { return CInteractionDlg::OnInitDialog(); }

void CCastTelCrownWizardDlg::OnOK() {}

void CCastTelCrownWizardDlg::OnCancel() { CInteractionDlg::OnCancel(); }

void CCastTelCrownWizardDlg::OnCommand(int id, int notifyCode) { OnPageCommand(id, notifyCode); }

void CCastTelCrownWizardDlg::PostNcDestroy() { CInteractionDlg::PostNcDestroy(); }

void CCastTelCrownWizardDlg::OnKeyDown(int, int, int) {}

bool CCastTelCrownWizardDlg::PreTranslateMessage(int, int) { return false; }

void CCastTelCrownWizardDlg::OnChildToolEnded(int, int) {}

void CCastTelCrownWizardDlg::OnNext() {}

void CCastTelCrownWizardDlg::OnBack() {}

void CCastTelCrownWizardDlg::NextByKey() {}

void CCastTelCrownWizardDlg::BackByKey() {}

void CCastTelCrownWizardDlg::DeleteControlPoint() {}

void CCastTelCrownWizardDlg::DiscardFromLevel(int) {}

void CCastTelCrownWizardDlg::DiscardDocumentObject(CORVAObject*) {}

float CCastTelCrownWizardDlg::ReadEdit(int) const { return 0.0f; }

bool CCastTelCrownWizardDlg::TryReadEdit(int, float&) const { return false; }

void CCastTelCrownWizardDlg::WriteEdit(int, float) {}

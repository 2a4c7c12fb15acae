#pragma once
// Stand-ins for what a wizard step tool talks to on its end and on the
// document's close question: the tool that opened it, and the document's
// workflow dialog.
#include <utility>
#include <vector>

#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVAWorkflowState.h"

namespace orvena::test {

// Hears the (code, result) pairs of the tools it opened.
class RecordingOwner : public CInteractionDlg {
public:
    RecordingOwner() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    std::vector<std::pair<int, int>> ended;
};

// Answers the close question with `answer` and records each question.
class ClosingWizard : public CORVAWorkflowState {
public:
    explicit ClosingWizard(int step, bool answerIn) : m_nStep(step), answer(answerIn) {}
    int GetCurrentStep() const override { return m_nStep; }
    bool CanClose(bool closing) override
    {
        questions.push_back(closing);
        return answer;
    }

private:
    int m_nStep;

public:
    bool answer;
    std::vector<bool> questions;
};

// The tray wizard as a step tool sees it: the tool that opened it (the ends
// it hears) and the document's workflow dialog on `step` (the autosaves, and
// the close question answered with closeAnswer).
class RecordingStepWizard : public CInteractionDlg, public CORVAWorkflowState {
public:
    explicit RecordingStepWizard(int step) : CInteractionDlg(EmptyTemplate), m_nStep(step) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    int GetCurrentStep() const override { return m_nStep; }
    bool CanClose(bool closing) override
    {
        closeQuestions.push_back(closing);
        return closeAnswer;
    }
    void AutosaveProgress(int increment) override { autosaves.push_back(increment); }

private:
    int m_nStep;

public:
    std::vector<std::pair<int, int>> ended;
    std::vector<bool> closeQuestions;
    bool closeAnswer = true;
    std::vector<int> autosaves;
};

}   // namespace orvena::test

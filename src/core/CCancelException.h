#pragma once
// The program's one exception for Escape: a long operation that sees the user
// press Escape throws it, and the command that started the operation catches
// it, undoes what the operation left half done and ends quietly (no error
// message). Handlers that turn other exceptions into errors let it pass or
// catch it first.

#include <exception>

class CORVAApp;

class CCancelException : public std::exception {
public:
    const char* what() const noexcept override;
};

// Reports progress in per mille through app (null: the current application)
// and throws CCancelException when that call reports Escape. Like
// CORVAApp::SetProgress, only OpenMP thread 0 reaches the bar, so other
// threads never throw here.
void ThrowIfCancelled(CORVAApp* app, int permille);

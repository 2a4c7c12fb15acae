#pragma once
// Machine and user facts for the running application: the executable's
// folder from Qt, the user folders from the headless defaults, and the keys
// held now from the application-wide key tracker.

#include "platform/Services.h"
#include "platform_qt/KeyState.h"

namespace orvena::platform {

class QtEnv final : public IEnv {
public:
    QtEnv();
    std::filesystem::path ProgramFolder() const override;
    std::filesystem::path UserDataFolder() const override { return m_base->UserDataFolder(); }
    std::filesystem::path CommonDocumentsFolder() const override { return m_base->CommonDocumentsFolder(); }
    std::string UserName() const override { return m_base->UserName(); }
    bool IsKeyDown(int virtualKey) const override { return m_keys.IsKeyDown(virtualKey); }

    KeyStateTracker& Keys() { return m_keys; }

private:
    IEnv* m_base;
    KeyStateTracker m_keys;
};

}   // namespace orvena::platform

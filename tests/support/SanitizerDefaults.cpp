// Sanitizer settings built into every test program of a sanitizer build
// (ORVENA_SANITIZE), so that a test run by hand behaves as under CTest.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

extern "C" {

// intercept_tls_get_addr=0: LeakSanitizer then takes no dynamic TLS blocks
// as roots. With them it read a stale block (reported as 0x2077 to
// 0x1800003179) at the exit of GL test programs after Mesa's driver had been
// loaded, and its tracer died with signal 11 after the test had passed.
// Fewer roots can only make it report more, never hide a leak.
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Memory that system libraries keep until exit or lose by design. Each entry
// names a library we do not build; none covers our own code.
const char* __lsan_default_suppressions()
{
    return
        // Mesa's software rasteriser keeps its screen and context buffers.
        "leak:swrast_dri.so\n"
        // The session bus connection Qt opens for the platform theme.
        "leak:libdbus-1.so\n"
        // glibc's locale name list from setlocale().
        "leak:__argz_add_sep\n"
        // fontconfig's default configuration and its match caches, built by
        // FcInit at the first font lookup and kept for the process.
        "leak:libfontconfig.so\n";
}

}   // extern "C"

namespace {

// Mesa unloads its DRI driver when the last display closes, and what the
// driver still held then shows up as leaks of an unknown module that no
// suppression can name. Each test leaves the drivers it loaded pinned instead.
int CollectDriver(dl_phdr_info* info, size_t, void* names)
{
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (name.find("/dri/") != std::string::npos)
        static_cast<std::vector<std::string>*>(names)->push_back(name);
    return 0;
}

class PinDrivers : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::vector<std::string> names;
        dl_iterate_phdr(CollectDriver, &names);
        // dlopen outside the iteration, which holds the loader's lock.
        for (const std::string& name : names)
            dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PinDrivers);
    return true;
}();

}   // namespace

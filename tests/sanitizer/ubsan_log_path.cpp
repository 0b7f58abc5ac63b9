// Linked into every program of the sanitizer build (PIXVANE_SANITIZE). With GCC, UBSan's runtime
// (libubsan) is a library apart from ASan's, started as its plug-in, and in that role it never
// takes log_path from UBSAN_OPTIONS: its reports would go to stderr alone, which a window process
// started by a test writes into a pipe that the test reads only for what it looks for. Handing
// the path to libubsan's own copy of the report-path call sends them where the pass keeps them.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

std::string logPathOfUbsanOptions()
{
    const char *options = std::getenv("UBSAN_OPTIONS");
    if (!options)
        return {};
    const std::string all = options;
    const std::string key = "log_path=";
    std::string path;
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find(':', at);
        if (end == std::string::npos)
            end = all.size();
        if (all.compare(at, key.size(), key) == 0)
            path = all.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return path;
}

__attribute__((constructor)) void sendUbsanReportsToTheLogPath()
{
    const std::string path = logPathOfUbsanOptions();
    if (path.empty())
        return;
    // Already loaded with the program: this only finds it.
    void *ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!ubsan)
        return;
    using SetReportPath = void (*)(const char *);
    if (auto set = reinterpret_cast<SetReportPath>(dlsym(ubsan, "__sanitizer_set_report_path")))
        set(path.c_str());  // the runtime copies it
}

} // namespace

// Mesa's software driver keeps a few allocations of its compiler until the process ends, and EGL
// unloads it before the leak check runs, so the sanitizer's reports of them name no module and fail
// every OpenGL test and every capture. Under the sanitizer the driver stays loaded, and its leaks are
// named and let be; other builds do not load it before a test or a capture asks for a context.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <stdlib.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:swrast_dri.so\nleak:libgallium\n";
}

namespace {

// The software rasterizer's thread pool and the shader cache's writer thread outlive every context,
// and the leak check, which stops all threads at exit, crashed now and then among them: the
// sanitizer build rasterizes on the calling thread and keeps no shader cache (unless told otherwise).
[[maybe_unused]] const int SINGLE_THREADED = setenv("LP_NUM_THREADS", "0", 0);
[[maybe_unused]] const int NO_SHADER_CACHE = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
[[maybe_unused]] void* const MESA_DRIVER =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);

}  // namespace
#endif

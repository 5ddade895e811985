/*
 * Finds and opens modules through the dynamic loader.
 */
#include "platform/loaded_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

void* ModuleSymbol(const std::string& path, const char* name, std::string& error) {
    // Never closed: what it hands out (objects, their code) lives as long as the process.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* reason = dlerror();
        error = reason ? reason : "cannot open " + path;
        return nullptr;
    }
    void* symbol = dlsym(module, name);
    if (!symbol) error = path + " has no " + name;
    return symbol;
}

std::string CodeDirectory() {
    Dl_info info;
    // The loader is asked which binary holds this function's own address, so inside a plugin the
    // answer is the plugin, not the host program.
    if (dladdr(reinterpret_cast<void*>(&CodeDirectory), &info) == 0 || !info.dli_fname) return std::string();
    const std::string file(info.dli_fname);
    const std::string::size_type slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// A directory gives false; a symbolic link is judged by its target.
bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Code opened at run time: a shared module by path, and the folder of the
// binary this code is linked into (a program, a library or a plugin alike),
// where the modules it ships with are looked for. POSIX only
// (loaded_module_posix.cpp); the Windows builds open no module.
#ifndef HARKWAVE_PLATFORM_LOADED_MODULE_H
#define HARKWAVE_PLATFORM_LOADED_MODULE_H

#include <string>

// The module's symbol `name`, the module opened for good; null with the
// system's reason when it cannot be opened or has no such symbol.
void* ModuleSymbol(const std::string& path, const char* name, std::string& error);

// Folder of the binary holding this code, without a trailing separator;
// empty when it cannot be told.
std::string CodeDirectory();

// True when a file exists at `path`.
bool FileExists(const std::string& path);

#endif

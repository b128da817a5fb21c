// Registering an in-process COM server through its own entry points.
#pragma once

#include <string>

// LoadLibraryA of the path (narrow, ANSI code page) and a call of its
// DllRegisterServer (or DllUnregisterServer), with OLE started around it. Throws
// InstallError "LoadLibraryA() failed: ...", "GetProcAddress() failed: ...", or, when
// the entry point returns a failure, "DllRegisterServer() failed: COM error: N: <text>".
void RegisterComServer(const std::string& path);
void UnregisterComServer(const std::string& path);

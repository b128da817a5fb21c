// Instance names: the short name of this installation of the server, taken from the
// folder that holds the program, and the names built from it (the registry key path,
// the name of the configuration-change event and those of the session and tunnel
// tables). Texts are in the ANSI code page.
#pragma once

#include "VoRarEzu/text/text.h"

// The default instance name and the folder prefix of further instances.
inline constexpr const char* kDefaultInstanceName = "Halvern";
inline constexpr const char* kInstanceFolderPrefix = "Halvern-";

class InstanceNames {
 public:
  // Derives the instance from the program's folder (GetModuleFileNameA) and sets the
  // names from it. Never fails: any trouble gives the default instance.
  InstanceNames();
  InstanceNames(const InstanceNames&) = delete;
  InstanceNames& operator=(const InstanceNames&) = delete;

  // The instance becomes `name` ("Halvern" when empty); the key path and the object
  // names follow, the object names ("Global\Quarvel<instance>ConfigChangeEvent",
  // "...SessionTable", "...TunnelTable"; without "Global\" before Windows 2000) by the
  // running Windows version at this call.
  void SetInstance(const CodePageText& name);

  const CodePageText& InstanceName() const { return m_instanceName; }
  const CodePageText& ProductKeyPath() const { return m_productKeyPath; }
  const CodePageText& ConfigChangeEventName() const { return m_changeEventName; }
  const CodePageText& SessionTableName() const { return m_sessionTableName; }
  const CodePageText& TunnelTableName() const { return m_tunnelTableName; }

 private:
  CodePageText m_instanceName;
  CodePageText m_productKeyPath;
  CodePageText m_changeEventName;
  CodePageText m_sessionTableName;
  CodePageText m_tunnelTableName;
};

// The instance a program file's full Windows path selects: the folder name when it is
// longer than "Halvern-" and starts with it (any case), with every byte after the
// prefix that is not 0-9, A-Z, a-z, "-" or "_" removed; empty otherwise, or when
// nothing remains after the prefix.
CodePageText InstanceFromProgramPath(const CodePageText& programPath);

// The program's names, made on first use and kept until exit.
const CodePageText& GetInstanceName();
const CodePageText& GetProductKeyPath();
const CodePageText& GetConfigChangeEventName();
const CodePageText& GetSessionTableName();
const CodePageText& GetTunnelTableName();
// Every later reader sees the names built from `name` (the default when empty).
void SetInstanceName(const CodePageText& name);

// The emulated machine: its root folder and the profile in force.
// Layer-only: product code never includes this header.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

// Absolute host path of the machine root. Found on first use: WINPLAT_ROOT, else
// $XDG_STATE_HOME/winplat/default, else ~/.local/state/winplat/default, else
// /tmp/winplat-$UID/default; made from the default profile when it is missing or an
// empty folder, never over a machine's files (a root that holds anything but no
// machine.ini is a damaged machine: see ProfileValue). A program that finds no usable
// root stops (status 1) with the reason on standard error.
const std::string& RootPath();

// Makes `folder` (mode 0700) when it is missing; an existing one must be a folder, not a
// link, that belongs to this user and that no other user can write. Throws
// std::runtime_error naming the folder and what is wrong otherwise. The last fallback
// root's folder under /tmp passes through this.
void RequirePrivateFolder(const std::string& folder);

// Host path of a file or folder below the root ("registry/HKLM.hive").
std::string RootFile(const std::string& relative);
// The root when this process has found it already, asked by `by` at the latest (a
// thread making the machine holds it up); "" otherwise. Never finds or makes one.
std::string KnownRootPath(std::chrono::steady_clock::time_point by);

// Profile values (machine.ini): section and key are case-insensitive. machine.ini is
// read strictly on first use (Ini::ParseStrictly: each key once in its section, a UTF-8
// byte order mark at the start skipped; [machine] and [identity] sections, a current
// user who is a user account, numbers where the layer reads numbers, a known ANSI
// code page, a host drive that is a letter or "none"). A program whose machine.ini
// cannot be read or is damaged stops there: standard error and the transcript name the
// file and why, and the exit code is the host's cause (5 for access denied) or 1015
// for a damaged file (Linux keeps its low 8 bits). A machine.ini missing from a root
// that holds anything (a link to nothing too) is a damaged one.
std::string ProfileValue(const std::string& section, const std::string& key, const std::string& fallback = "");
unsigned long ProfileNumber(const std::string& section, const std::string& key, unsigned long fallback);
// A number that changes whenever the profile in force may have changed (read, changed,
// reset); never 0. A value worked out of the profile holds while it stays the same.
unsigned ProfileGeneration();
// The keys of a section, in the file's order.
std::vector<std::string> ProfileKeys(const std::string& section);
// Reads machine.ini if it has not been read since the last reset, without stopping: 0
// when it is in force, else the code a program stops with and, in `problem`, why.
DWORD CheckProfile(std::string* problem = nullptr);
// Changes a value in memory and in machine.ini; throws std::runtime_error, changing
// nothing, when the changed profile would not be read (a control byte, a user who is no
// account ...).
void SetProfileValue(const std::string& section, const std::string& key, const std::string& value);

// The Windows environment block of the profile ([environment]; USERNAME is the
// current user, COMPUTERNAME the computer), with "%NAME%" references inside it
// expanded; empty for a name the block lacks.
std::string EnvironmentValue(const std::string& name);
// `text` with each "%NAME%" the block knows replaced; others stay as written. A
// `user` given stands for the current user.
std::string ExpandEnvironmentText(const std::string& text, const std::string& user = "");

// Text of a profile compiled into the layer ("xp-admin"), or of a profile with options
// ("xp-admin+with-fat-d": each option's text follows); empty when unknown.
std::string BuiltinProfile(const std::string& name);
extern const char* const kDefaultProfile;

// Lays out a machine root from a built-in profile (machine.ini and its folders) in a
// missing or empty folder, one that holds only ui-script.txt, or one whose making was cut
// short. Throws std::runtime_error on failure, and, changing nothing, for any other
// folder (a machine's above all), naming it and what it holds. Of two processes at once
// one makes it, the other is refused.
void CreateMachine(const std::string& root, const std::string& profile);

// Switches this process to another root (tests, winplat-machine's DIR); an empty path
// re-reads the environment. A root without machine.ini is taken as one the environment
// names: made where a machine may be made, refused as damaged when it holds a machine's
// folders, else the process stops (it is no machine). Throws std::runtime_error when the
// folder cannot be made.
void UseRoot(const std::string& root);

// In-process state that belongs to one machine (caches, handle tables) registers a
// reset; switching roots runs every reset, and so does ResetInProcessState, which also
// has machine.ini read again, as in a process that starts now.
void RegisterReset(const std::string& name, std::function<void()> reset);
void ResetInProcessState();

// Replaces a host file whole: a temporary file beside it, renamed over it, so that
// readers never see half of it. False with errno on failure (the file is unchanged).
bool WriteFileWhole(const std::string& path, const std::string& text);

// Windows form of a host path: "Z:\tmp\x" for "/tmp/x".
std::string HostToWindowsPath(const std::string& hostPath);

// Per-thread last error, shared by every area of the layer.
DWORD& LastError();

// True on the process's first (main) thread.
bool IsMainThread();

}  // namespace winplat

// The product's registry names: the maker key under HKEY_LOCAL_MACHINE, the key
// settings below it, and the values of a server instance's key
// ("SOFTWARE\Quarvel\<instance>").
#pragma once

#define QUARVEL_MAKER_KEY "SOFTWARE\\Quarvel"

// The maker key, relative to HKEY_LOCAL_MACHINE.
inline constexpr char kMakerKey[] = QUARVEL_MAKER_KEY;

// The keys of stored passwords and of keypair blobs, as full paths for the registry
// wrappers.
inline constexpr char kPasswordKeysPath[] = "HKEY_LOCAL_MACHINE\\" QUARVEL_MAKER_KEY "\\PasswordKeys";
inline constexpr char kKeypairKeysPath[] = "HKEY_LOCAL_MACHINE\\" QUARVEL_MAKER_KEY "\\KeypairKeys";

#undef QUARVEL_MAKER_KEY

// The values of an instance's key.
inline constexpr char kSettingsValue[] = "Settings";
inline constexpr char kKeypairValue[] = "Keypair";
inline constexpr char kSignalingChangesValue[] = "SignalingChanges";

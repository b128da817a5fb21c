// The server-wide fields of the settings stream: bindings, server switches, logging,
// qzterm, extensibility, algorithms and session (fields 2 to 37 of the current layout),
// and the list-commit helper that the decoder uses for every list it refills.
#pragma once

#include <cryptopp/cryptlib.h>

#include <vector>

#include "config/sections/algorithm_settings.h"
#include "config/sections/server_settings.h"
#include "config/sections/session_settings.h"
#include "config/stream/settings_version.h"
#include "evaluators/sorted_list_base.h"
#include "win/types.h"

// Fields 2 to 23: bindings, acceptDelayMs, omitVersion, logging, qzterm, sftpPlugins.
void EncodeServerFields(CryptoPP::BufferedTransformation& stream, ServerSettings& server);
// Fields 24 to 27, then 28 to 37.
void EncodeAlgorithms(CryptoPP::BufferedTransformation& stream, AlgorithmSettings& algs);
void EncodeSession(CryptoPP::BufferedTransformation& stream, SessionSettings& session);

// The same fields of a stream of `version`; fields the version lacks keep their values,
// except as the import rules say (old log level and path, old re-exchange word). Session
// fields that an old stream holds between the logging and qzterm fields are read into
// `session`. Throws the primitives' texts.
void DecodeServerFields(CryptoPP::BufferedTransformation& stream, ServerSettings& server, SessionSettings& session,
                        const SettingsVersion& version, std::vector<WString>& messages);
void DecodeAlgorithms(CryptoPP::BufferedTransformation& stream, AlgorithmSettings& algs,
                      const SettingsVersion& version);
void DecodeSession(CryptoPP::BufferedTransformation& stream, SessionSettings& session, const SettingsVersion& version);

// NewCommit of the list's pending entry. A refused entry is discarded and the line
// "<path>: <reason>" is added to `messages`; false then.
bool CommitNewEntry(SortedListEvaluatorBase& list, const char16_t* path, std::vector<WString>& messages);

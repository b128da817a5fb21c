/*
 * Imports a public key by trying four readings of the same bytes in a fixed order: RFC 4716 file,
 * one-line text, hex, then raw blob. The observer allows or skips each form and hears of each
 * attempt and of the outcome. The first reading whose blob parses is appended as a record, and the
 * later forms are skipped.
 */
#include "keys/key_import.h"

#include "keys/public_key_text.h"
#include "winwrap/whole_file.h"

namespace {

const DWORD kMaxImportFileSize = 262144;

}  // namespace

KeyImportObserver::~KeyImportObserver() = default;

bool KeypairList::ImportFile(const CodePageText& fileName, KeyImportObserver& observer) {
  CryptoPP::SecByteBlock image = ReadWholeFile2(fileName, kMaxImportFileSize, true);
  return ImportPublicKeys(image, observer);
}

bool KeypairList::ImportPublicKeys(const CryptoPP::SecByteBlock& bytes, KeyImportObserver& observer) {
  bool imported = false;
  if (observer.MayTrySsh2File()) {
    observer.TryingSsh2File();
    // Any exception here, not only a format error, moves on to the next form.
    try {
      PublicKeyWithComment key = ReadSsh2PublicKeyFile(bytes);
      ClientPublicKey record;
      // The record is completed before push_back, so a failed parse leaves the list unchanged.
      record.SetBlob(key.m_blob);
      record.SetComment(key.m_comment);
      m_keys.push_back(record);
      imported = true;
    } catch (...) {
      // Whatever went wrong, this form does not apply.
    }
  }
  if (!imported && observer.MayTryOneLine()) {
    observer.TryingOneLine();
    try {
      PublicKeyWithComment key = ReadOneLinePublicKey(bytes);
      ClientPublicKey record;
      record.SetBlob(key.m_blob);
      record.SetComment(key.m_comment);
      m_keys.push_back(record);
      imported = true;
    } catch (const CryptoPP::InvalidDataFormat&) {
    }
  }
  if (!imported && observer.MayTryHex()) {
    observer.TryingHex();
    try {
      ClientPublicKey record;
      record.SetBlob(ReadHexPublicKey(bytes));
      m_keys.push_back(record);
      imported = true;
    } catch (const CryptoPP::InvalidDataFormat&) {
    }
  }
  if (!imported && observer.MayTryRawBlob()) {
    observer.TryingRawBlob();
    try {
      ClientPublicKey record;
      // The whole input is taken as the blob, and SetBlob throws unless it parses.
      record.SetBlob(bytes);
      m_keys.push_back(record);
      imported = true;
    } catch (const CryptoPP::InvalidDataFormat&) {
    }
  }
  observer.ImportEnded(imported);
  if (!imported) throw CryptoPP::InvalidDataFormat("unrecognized or invalid import format");
  return true;
}

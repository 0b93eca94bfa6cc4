#pragma once
// The DOS error numbers the programs report: what TryOpen and its kin
// return, and what a run-time error shows and exits with.

namespace host {

// Plain enum on int: the numbers go out as exit codes and into messages.
enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,  // an errno with no DOS meaning
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosBadFormat = 11,
  kDosNotSameDevice = 17,
  kDosLockViolation = 33,
  kDosSharingBufferExceeded = 36,
  kDosFileExists = 80,
  kDosDiskReadError = 100,  // also a read past the end of the file
  kDosDiskWriteError = 101,
  kDosFileNotOpen = 103,
  kDosInvalidNumericFormat = 106,
  kDosHardwareFailure = 162,
};

}  // namespace host

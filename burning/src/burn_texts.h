#pragma once
// Every text the burning layer shows, in one place (Chinese here, English in the catalogue).

#include <cstdint>
#include <string>

namespace discsplit::burning_detail::texts {

[[nodiscard]] std::string LibburnFailed();

// The drive errors.
[[nodiscard]] std::string NoSuchDrive(const std::string& address);
[[nodiscard]] std::string NoPermission(const std::string& address);
[[nodiscard]] std::string DriveBusy(const std::string& address);
[[nodiscard]] std::string NotADrive(const std::string& address);
[[nodiscard]] std::string NotAPseudoDrive(const std::string& address);
[[nodiscard]] std::string NoDriveFound();
[[nodiscard]] std::string SeveralDrives(const std::string& addresses);

// The disc in the drive, before anything is written.
[[nodiscard]] std::string NoDisc(const std::string& address);
[[nodiscard]] std::string DiscUnusable(const std::string& address, const std::string& type);
[[nodiscard]] std::string DiscReadOnly(const std::string& address, const std::string& type);
[[nodiscard]] std::string DiscClosed(const std::string& address, const std::string& type);
[[nodiscard]] std::string DiscAppendable(const std::string& address, const std::string& type);
[[nodiscard]] std::string DiscHoldsData(const std::string& address, const std::string& type);
[[nodiscard]] std::string FileHoldsData(const std::string& address);
[[nodiscard]] std::string WrongFamily(const std::string& address, const std::string& type,
                                      int32_t disc, const std::string& medium);
[[nodiscard]] std::string TooSmall(const std::string& address, int32_t disc, int64_t needed,
                                   int64_t free);
[[nodiscard]] std::string CannotSimulate(const std::string& address, const std::string& type);
[[nodiscard]] std::string NoWriteMode(const std::string& address, const std::string& reasons);

// While and after writing; each failure ends with the disc's state.
[[nodiscard]] std::string WriteFailed(int32_t disc, const std::string& address,
                                      const std::string& reason, const std::string& state);
[[nodiscard]] std::string UnknownWriteFailure();
[[nodiscard]] std::string NotReloaded(int32_t disc, const std::string& address);
[[nodiscard]] std::string ReadBackFailed(int32_t disc, const std::string& address,
                                         const std::string& reason);

[[nodiscard]] std::string StateUntouched();
[[nodiscard]] std::string StatePartlyWritten();
[[nodiscard]] std::string StateWritten();

}  // namespace discsplit::burning_detail::texts

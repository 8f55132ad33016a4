#pragma once
// What the window remembers, in an INI file under the user's application data:
// %APPDATA%\discsplit\discsplit.ini. A key "plan/medium" is the value "medium" of the section
// [plan]; the file is UTF-16, so a folder keeps its name whatever the code page.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "discsplit/window/plan_choices.h"

namespace discsplit {

// %APPDATA%\discsplit\discsplit.ini (the roaming application data folder when APPDATA is not
// set); empty when there is no such folder.
[[nodiscard]] std::wstring DefaultSettingsFile();

class IniSettingsStore final : public SettingsStore {
 public:
  // An empty `file` remembers nothing.
  explicit IniSettingsStore(std::wstring file = DefaultSettingsFile());

  // Values in the system's encoding; one that the code page cannot hold reads as none.
  [[nodiscard]] std::optional<std::string> Read(std::string_view key) const override;
  // Makes the folder and the file when they are missing; a file that cannot be written
  // remembers nothing, and the window carries on.
  void Write(std::string_view key, const std::string& value) override;

  [[nodiscard]] const std::wstring& File() const { return file_; }

 private:
  std::wstring file_;
};

}  // namespace discsplit

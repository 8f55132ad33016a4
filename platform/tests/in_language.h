#pragma once
// Chooses a language for one test, and puts the one before back.

#include "discsplit/platform/language.h"

namespace discsplit::testing {

class InLanguage {
 public:
  explicit InLanguage(Language language) : before_(CurrentLanguage()) { UseLanguage(language); }
  ~InLanguage() { UseLanguage(before_); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;

 private:
  Language before_;
};

}  // namespace discsplit::testing

/*
 * Swaps the process locale with setlocale and puts it back afterwards. It also works out why a
 * locale cannot be generated here, by checking for localedef, the locale's definition file and its
 * charmap under /usr/share/i18n.
 */
#include "tests/support/ScopedLocale.h"

#include <unistd.h>

#include <cctype>
#include <clocale>

namespace testing_support {

ScopedLocale::ScopedLocale(const char* name) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  // The name from setlocale's query is copied into previous_ before the next setlocale call; "C"
  // is used when the query gives null.
  previous_ = current ? current : "C";
  // When setlocale fails, the locale stays as it was, so a false ok_ leaves the destructor nothing
  // to undo.
  ok_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() {
  if (ok_) std::setlocale(LC_ALL, previous_.c_str());
}

// "zh_CN.GBK" gives language zh_CN and charmap GBK, while "en_US.utf8" gives charmap UTF-8, looked
// for as UTF-8.gz or UTF-8.
std::string WhyLocaleCannotBe(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string language = name.substr(0, dot);
  std::string charmap = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : charmap) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (charmap == "UTF8") charmap = "UTF-8";
  const std::string definition = "/usr/share/i18n/locales/" + language;
  const std::string map = "/usr/share/i18n/charmaps/" + charmap;
  if (access("/usr/bin/localedef", X_OK) != 0) {
    return "locale " + name + " is missing and this system has no localedef to make it";
  }
  if (access(definition.c_str(), R_OK) != 0) {
    return "locale " + name + " is missing and this system has no " + definition;
  }
  // A name with no dot has no charmap and is reported as one the system cannot have.
  if (charmap.empty() ||
      (access((map + ".gz").c_str(), R_OK) != 0 && access(map.c_str(), R_OK) != 0)) {
    return "locale " + name + " is missing and this system has no charmap " + map;
  }
  return "";
}

}  // namespace testing_support

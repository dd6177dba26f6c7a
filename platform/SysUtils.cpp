/*
 * Trims bytes 32 and below from both ends, and rethrows a captured failure to pick its shown text
 * by kind.
 */
#include "platform/SysUtils.h"

AnsiString Trim(const AnsiString& s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
  return s.substr(first, last - first);
}

AnsiString ExceptionText(std::exception_ptr failure, const AnsiString& context) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const Exception& e) {
      return e.Message();
    } catch (const std::exception& e) {
      return context.empty() ? AnsiString(e.what()) : context + ": " + e.what();
    } catch (...) {
    }
  }
  // A null failure or a thrown non-exception, such as an int, gives context alone.
  return context;
}
